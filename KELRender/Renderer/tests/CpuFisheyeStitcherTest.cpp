#include "Renderer/CpuFisheyeStitcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "Media/TextureReader/OryolTextureReader.h"
#include "knife/MachineBudget.h"
#include "knife/SimdDispatch.h"

namespace kelrender {
namespace {

using knife::SimdBody;
using knife::SimdDispatch;

class ForcedBody {
public:
    explicit ForcedBody(SimdBody body) { SimdDispatch::ForceForTesting(body); }
    ~ForcedBody() { SimdDispatch::ClearForTesting(); }
};

// A 16 x 8 picture whose texels all differ, its lens 0 drawn by a grid of one cell whose four
// corners sit at (s, t).
std::vector<uint8_t> StitchAt(float s, float t, SimdBody body) {
    const std::shared_ptr<AVFrame> source = AllocVideoFrame(AV_PIX_FMT_YUV420P, 16, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) source->data[0][y * source->linesize[0] + x] = uint8_t(16 + 12 * x + y);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < 4; ++y) std::memset(source->data[p] + y * source->linesize[p], 128, 8);
    CpuStitchGrid grid;
    grid.columns = 1;
    grid.rows = 1;
    DynamicVertexDoubleFisheyeStitchObject::Vertex corner{};
    corner.texcoord0 = {s, t};
    corner.alpha = 1.0f;
    grid.vertices.assign(4, corner);
    const std::shared_ptr<AVFrame> out = AllocVideoFrame(AV_PIX_FMT_RGBA, 64, 32, 32);
    const ForcedBody forced(body);
    CpuFisheyeStitcher stitcher;
    EXPECT_TRUE(stitcher.Stitch(grid, *source, *out));
    std::vector<uint8_t> bytes;
    for (int y = 0; y < out->height; ++y)
        bytes.insert(bytes.end(), out->data[0] + y * out->linesize[0], out->data[0] + y * out->linesize[0] + 4 * 64);
    return bytes;
}

// Grid points far outside the picture, or not numbers, draw its edge as the points just outside it
// do, on every body; nothing converts them to an integer before they are held in range (the
// sanitizer build checks every such conversion of the stitch).
TEST(CpuFisheyeStitcherTest, PointsFarOutsideThePictureOrNotNumbersDrawItsEdge) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float s, t;
        float heldS, heldT;
    };
    const Case cases[] = {
        {nan, nan, -4.0f, -4.0f},
        {1e10f, -1e10f, 5.0f, -4.0f},
        {-3e38f, 3e38f, -4.0f, 5.0f},
        {nan, 1e20f, -4.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.s << ", " << c.t << ")");
        const std::vector<uint8_t> held = StitchAt(c.heldS, c.heldT, SimdBody::kPortable);
        for (const SimdBody body : SimdDispatch::Available()) {
            SCOPED_TRACE(SimdDispatch::Name(body));
            EXPECT_EQ(StitchAt(c.s, c.t, body), held);
        }
    }
}

// Threads the system refuses to start (memory ran out for their stacks) leave the picture to the
// threads that did start, the calling one at least.
TEST(CpuFisheyeStitcherTest, ThreadsThatCannotStartLeaveTheStitchToTheOthers) {
    knife::MachineBudget::SetCurrentForTesting(knife::MachineBudget(4, 0));
    const std::vector<uint8_t> all = StitchAt(3.0f, 2.0f, SimdBody::kPortable);
    for (const int firstRefused : {1, 2}) {
        SCOPED_TRACE(firstRefused);
        int asked = 0;
        CpuFisheyeStitcher::SetThreadStartFailureForTesting([&](int thread) {
            ++asked;
            return thread >= firstRefused;
        });
        EXPECT_EQ(StitchAt(3.0f, 2.0f, SimdBody::kPortable), all);
        EXPECT_EQ(asked, firstRefused);
    }
    CpuFisheyeStitcher::SetThreadStartFailureForTesting(nullptr);
    knife::MachineBudget::SetCurrentForTesting(std::nullopt);
}

}  // namespace
}  // namespace kelrender
