#include "Filters/GreyEdgeFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gfxState.h"
#include "llog/llog.h"

namespace kelrender {
namespace {
const std::string kSobelName = "SobelEdgeFilter";
const std::string kSobelShort = "SobelEdge";
const std::string kSketchName = "SketchFilter";
const std::string kSketchShort = "Sketch";

// The colour texture a render pass draws into; invalid for a pass that does not exist.
Oryol::Id ColourTexture(Oryol::Gfx* gfx, const Oryol::Id& pass) {
    const Oryol::_priv::renderPass* p = gfx->GetState()->resourceContainer.renderPassPool.Lookup(pass);
    return p != nullptr ? p->Setup.ColorAttachments[0].Texture : Oryol::Id::InvalidId();
}
}  // namespace

void GreyEdgeFilter::Setup() {
    grey_.SetAppContext(GetAppContext());
    FilterObject::Setup();
}

void GreyEdgeFilter::Render(const glm::vec4& viewport, const std::vector<Oryol::Id>& outputPasses) {
    const Oryol::Id greyTexture =
        outputPasses.size() >= 2 ? ColourTexture(gfx(), outputPasses[0]) : Oryol::Id::InvalidId();
    if (!greyTexture.IsValid()) {
        // The grey picture needs a target of its own; drawing it into the output would read and
        // write one texture.
        LLOG(ERROR) << GetClassName() << " needs two targets, the first a render pass";
        return;
    }
    gfx()->BeginPassById(outputPasses[0]);
    grey_.Draw(viewport);
    gfx()->EndPass();
    drawState_.FSTexture[0] = greyTexture;
    if (outputPasses.back().IsValid()) {
        gfx()->BeginPassById(outputPasses.back());
    } else {
        gfx()->BeginPass();
    }
    Draw(viewport);
    gfx()->EndPass();
}

const std::string& SobelEdgeFilter::GetClassName() const { return kSobelName; }
const std::string& SobelEdgeFilter::GetShortName() const { return kSobelShort; }
Oryol::ShaderSetup SobelEdgeFilter::GetShaderSetup() { return SobelEdgeProgram(); }

const std::string& SketchFilter::GetClassName() const { return kSketchName; }
const std::string& SketchFilter::GetShortName() const { return kSketchShort; }
Oryol::ShaderSetup SketchFilter::GetShaderSetup() { return SketchProgram(); }

}  // namespace kelrender
