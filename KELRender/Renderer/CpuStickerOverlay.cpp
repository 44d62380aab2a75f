#include "Renderer/CpuStickerOverlay.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>

#include "Source/ImageAsset.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr int kColumns = PlaneStickerMesh::kColumns;
constexpr int kRows = PlaneStickerMesh::kRows;
// The program's own pi.
constexpr float kPi = 3.1415927f;

// (a * (256 - w) + b * w + 128) >> 8 for each byte of two RGBA texels, w in 0 .. 255, two channels
// at a time: the rasterizer's 8-bit filter step.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t half = 0x00800080u;
    const uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + half) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + half) & 0xFF00FF00u;
    return rb | ga;
}

// a * b / 255 in 8 bits as the rasterizer's blend rounds it.
inline uint32_t Scale8(uint32_t a, uint32_t b) {
    const uint32_t ab = a * b + 128;
    return (ab + (ab >> 8)) >> 8;
}

// The source over the target by the source's alpha (source alpha, one minus source alpha, added with
// saturation) in each colour channel; the target's alpha stays.
inline uint32_t BlendOver(uint32_t target, uint32_t source) {
    const uint32_t alpha = source >> 24;
    uint32_t out = target & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t mixed = Scale8((source >> shift) & 255u, alpha) + Scale8((target >> shift) & 255u, 255 - alpha);
        out |= std::min(mixed, 255u) << shift;
    }
    return out;
}

// A texture coordinate in 1/256 texel steps from the first texel's centre, rounded as the rasterizer
// rounds it.
inline int32_t Fixed(float coord, float size) {
    // To the nearest step, ties to even, without a library call: 1.5 x 2^23 leaves no fraction bits
    // to a sum with anything below 2^22 in size.
    const float steps = coord * size * 256.0f;
    if (!(std::abs(steps) < 4194304.0f)) return int32_t(std::lrint(steps)) - 128;
    return int32_t((steps + 12582912.0f) - 12582912.0f) - 128;
}

// GLSL's atan of y / x as the shader compiler lowers it: the quotient or its reciprocal, whichever
// is at most 1, into an odd polynomial.
inline float ShaderAtan(float q) {
    const float a = std::abs(q);
    const bool small = a <= 1.0f;
    const float x = small ? a : 1.0f / a;
    const float x2 = x * x;
    float p = -0.0121323213173444f;
    for (const float c : {0.0536813784310406f, -0.1173503194786851f, 0.1938924977115610f, -0.3326756418091246f,
                          0.9999793128310355f}) {
        p = x2 * p + c;
    }
    return std::copysign(std::abs(x * p + (small ? 0.0f : -1.5707963f)), q);
}

// GLSL's atan(y, x) as the shader compiler lowers it: the left half-plane turned a quarter clockwise.
inline float ShaderAtan2(float y, float x) {
    const bool flip = x <= 0.0f;
    const float s = flip ? std::abs(x) : y;
    const float t = flip ? y : std::abs(x);
    const float scale = std::abs(t) >= 1e18f ? 0.25f : 1.0f;
    const float reciprocal = 1.0f / (t * scale);
    const float quotient = std::abs(x) == std::abs(y) ? 1.0f : std::abs(s * scale) * std::abs(reciprocal);
    const float arc = (flip ? 1.5707963f : 0.0f) + ShaderAtan(quotient);
    return std::min(y, reciprocal) < 0.0f ? -arc : arc;
}

}  // namespace

struct CpuStickerOverlay::Picture {
    std::shared_ptr<ImageAsset> asset;
    std::vector<uint32_t> texels;
    int width = 0;
    int height = 0;
    bool used = false;

    // A linear sample with clamped edges, for coordinates inside [0, 1].
    uint32_t Sample(float s, float t) const {
        const int32_t fs = Fixed(s, float(width));
        const int32_t ft = Fixed(t, float(height));
        const int x0 = std::min(std::max(fs >> 8, 0), width - 1);
        const int x1 = std::min(std::max((fs >> 8) + 1, 0), width - 1);
        const int y0 = std::min(std::max(ft >> 8, 0), height - 1);
        const int y1 = std::min(std::max((ft >> 8) + 1, 0), height - 1);
        const uint32_t wx = uint32_t(fs) & 255u;
        const uint32_t* r0 = texels.data() + ptrdiff_t(y0) * width;
        const uint32_t* r1 = texels.data() + ptrdiff_t(y1) * width;
        return Lerp8(Lerp8(r0[x0], r0[x1], wx), Lerp8(r1[x0], r1[x1], wx), uint32_t(ft) & 255u);
    }
};

