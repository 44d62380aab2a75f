/*
 * Checks a 3D colour table, holds its bytes until the filter is bound, then uploads them as a
 * texture in slot 1. The constructor and SetLut both go through Accept, and Setup uploads what was
 * accepted before the binding.
 */
#include "Filters/LutFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"
#include "llog/llog.h"

namespace kelrender {
namespace {
const std::string kName = "LutFilter";
const std::string kShort = "Lut";
}  // namespace

LutFilter::LutFilter(const glm::ivec3& size, std::vector<uint8_t>&& data) { Accept(size, data); }

const std::string& LutFilter::GetClassName() const { return kName; }
const std::string& LutFilter::GetShortName() const { return kShort; }
Oryol::ShaderSetup LutFilter::GetShaderSetup() { return LutProgram(); }

bool LutFilter::Accept(const glm::ivec3& size, std::vector<uint8_t>& data) {
    // Counted in 64 bits so that the byte count below does not wrap at 32. A 33 x 33 x 33 table
    // has 35937 entries and must bring 107811 bytes; the upper limit equals 256 entries a side.
    const int64_t entries = int64_t(size.x) * size.y * size.z;
    if (size.x <= 0 || size.y <= 0 || size.z <= 0 || entries > (int64_t(1) << 24) ||
        int64_t(data.size()) != entries * 3) {
        LLOG(ERROR) << "3D colour table of " << size.x << "x" << size.y << "x" << size.z << " refused: it needs "
                    << entries * 3 << " bytes, got " << data.size();
        return false;
    }
    // Reached only after the checks, so a refused table leaves the members and the caller's vector
    // untouched.
    size_ = size;
    data_ = std::move(data);
    return true;
}

void LutFilter::SetLut(const glm::ivec3& size, std::vector<uint8_t>&& data) {
    if (Accept(size, data) && IsReady()) UploadTable();
}

void LutFilter::Setup() {
    FilterObject::Setup();
    // Empty when no table was accepted or the last one is already uploaded.
    if (!data_.empty()) UploadTable();
}

void LutFilter::UploadTable() {
    // Four bytes a texel: the engine keeps GL's four-byte row alignment, which RGB rows of most
    // table sizes (17, 33, 65 entries) would not meet.
    const size_t entries = data_.size() / 3;
    // Entry 1, for example, moves from bytes 3 to 5 to bytes 4 to 6, and byte 7 becomes opaque
    // alpha.
    std::vector<uint8_t> rgba(entries * 4);
    for (size_t i = 0; i < entries; ++i) {
        rgba[i * 4 + 0] = data_[i * 3 + 0];
        rgba[i * 4 + 1] = data_[i * 3 + 1];
        rgba[i * 4 + 2] = data_[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    Oryol::TextureSetup setup =
        Oryol::TextureSetup::FromPixelData3D(size_.x, size_.y, size_.z, 1, Oryol::PixelFormat::RGBA8);
    setup.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    setup.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    setup.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    setup.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    setup.Sampler.WrapW = Oryol::TextureWrapMode::ClampToEdge;
    setup.ImageData.Sizes[0][0] = int(rgba.size());
    Oryol::Gfx* g = gfx();
    drawState_.FSTexture[1] = table_.Replace(g, [&] { return g->CreateTexture(setup, rgba.data(), int(rgba.size())); });
    // Uploaded once: a later binding does not upload it again.
    data_.clear();
    data_.shrink_to_fit();
}

}  // namespace kelrender
