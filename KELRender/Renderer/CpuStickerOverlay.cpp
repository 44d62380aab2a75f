#include "Renderer/CpuStickerOverlay.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>

#include "Renderer/TexelFilter.h"
#include "Source/ImageAsset.h"
#include "knife/SimdDispatch.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr int kColumns = PlaneStickerMesh::kColumns;
constexpr int kRows = PlaneStickerMesh::kRows;
// The program's own pi.
constexpr float kPi = 3.1415927f;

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

// The odd polynomial's terms after its first, -0.0121323213173444.
constexpr float kAtanTerms[] = {0.0536813784310406f, -0.1173503194786851f, 0.1938924977115610f,
                                -0.3326756418091246f, 0.9999793128310355f};

// GLSL's atan of y / x as the shader compiler lowers it: the quotient or its reciprocal, whichever
// is at most 1, into an odd polynomial.
inline float ShaderAtan(float q) {
    const float a = std::abs(q);
    const bool small = a <= 1.0f;
    const float x = small ? a : 1.0f / a;
    const float x2 = x * x;
    float p = -0.0121323213173444f;
    for (const float c : kAtanTerms) p = x2 * p + c;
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

#if VEL_SIMD_X86

// A narrow layer's picture and window, for the vector body.
struct NarrowLayer {
    const uint32_t* texels;
    int width;
    int height;
    glm::vec2 reach;
    glm::vec2 inverseSize;
};

// The directions at a cell's corners: its top row's left and right, then its bottom row's.
struct CellCorners {
    glm::vec3 topLeft;
    glm::vec3 topRight;
    glm::vec3 bottomLeft;
    glm::vec3 bottomRight;
};

VEL_AVX2 inline __m256 AbsAvx2(__m256 v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }

// ShaderAtan eight lanes at a time.
VEL_AVX2 inline __m256 ShaderAtanAvx2(__m256 q) {
    const __m256 a = AbsAvx2(q);
    const __m256 small = _mm256_cmp_ps(a, _mm256_set1_ps(1.0f), _CMP_LE_OQ);
    const __m256 x = _mm256_blendv_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), a), a, small);
    const __m256 x2 = _mm256_mul_ps(x, x);
    __m256 p = _mm256_set1_ps(-0.0121323213173444f);
    for (const float c : kAtanTerms) p = _mm256_add_ps(_mm256_mul_ps(x2, p), _mm256_set1_ps(c));
    const __m256 arc = _mm256_add_ps(_mm256_mul_ps(x, p), _mm256_andnot_ps(small, _mm256_set1_ps(-1.5707963f)));
    return _mm256_or_ps(AbsAvx2(arc), _mm256_and_ps(q, _mm256_set1_ps(-0.0f)));
}

// Fixed and the clamped texel columns (or rows) of a linear sample, eight lanes at a time.
VEL_AVX2 inline void TexelPairAvx2(__m256 coord, float size, int last, __m256i& first, __m256i& second,
                                   __m256i& weight) {
    // Rounding to the nearest, ties to even, as the scalar steps round.
    const __m256i fixed = _mm256_sub_epi32(
        _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(coord, _mm256_set1_ps(size)), _mm256_set1_ps(256.0f))),
        _mm256_set1_epi32(128));
    const __m256i index = _mm256_srai_epi32(fixed, 8);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(last);
    first = _mm256_min_epi32(_mm256_max_epi32(index, zero), top);
    second = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(index, _mm256_set1_epi32(1)), zero), top);
    weight = _mm256_and_si256(fixed, _mm256_set1_epi32(255));
}

// Scale8 in each 16-bit half.
VEL_AVX2 inline __m256i Scale8x16(__m256i a, __m256i b) {
    const __m256i ab = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(ab, _mm256_srli_epi16(ab, 8)), 8);
}

