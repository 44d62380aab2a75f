#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <future>
#include <mutex>

#include <glm/glm.hpp>

#include "ColorConvert/ColorConvertConstants.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/GlPlaneUpload.h"
#include "Media/TextureLoader/YuvTextureLoader.h"
#include "editor2/MediaSample.h"
#include "knife/SimdDispatch.h"

#if VEL_SIMD_X86
#include <immintrin.h>
#endif

namespace kelrender {

using knife::SimdBody;
using knife::SimdDispatch;

namespace {

// Bands of rows converted on threads of their own while GL uploads the bands before them, through a
// ring of a few band buffers. A band is worth a thread from about a quarter of a megapixel on; a
// picture of one band is converted on the calling thread.
constexpr int kBands = 32;
constexpr int kRingBands = 8;
constexpr int kBandPixels = 1 << 18;

std::mutex failureMutex;
std::function<bool(const AVFrame&)> failureForTesting;

bool FailsForTesting(const AVFrame& picture) {
    const std::lock_guard<std::mutex> lock(failureMutex);
    return failureForTesting && failureForTesting(picture);
}

bool FullRange(const AVFrame& frame) {
    return frame.format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
}

// The converter's sum for one channel, in the order its program adds: m[0] * Y' + m[1] * Cb' + m[2] * Cr'
// + m[3] with Y' = Y / 255 and C' = C / 255 - 0.50196 in floats, clamped to [0, 1], times 255 rounded
// to the nearest level as GL writes it into an 8-bit target.
inline float Unit(int value) { return float(value) * (1.0f / 255.0f); }
inline float Centred(int value) { return Unit(value) - 0.50196f; }

inline uint32_t Level(const glm::mat4& m, int k, float y, float u, float v) {
    const float sum = ((m[0][k] * y + m[1][k] * u) + m[2][k] * v) + m[3][k];
    return uint32_t(std::lrint(std::min(std::max(sum, 0.0f), 1.0f) * 255.0f));
}

// Pixels [x0, x1) of one row, one by one, from the chroma columns at u and v (step apart); past the
// last chroma column of an odd width the last one stands in for the missing one.
void ConvertRun(const glm::mat4& m, const uint8_t* luma, const uint8_t* u, const uint8_t* v, int step, int chromaWidth,
                int x0, int x1, uint32_t* out) {
    for (int x = x0; x < x1; ++x) {
        const int cx = std::min(x / 2, chromaWidth - 1) * step;
        const float cu = Centred(u[cx]);
        const float cv = Centred(v[cx]);
        const float yy = Unit(luma[x]);
        const uint32_t pixel =
            0xFF000000u | Level(m, 0, yy, cu, cv) | Level(m, 1, yy, cu, cv) << 8 | Level(m, 2, yy, cu, cv) << 16;
        std::memcpy(out + x, &pixel, sizeof pixel);
    }
}

#if VEL_SIMD_X86

// Eight pixels of one row whose four chroma columns start at u and v (step apart): the same sums
// as Level, four lanes at a time.
inline void ConvertEight(const glm::mat4& m, const uint8_t* luma, const uint8_t* u, const uint8_t* v, int step,
                         uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 inv = _mm_set1_ps(1.0f / 255.0f);
    const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma)), zero);
    const __m128 y0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(y16, zero)), inv);
    const __m128 y1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(y16, zero)), inv);
    __m128i ui;
    __m128i vi;
    if (step == 1) {
        int32_t u4;
        int32_t v4;
        std::memcpy(&u4, u, 4);
        std::memcpy(&v4, v, 4);
        ui = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), zero), zero);
        vi = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), zero), zero);
    } else {
        // Interleaved Cb Cr: each 32-bit lane of the widened bytes holds one pair.
        const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero);
        ui = _mm_and_si128(uv, _mm_set1_epi32(0xFFFF));
        vi = _mm_srli_epi32(uv, 16);
    }
    const __m128 centre = _mm_set1_ps(0.50196f);
    const __m128 cu = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(ui), inv), centre);
    const __m128 cv = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(vi), inv), centre);
    const __m128 low = _mm_setzero_ps();
    const __m128 high = _mm_set1_ps(1.0f);
    const __m128 levels = _mm_set1_ps(255.0f);
    __m128i packed0 = _mm_set1_epi32(int32_t(0xFF000000u));
    __m128i packed1 = packed0;
    for (int k = 0; k < 3; ++k) {
        const __m128 mu = _mm_mul_ps(_mm_set1_ps(m[1][k]), cu);
        const __m128 mv = _mm_mul_ps(_mm_set1_ps(m[2][k]), cv);
        const __m128 my = _mm_set1_ps(m[0][k]);
        const __m128 offset = _mm_set1_ps(m[3][k]);
        __m128 s0 = _mm_add_ps(_mm_mul_ps(my, y0), _mm_unpacklo_ps(mu, mu));
        __m128 s1 = _mm_add_ps(_mm_mul_ps(my, y1), _mm_unpackhi_ps(mu, mu));
        s0 = _mm_add_ps(_mm_add_ps(s0, _mm_unpacklo_ps(mv, mv)), offset);
        s1 = _mm_add_ps(_mm_add_ps(s1, _mm_unpackhi_ps(mv, mv)), offset);
        // Nearest, ties to even: the rounding mode the scalar lrint uses too.
        const __m128i l0 = _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(s0, low), high), levels));
        const __m128i l1 = _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(s1, low), high), levels));
        packed0 = _mm_or_si128(packed0, _mm_slli_epi32(l0, 8 * k));
        packed1 = _mm_or_si128(packed1, _mm_slli_epi32(l1, 8 * k));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), packed1);
}

