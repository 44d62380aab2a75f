/*
 * Loads the colour table as soon as both the file name and the binding are there: naming it on a
 * bound filter uploads at once, naming it earlier leaves the upload to Setup.
 */
#include "Filters/LookupFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"

namespace kelrender {
namespace {
const std::string kName = "LookupFilter";
const std::string kShort = "Lookup";
}  // namespace

const std::string& LookupFilter::GetClassName() const { return kName; }
const std::string& LookupFilter::GetShortName() const { return kShort; }
Oryol::ShaderSetup LookupFilter::GetShaderSetup() { return LookupProgram(); }

void LookupFilter::SetLookupImage(const std::string& fileName) {
    fileName_ = fileName;
    if (IsReady()) UploadTable();
}

void LookupFilter::Setup() {
    FilterObject::Setup();
    if (!fileName_.empty()) UploadTable();
}

void LookupFilter::UploadTable() {
    // The loader runs inside Replace, so the table is made under its own label, apart from the
    // filter's other resources.
    drawState_.FSTexture[1] =
        table_.Replace(gfx(), [this] { return LoadAssetTextureOrPlaceholder(GetAppContext(), fileName_); });
}

void LookupFilter::ApplyUniforms() {
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kFilterFSParam.hash, &params_, kFilterFSParam.byteSize);
}

}  // namespace kelrender