// BlendOver for eight pixels, two channels at a time in 16-bit halves.
VEL_AVX2 inline __m256i BlendOverAvx2(__m256i target, __m256i source) {
    const __m256i pairs = _mm256_set1_epi32(0x00FF00FF);
    const __m256i alpha = _mm256_srli_epi32(source, 24);
    const __m256i over = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16));
    const __m256i under = _mm256_sub_epi16(_mm256_set1_epi16(255), over);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i rb = _mm256_min_epu16(_mm256_add_epi16(Scale8x16(_mm256_and_si256(source, pairs), over),
                                                         Scale8x16(_mm256_and_si256(target, pairs), under)),
                                        full);
    const __m256i ga =
        _mm256_min_epu16(_mm256_add_epi16(Scale8x16(_mm256_and_si256(_mm256_srli_epi32(source, 8), pairs), over),
                                          Scale8x16(_mm256_and_si256(_mm256_srli_epi32(target, 8), pairs), under)),
                         full);
    // Green from the low half of ga; the target's alpha stays.
    return _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi32(_mm256_and_si256(ga, _mm256_set1_epi32(255)), 8)),
                           _mm256_and_si256(target, _mm256_set1_epi32(int32_t(0xFF000000u))));
}

// The narrow layer over pixels x0 .. x1 - 1 of one cell's run in a row: the scalar steps in the
// same order eight pixels at a time, only the pixels inside the window loaded and written.
VEL_AVX2 void NarrowRunAvx2(const NarrowLayer& layer, const CellCorners& c, float ft, const float* fractionOf, int x0,
                            int x1, uint32_t* row) {
    // Each triangle's direction as base + fu * step, with the row's part summed as the scalar sums it:
    // above the diagonal (tl + fu (tr - tl)) + ft (br - tr), below it (tl + ft (bl - tl)) + fu (br - bl).
    const glm::vec3 stepA = c.topRight - c.topLeft;
    const glm::vec3 rowA = ft * (c.bottomRight - c.topRight);
    const glm::vec3 baseB = c.topLeft + ft * (c.bottomLeft - c.topLeft);
    const glm::vec3 stepB = c.bottomRight - c.bottomLeft;
    const __m256 row8 = _mm256_set1_ps(ft);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i width = _mm256_set1_epi32(layer.width);
    const int* texels = reinterpret_cast<const int*>(layer.texels);
    for (int x = x0; x < x1; x += 8) {
        const __m256 fu = _mm256_loadu_ps(fractionOf + x);
        const __m256 upper = _mm256_cmp_ps(fu, row8, _CMP_GE_OQ);
        __m256 d[3];
        for (int k = 0; k < 3; ++k) {
            const __m256 a =
                _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(c.topLeft[k]), _mm256_mul_ps(fu, _mm256_set1_ps(stepA[k]))),
                              _mm256_set1_ps(rowA[k]));
            const __m256 b = _mm256_add_ps(_mm256_set1_ps(baseB[k]), _mm256_mul_ps(fu, _mm256_set1_ps(stepB[k])));
            d[k] = _mm256_blendv_ps(b, a, upper);
        }
        __m256 inside = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(x1 - x), lanes));
        inside = _mm256_and_ps(inside, _mm256_cmp_ps(d[1], zero, _CMP_LT_OQ));
        const __m256 below = _mm256_div_ps(one, _mm256_xor_ps(d[1], _mm256_set1_ps(-0.0f)));
        const __m256 qx = _mm256_mul_ps(d[0], below);
        const __m256 qz = _mm256_mul_ps(d[2], below);
        inside = _mm256_andnot_ps(_mm256_or_ps(_mm256_cmp_ps(AbsAvx2(qx), _mm256_set1_ps(layer.reach.x), _CMP_GT_OQ),
                                               _mm256_cmp_ps(AbsAvx2(qz), _mm256_set1_ps(layer.reach.y), _CMP_GT_OQ)),
                                  inside);
        if (_mm256_movemask_ps(inside) == 0) continue;
        const __m256 s = _mm256_add_ps(half, _mm256_mul_ps(ShaderAtanAvx2(qx), _mm256_set1_ps(layer.inverseSize.x)));
        const __m256 t = _mm256_add_ps(half, _mm256_mul_ps(ShaderAtanAvx2(qz), _mm256_set1_ps(layer.inverseSize.y)));
        // Outside its window the program paints transparent white, which leaves the pixel as it was.
        inside = _mm256_and_ps(
            inside,
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(s, zero, _CMP_GE_OQ), _mm256_cmp_ps(s, one, _CMP_LE_OQ)),
                          _mm256_and_ps(_mm256_cmp_ps(t, zero, _CMP_GE_OQ), _mm256_cmp_ps(t, one, _CMP_LE_OQ))));
        if (_mm256_movemask_ps(inside) == 0) continue;
        const __m256i mask = _mm256_castps_si256(inside);
        __m256i sx0, sx1, wx, sy0, sy1, wy;
        TexelPairAvx2(s, float(layer.width), layer.width - 1, sx0, sx1, wx);
        TexelPairAvx2(t, float(layer.height), layer.height - 1, sy0, sy1, wy);
        const __m256i r0 = _mm256_mullo_epi32(sy0, width);
        const __m256i r1 = _mm256_mullo_epi32(sy1, width);
        const __m256i zeros = _mm256_setzero_si256();
        const __m256i t00 = _mm256_mask_i32gather_epi32(zeros, texels, _mm256_add_epi32(r0, sx0), mask, 4);
        const __m256i t01 = _mm256_mask_i32gather_epi32(zeros, texels, _mm256_add_epi32(r0, sx1), mask, 4);
        const __m256i t10 = _mm256_mask_i32gather_epi32(zeros, texels, _mm256_add_epi32(r1, sx0), mask, 4);
        const __m256i t11 = _mm256_mask_i32gather_epi32(zeros, texels, _mm256_add_epi32(r1, sx1), mask, 4);
        const __m256i source = Lerp8x8(Lerp8x8(t00, t01, wx), Lerp8x8(t10, t11, wx), wy);
        int* out = reinterpret_cast<int*>(row + x);
        _mm256_maskstore_epi32(out, mask, BlendOverAvx2(_mm256_maskload_epi32(out, mask), source));
    }
}