struct CpuStickerOverlay::Layer {
    const Picture* picture = nullptr;
    glm::vec2 size{0.0f};
    // Both angular sizes below a half-turn: a direction inside lies in the lower half of the
    // sticker's axes, within tan(size / 2) of its axis in both planes.
    bool narrow = false;
    glm::vec2 reach{0.0f};
    glm::vec2 inverseSize{0.0f};
    // The program's directions at the plane's vertices, row by row from the top of the picture.
    std::vector<glm::vec3> directions;
    // The cells some pixel of which may show the sticker, and the grid rows that have any.
    std::vector<uint8_t> cells;
    std::vector<uint8_t> rows;
};

CpuStickerOverlay::CpuStickerOverlay() = default;
CpuStickerOverlay::~CpuStickerOverlay() = default;

bool CpuStickerOverlay::Prepare(const std::vector<FlatStickerPass>& passes, int width, int height) {
    layers_.clear();
    if (width < 1 || height < 1) return false;
    if (width != width_) {
        width_ = width;
        cellOf_.resize(size_t(width));
        fractionOf_.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const float g = (float(x) + 0.5f) * float(kColumns) / float(width);
            cellOf_[size_t(x)] = std::min(int(g), kColumns - 1);
            fractionOf_[size_t(x)] = g - float(cellOf_[size_t(x)]);
        }
    }
    height_ = height;
    for (const std::unique_ptr<Picture>& p : pictures_) p->used = false;
    for (const FlatStickerPass& pass : passes) {
        if (!pass.image) continue;
        // The plane (with its rows turned upside down by the program) must land on the viewport
        // as it is: the cells are then the output's.
        for (const glm::vec2& corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
            const glm::vec4 clip = pass.mvp * glm::vec4(corner, 0.0f, 1.0f);
            if (std::abs(clip.x - corner.x) > 1e-5f || std::abs(clip.y - corner.y) > 1e-5f ||
                std::abs(clip.w - 1.0f) > 1e-6f || std::abs(clip.z) > clip.w) {
                return false;
            }
        }
        auto found = std::find_if(pictures_.begin(), pictures_.end(),
                                  [&](const std::unique_ptr<Picture>& p) { return p->asset == pass.image; });
        if (found == pictures_.end()) {
            auto picture = std::make_unique<Picture>();
            picture->asset = pass.image;
            if (!pass.image->LoadContent()) return false;
            const std::vector<uint8_t>& content = pass.image->GetContent();
            int components = 0;
            stbi_uc* pixels = stbi_load_from_memory(content.data(), int(content.size()), &picture->width,
                                                    &picture->height, &components, 4);
            if (pixels == nullptr) {
                LLOG(ERROR) << "a sticker's picture does not decode for the CPU's stitch";
                return false;
            }
            picture->texels.resize(size_t(picture->width) * size_t(picture->height));
            std::copy_n(pixels, picture->texels.size() * 4, reinterpret_cast<uint8_t*>(picture->texels.data()));
            stbi_image_free(pixels);
            pictures_.push_back(std::move(picture));
            found = pictures_.end() - 1;
        }
        (*found)->used = true;

        Layer layer;
        layer.picture = found->get();
        layer.size = pass.size;
        layer.inverseSize = 1.0f / pass.size;
        layer.narrow = pass.size.x > 0.0f && pass.size.y > 0.0f && pass.size.x < 3.1f && pass.size.y < 3.1f;
        if (layer.narrow) {
            // A little beyond the edge: the cells' test only keeps pixels from being looked at.
            layer.reach = glm::vec2(std::tan(pass.size.x / 2.0f), std::tan(pass.size.y / 2.0f)) * 1.001f + 1e-4f;
        }
        layer.directions.resize(size_t(kColumns + 1) * size_t(kRows + 1));
        for (int i = 0; i <= kRows; ++i) {
            const float phi = float(i) / float(kRows) * kPi;
            for (int j = 0; j <= kColumns; ++j) {
                const float lambda = 2.0f * kPi * (float(j) / float(kColumns)) + 0.5f * kPi;
                const glm::vec4 d = pass.inverseOrientation * glm::vec4(std::sin(phi) * std::cos(lambda), std::cos(phi),
                                                                        std::sin(phi) * std::sin(lambda), 1.0f);
                layer.directions[size_t(i * (kColumns + 1) + j)] = glm::vec3(d);
            }
        }
        layer.cells.assign(size_t(kColumns) * size_t(kRows), 1);
        layer.rows.assign(size_t(kRows), 1);
        if (layer.narrow) {
            // Inside, -y * reach bounds |x| and |z|: four linear bounds, so a cell whose four corners
            // all break one of them has no pixel inside.
            for (int i = 0; i < kRows; ++i) {
                bool any = false;
                for (int j = 0; j < kColumns; ++j) {
                    bool holds[4] = {false, false, false, false};
                    for (const int v : {i * (kColumns + 1) + j, i * (kColumns + 1) + j + 1,
                                        (i + 1) * (kColumns + 1) + j, (i + 1) * (kColumns + 1) + j + 1}) {
                        const glm::vec3& d = layer.directions[size_t(v)];
                        holds[0] = holds[0] || d.x <= -d.y * layer.reach.x;
                        holds[1] = holds[1] || -d.x <= -d.y * layer.reach.x;
                        holds[2] = holds[2] || d.z <= -d.y * layer.reach.y;
                        holds[3] = holds[3] || -d.z <= -d.y * layer.reach.y;
                    }
                    const bool may = holds[0] && holds[1] && holds[2] && holds[3];
                    layer.cells[size_t(i * kColumns + j)] = may ? 1 : 0;
                    any = any || may;
                }
                layer.rows[size_t(i)] = any ? 1 : 0;
            }
        }
        layers_.push_back(std::move(layer));
    }
    // Pictures no longer drawn go; those still drawn stay decoded.
    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                   [](const std::unique_ptr<Picture>& p) { return !p->used; }),
                    pictures_.end());
    return true;
}