// ConvertEight with the eight pixels in one vector: the same products and sums in the same order,
// so the same levels.
VEL_AVX2 inline void ConvertEightAvx2(const glm::mat4& m, const uint8_t* luma, const uint8_t* u, const uint8_t* v,
                                      int step, uint32_t* out) {
    const __m256 inv = _mm256_set1_ps(1.0f / 255.0f);
    const __m256 y = _mm256_mul_ps(
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma)))), inv);
    __m128i ub;
    __m128i vb;
    if (step == 1) {
        int32_t u4;
        int32_t v4;
        std::memcpy(&u4, u, 4);
        std::memcpy(&v4, v, 4);
        // Each chroma texel twice, for the two pixels it covers.
        ub = _mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), _mm_cvtsi32_si128(u4));
        vb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), _mm_cvtsi32_si128(v4));
    } else {
        const __m128i uv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
        ub = _mm_shuffle_epi8(uv, _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, -1, -1, -1, -1, -1, -1, -1, -1));
        vb = _mm_shuffle_epi8(uv, _mm_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, -1, -1, -1, -1, -1, -1, -1, -1));
    }
    const __m256 centre = _mm256_set1_ps(0.50196f);
    const __m256 cu = _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(ub)), inv), centre);
    const __m256 cv = _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(vb)), inv), centre);
    const __m256 low = _mm256_setzero_ps();
    const __m256 high = _mm256_set1_ps(1.0f);
    const __m256 levels = _mm256_set1_ps(255.0f);
    __m256i packed = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (int k = 0; k < 3; ++k) {
        __m256 sum =
            _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[0][k]), y), _mm256_mul_ps(_mm256_set1_ps(m[1][k]), cu));
        sum = _mm256_add_ps(_mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(m[2][k]), cv)), _mm256_set1_ps(m[3][k]));
        const __m256i level = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(sum, low), high), levels));
        packed = _mm256_or_si256(packed, _mm256_slli_epi32(level, 8 * k));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
}

VEL_AVX2 void ConvertRunAvx2(const glm::mat4& m, const uint8_t* luma, const uint8_t* u, const uint8_t* v, int step,
                             int count, uint32_t* out) {
    for (int x = 0; x < count; x += 8)
        ConvertEightAvx2(m, luma + x, u + (x / 2) * step, v + (x / 2) * step, step, out + x);
}

void ConvertRunSse(const glm::mat4& m, const uint8_t* luma, const uint8_t* u, const uint8_t* v, int step, int count,
                   uint32_t* out) {
    for (int x = 0; x < count; x += 8) ConvertEight(m, luma + x, u + (x / 2) * step, v + (x / 2) * step, step, out + x);
}

#endif

}  // namespace

bool RgbaConvertingTextureLoader::Converts(const AVFrame& frame) {
    const bool format =
        frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P || frame.format == AV_PIX_FMT_NV12;
    // Chroma planes of half the size rounded down must hold a texel.
    return format && frame.width >= 2 && frame.height >= 2 && frame.data[0] != nullptr && frame.data[1] != nullptr &&
           (frame.format == AV_PIX_FMT_NV12 || frame.data[2] != nullptr);
}

bool RgbaConvertingTextureLoader::CanLoad(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = SampleFrame(sample);
    return enabled_ && frame != nullptr && Converts(*frame);
}

std::shared_ptr<TextureFrame> RgbaConvertingTextureLoader::CreateTextureFrame(
    const std::shared_ptr<vel::MediaSample>& sample) {
    return CanLoad(sample) ? CreateFrame(*sample, true) : nullptr;
}