#endif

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
        fractionOf_.assign(size_t(width) + 8, 0.0f);
        runEnd_.resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            const float g = (float(x) + 0.5f) * float(kColumns) / float(width);
            cellOf_[size_t(x)] = std::min(int(g), kColumns - 1);
            fractionOf_[size_t(x)] = g - float(cellOf_[size_t(x)]);
        }
        for (int x = width - 1; x >= 0; --x) {
            const bool last = x == width - 1 || cellOf_[size_t(x + 1)] != cellOf_[size_t(x)];
            runEnd_[size_t(x)] = last ? x + 1 : runEnd_[size_t(x + 1)];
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
    const bool avx2 = knife::SimdDispatch::Body() == knife::SimdBody::kAvx2;
    for (const Layer& layer : layers_) {
        for (int j = 0; j < count; ++j) BlendRow(layer, r + j, x0, x1, rows + ptrdiff_t(j) * stride, avx2);
    }
}

void CpuStickerOverlay::BlendRow(const Layer& layer, int r, int x0, int x1, uint32_t* row, bool avx2) const {
    // The program's rows run from the top of the picture down.
    const float g = (float(r) + 0.5f) * float(kRows) / float(height_);
    const int i = std::min(std::max(int(g), 0), kRows - 1);
    if (!layer.rows[size_t(i)]) return;
    const float ft = g - float(i);
    const uint8_t* cells = layer.cells.data() + size_t(i) * kColumns;
    const glm::vec3* top = layer.directions.data() + size_t(i) * (kColumns + 1);
    const glm::vec3* bottom = top + (kColumns + 1);
#if VEL_SIMD_X86
    if (avx2 && layer.narrow) {
        const Picture& p = *layer.picture;
        const NarrowLayer narrow{p.texels.data(), p.width, p.height, layer.reach, layer.inverseSize};
        for (int x = x0; x < x1;) {
            const int k = cellOf_[size_t(x)];
            const int end = std::min(x1, runEnd_[size_t(x)]);
            if (cells[k]) {
                NarrowRunAvx2(narrow, CellCorners{top[k], top[k + 1], bottom[k], bottom[k + 1]}, ft, fractionOf_.data(),
                              x, end, row);
            }
            x = end;
        }
        return;
    }
#else
    (void)avx2;
#endif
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