void CpuStickerOverlay::Blend(int r, int count, int x0, int x1, uint32_t* rows, int stride) const {
    for (const Layer& layer : layers_) {
        for (int j = 0; j < count; ++j) BlendRow(layer, r + j, x0, x1, rows + ptrdiff_t(j) * stride);
    }
}

void CpuStickerOverlay::BlendRow(const Layer& layer, int r, int x0, int x1, uint32_t* row) const {
    // The program's rows run from the top of the picture down.
    const float g = (float(r) + 0.5f) * float(kRows) / float(height_);
    const int i = std::min(std::max(int(g), 0), kRows - 1);
    if (!layer.rows[size_t(i)]) return;
    const float ft = g - float(i);
    const uint8_t* cells = layer.cells.data() + size_t(i) * kColumns;
    const glm::vec3* top = layer.directions.data() + size_t(i) * (kColumns + 1);
    const glm::vec3* bottom = top + (kColumns + 1);
    for (int x = x0; x < x1; ++x) {
        const int k = cellOf_[size_t(x)];
        if (!cells[k]) continue;
        const float fu = fractionOf_[size_t(x)];
        // The cell's triangles share the diagonal from its top left to its bottom right corner.
        const glm::vec3 d = fu >= ft ? top[k] + fu * (top[k + 1] - top[k]) + ft * (bottom[k + 1] - top[k + 1])
                                     : top[k] + ft * (bottom[k] - top[k]) + fu * (bottom[k + 1] - bottom[k]);
        float s;
        float t;
        if (layer.narrow) {
            // A narrow sticker's window lies below its axis, within its reach of it in both planes;
            // there the program's pi - atan(x, y) is atan(x / -y), and likewise for z.
            if (!(d.y < 0.0f)) continue;
            const float below = 1.0f / -d.y;
            const float qx = d.x * below;
            const float qz = d.z * below;
            if (std::abs(qx) > layer.reach.x || std::abs(qz) > layer.reach.y) continue;
            s = 0.5f + ShaderAtan(qx) * layer.inverseSize.x;
            t = 0.5f + ShaderAtan(qz) * layer.inverseSize.y;
        } else {
            float u = ShaderAtan2(d.x, d.y);
            float v = ShaderAtan2(d.z, d.y);
            if (u < 0.0f) u += 2.0f * kPi;
            if (v < 0.0f) v += 2.0f * kPi;
            s = 0.5f + (kPi - u) / layer.size.x;
            t = 0.5f + (kPi - v) / layer.size.y;
        }
        // Outside its window the program paints transparent white, which leaves the pixel as it was.
        if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)) continue;
        row[x] = BlendOver(row[x], layer.picture->Sample(s, t));
    }
}

}  // namespace kelrender