bool RgbaConvertingTextureLoader::LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                                            const std::shared_ptr<TextureFrame>& frame) {
    const AVFrame* picture = SampleFrame(sample);
    auto target = std::dynamic_pointer_cast<OpenGLRgbTextureFrame>(frame);
    if (picture == nullptr || !target || !Converts(*picture) || target->GetWidth() != picture->width ||
        target->GetHeight() != picture->height) {
        return false;
    }
    if (defers_) {
        target->SetPendingPicture(sample);
        return true;
    }
    target->SetPendingPicture(nullptr);
    if (!Upload(*picture, *target, ring_)) return false;
    if (LoadsForOtherContext()) FinishUploads();
    return true;
}

bool UploadPendingPicture(OpenGLRgbTextureFrame& frame, std::vector<uint8_t>& ring) {
    const std::shared_ptr<vel::MediaSample> sample = frame.GetPendingPicture();
    if (!sample) return true;
    frame.SetPendingPicture(nullptr);
    const AVFrame* picture = sample->GetFrame().get();
    return picture != nullptr && RgbaConvertingTextureLoader::Converts(*picture) && !FailsForTesting(*picture) &&
           RgbaConvertingTextureLoader::Upload(*picture, frame, ring);
}

void SetDeferredUploadFailureForTesting(std::function<bool(const AVFrame&)> fails) {
    const std::lock_guard<std::mutex> lock(failureMutex);
    failureForTesting = std::move(fails);
}

bool RgbaConvertingTextureLoader::Upload(const AVFrame& source, OpenGLRgbTextureFrame& target,
                                         std::vector<uint8_t>& ring) {
    if (target.GetWidth() != source.width || target.GetHeight() != source.height) return false;
    const AVFrame* picture = &source;  // the bands' tasks copy the pointer
    const int w = picture->width;
    const int h = picture->height;
    const int wanted = int(std::max<int64_t>(1, std::min<int64_t>(kBands, int64_t(w) * h / kBandPixels)));
    const int bandRows = (h + wanted - 1) / wanted;
    // So that every band holds rows.
    const int bands = (h + bandRows - 1) / bandRows;
    const int slots = std::min(kRingBands, bands);
    const int stride = 4 * w;
    ring.resize(size_t(slots) * size_t(bandRows) * size_t(stride));
    const auto slot = [&](int band) { return ring.data() + size_t(band % slots) * size_t(bandRows) * size_t(stride); };
    const auto rowsOf = [&](int band) { return std::min(h, (band + 1) * bandRows) - band * bandRows; };
    std::vector<std::future<void>> pending(static_cast<size_t>(bands));
    const auto launch = [&](int band) {
        pending[size_t(band)] = std::async(
            bands == 1 ? std::launch::deferred : std::launch::async,
            [=, out = slot(band), rows = rowsOf(band)] { ConvertRows(*picture, band * bandRows, rows, out, stride); });
    };
    for (int band = 0; band < slots; ++band) launch(band);
    for (int band = 0; band < bands; ++band) {
        pending[size_t(band)].get();
        // GL copies the rows before it returns, so the slot is free again.
        UploadPlaneRows(target.GetGlTexture(), GL_RGBA, 4, w, band * bandRows, rowsOf(band), slot(band), stride);
        if (band + slots < bands) launch(band + slots);
    }
    return true;
}

void RgbaConvertingTextureLoader::ConvertRows(const AVFrame& picture, int row, int rows, uint8_t* dst, int dstStride) {
    const SimdBody body = SimdDispatch::Body();
    const glm::mat4 m = YuvToRgbMatrix(ColorSpaceCode(picture), !FullRange(picture));
    const bool nv12 = picture.format == AV_PIX_FMT_NV12;
    const int w = picture.width;
    const int chromaWidth = w / 2;
    const int lastChromaRow = picture.height / 2 - 1;
    const int step = nv12 ? 2 : 1;
    // The vector bodies take eight pixels at a time while their four chroma columns lie inside the
    // plane; the rest goes one by one.
    const int wide = body == SimdBody::kPortable ? 0 : (2 * chromaWidth) & ~7;
    for (int r = 0; r < rows; ++r) {
        const int y = row + r;
        const int cy = std::min(y / 2, lastChromaRow);
        const uint8_t* luma = picture.data[0] + ptrdiff_t(y) * picture.linesize[0];
        const uint8_t* u = picture.data[1] + ptrdiff_t(cy) * picture.linesize[1];
        const uint8_t* v = nv12 ? u + 1 : picture.data[2] + ptrdiff_t(cy) * picture.linesize[2];
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(r) * dstStride);
#if VEL_SIMD_X86
        if (body == SimdBody::kAvx2) {
            ConvertRunAvx2(m, luma, u, v, step, wide, out);
        } else if (body == SimdBody::kSse) {
            ConvertRunSse(m, luma, u, v, step, wide, out);
        }
#endif
        ConvertRun(m, luma, u, v, step, chromaWidth, wide, w, out);
    }
}

}  // namespace kelrender
