/*
 * Checks the camera records and the ways to reach them: by name, by numeric lens code, and through
 * the extra lens groups that belong to no camera's main record. The records are compared field by
 * field with the footage generator's table, so the tests and the generated footage rely on the
 * same numbers. Lens-code lookups are also checked for the deprecation warning they write to
 * stderr. Many comparisons are of addresses, because lookups must hand out the one shared record
 * and not an equal copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CameraModel/VelmoCamera.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"

namespace {

using kelrender::LensGroup;
using kelrender::VelmoCamera;

// Searched for as a substring of the captured stderr, so a log prefix or line ending around it
// does not matter.
const char kDeprecatedKite[] = "THIS VERSION OF KITE OFFSET IS DEPRECATED!!! UPDATE YOUR FIRMWARE RIGHT NOW!!!";

// The timing and the row-by-row drawing every stabilising path takes from the table: what the
// generator's cameras record, a stated timing only where the camera states one.
TEST(VelmoCameraTest, VideoTimingAndRowByRowDrawingFollowTheCamera) {
    // A missing camera ends the whole test at the ASSERT, since the pointer is dereferenced below;
    // the other checks let the loop go on to the next rate or camera.
    for (const vel_testing::CameraSpec& record : vel_testing::CameraTable()) {
        const VelmoCamera* camera = VelmoCamera::CameraByName(record.name);
        ASSERT_NE(camera, nullptr) << record.name;
        for (double fps : {24.0, 30.0, 48.0, 50.0, 57.0, 60.0, 97.0, 120.0}) {
            SCOPED_TRACE(record.name + " at " + std::to_string(fps));
            const vel_testing::CameraTiming truth = vel_testing::CameraTimingOf(record.name, fps);
            // With no stated timing passed in, the result has to be the camera's own delay and
            // sweep for this frame rate.
            const VelmoCamera::VideoTiming fixed = camera->VideoTimingOf(fps, std::nullopt);
            EXPECT_FLOAT_EQ(fixed.gyroDelay, float(truth.gyroDelayMs));
            EXPECT_FLOAT_EQ(fixed.sweepTime, float(truth.sweepMs));
            EXPECT_EQ(camera->StatesVideoTiming(), truth.stated);
            // A stated 0 holds for a camera that states its timing; the others keep their own.
            const VelmoCamera::VideoTiming zero = camera->VideoTimingOf(fps, VelmoCamera::VideoTiming{0.0f, 0.0f});
            EXPECT_FLOAT_EQ(zero.gyroDelay, truth.stated ? 0.0f : fixed.gyroDelay);
            EXPECT_FLOAT_EQ(zero.sweepTime, truth.stated ? 0.0f : fixed.sweepTime);
            // A sensor that reads its rows over a sweep needs its pictures drawn row by row.
            if (truth.sweepMs > 0) {
                // The check runs one way only: a sweep above 0 demands row-by-row drawing, while a
                // sweep of 0 says nothing about the answer.
                EXPECT_TRUE(VelmoCamera::DrawnRowByRow(camera));
            }
        }
    }
    // Without a known camera, row-by-row drawing is the default.
    EXPECT_TRUE(VelmoCamera::DrawnRowByRow(nullptr));
}

// The timing rule is the records' own: a NaN frame rate, or none, takes the slowest band; a camera
// without timing keeps what it is given.
TEST(VelmoCameraTest, TimingBandsAreFieldsOfTheRecord) {
    const VelmoCamera* arc2 = VelmoCamera::CameraByName("Velmora Arc2");
    ASSERT_NE(arc2, nullptr);
    // NaN fails every ordered comparison, so the band search must still end somewhere when no test
    // succeeds. All three rates must give 34 and 23.51.
    for (double fps : {0.0, -5.0, std::nan("")}) {
        const VelmoCamera::VideoTiming t = arc2->VideoTimingOf(fps, std::nullopt);
        EXPECT_FLOAT_EQ(t.gyroDelay, 34.0f) << fps;
        EXPECT_FLOAT_EQ(t.sweepTime, 23.51f) << fps;
    }
    // The two starting values are non-zero and different, so a false return that cleared, swapped
    // or overwrote the outputs would show.
    float delay = 1.0f;
    float sweep = 2.0f;
    EXPECT_FALSE(VelmoCamera::CameraByName("Velmora Dot")->FixedVideoTiming(60.0, delay, sweep));
    EXPECT_EQ(delay, 1.0f);
    EXPECT_EQ(sweep, 2.0f);
}

TEST(VelmoCameraTest, CameraRecordsHoldTheGeneratorsNumbers) {
    for (const vel_testing::CameraSpec& record : vel_testing::CameraTable()) {
        SCOPED_TRACE(record.name);
        const VelmoCamera* camera = VelmoCamera::CameraByName(record.name);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetName(), record.name);
        // The round trip from record to lens code and back must reach the same object, which the
        // pointer comparison proves.
        EXPECT_EQ(VelmoCamera::CameraByLensType(record.LensCode()), camera);
        const LensGroup& group = camera->GetLensGroup();
        EXPECT_EQ(group.cameraType, record.cameraType);
        EXPECT_EQ(group.mirror, record.mirror);
        EXPECT_EQ(group.seamBlendAngle, record.seamBlendAngle);
        // Both lenses of a camera are held against the same record: they share the lens id, the
        // five polynomial coefficients and the field of view.
        ASSERT_EQ(camera->GetLenses().size(), 2u);
        for (const kelrender::LensRecord& lens : camera->GetLenses()) {
            EXPECT_EQ(lens.lensId, record.lensId);
            const float poly[5] = {lens.c0, lens.c1, lens.c2, lens.c3, lens.c4};
            for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(poly[i], static_cast<float>(record.poly[i])) << "c" << i;
            EXPECT_FLOAT_EQ(lens.fov, static_cast<float>(record.fov));
        }
        EXPECT_EQ(camera->GetGyroCode(), record.gyroCode);
        EXPECT_EQ(camera->GetOrientationKind(), record.orientationKind);
        // The generator's matrix rows act on (a, b, c); glm's product with a column vector is the same map.
        const glm::vec3 raw(0.25f, -2.0f, 7.0f);
        // The three components differ in magnitude, so a matrix row that picks the wrong axis or
        // the wrong sign gives a different number.
        const glm::vec3 mapped = camera->GetGyroMatrix() * raw;
        for (int r = 0; r < 3; ++r) {
            const auto& row = record.gyroMatrix[r];
            EXPECT_FLOAT_EQ(mapped[r], float(row[0] * raw.x + row[1] * raw.y + row[2] * raw.z)) << "row " << r;
        }
    }
}

// The two lookups have separate expectations because they can disagree: 0x0911 finds a camera but
// no lens group, and 0x0B20 finds a group but no camera.
struct LensCodeCase {
    int code;
    const char* camera;  // CameraByLensType, nullptr for none
    bool cameraWarns;
    int groupLensId;  // LensGroupByLensType: first lens id, 0 for none
    int groupType;
    bool groupWarns;
};

TEST(VelmoCameraTest, LensCodesResolveByLowByteLensIdAndHighByteType) {
    // A code is the type times 256 plus the lens id: 1028 is 4 * 256 + 4, and 0x050D is type 5
    // with lens 13. The old code 0x040D names lens 13 with type 4, yet both lookups must answer
    // with lens 32 and warn. Lens 19 is found with type 9 (0x0913) but not with type 5 (0x0513).
    // Code 0 finds nothing, although its type byte would match any type, because the lens id must
    // still match.
    const std::vector<LensCodeCase> cases = {
        {1028, "Velmora 4K", false, 4, 4, false},
        {4, "Velmora 4K", false, 4, 4, false},  // type byte 0 matches any type
        {0x050D, "Velmora ARC", false, 13, 5, false},
        {0x040D, "Velmora KITE", true, 32, 4, true},    // the old KITE code
        {0x0B0D, "Velmora KITE", false, 32, 11, true},  // extra group 5
        {0x090D, nullptr, false, 0, 0, false},
        {0x0420, "Velmora KITE", false, 32, 4, false},
        {0x0B20, nullptr, false, 32, 11, false},
        {0x0911, "Velmora ARC", false, 0, 0, false},  // the ARC's case lens, with another type
        {0x0511, "Velmora ARC", false, 17, 5, false},
        {0x0011, "Velmora ARC", false, 17, 5, false},
        {0x091B, "Velmora Arc2", false, 27, 9, false},
        {0x0918, "Velmora Arc2", false, 24, 9, false},
        {0x091D, "Velmora Arc2", false, 29, 9, false},
        {0x0417, "Velmora Dot", false, 23, 4, false},
        {0x0913, "Velmora Arc2", false, 19, 9, false},
        {0x0513, nullptr, false, 0, 0, false},
        {0, nullptr, false, 0, 0, false},
    };
    for (const LensCodeCase& c : cases) {
        // The trace prints the code in decimal, so a failure for 0x040D is reported as 1037.
        SCOPED_TRACE(c.code);
        // Each lookup has its own capture, so a warning can be credited to the right one. Only one
        // stderr capture can be open at a time, and both are closed before the first ASSERT, whose
        // early return would otherwise leave stderr redirected.
        testing::internal::CaptureStderr();
        const VelmoCamera* camera = VelmoCamera::CameraByLensType(c.code);
        const std::string cameraLog = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        const LensGroup* group = VelmoCamera::LensGroupByLensType(c.code);
        const std::string groupLog = testing::internal::GetCapturedStderr();

        if (c.camera == nullptr) {
            EXPECT_EQ(camera, nullptr);
        } else {
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->GetName(), c.camera);
        }
        // Comparing two booleans checks both directions: the warning must appear where expected
        // and be absent everywhere else.
        EXPECT_EQ(cameraLog.find(kDeprecatedKite) != std::string::npos, c.cameraWarns) << cameraLog;
        if (c.groupLensId == 0) {
            EXPECT_EQ(group, nullptr);
        } else {
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->lenses.front().lensId, c.groupLensId);
            EXPECT_EQ(group->cameraType, c.groupType);
            EXPECT_EQ(group->lenses.size(), 2u);
        }
        EXPECT_EQ(groupLog.find(kDeprecatedKite) != std::string::npos, c.groupWarns) << groupLog;
    }
}

TEST(VelmoCameraTest, KiteCodesShareOneLensGroupOrTheExtraCopy) {
    const VelmoCamera* kite = VelmoCamera::CameraByName("Velmora KITE");
    ASSERT_NE(kite, nullptr);
    // Type 4 with lens 32 leads to the camera's own group, by address.
    EXPECT_EQ(VelmoCamera::LensGroupByLensType(0x0420), &kite->GetLensGroup());
    const LensGroup* extra = VelmoCamera::ExtraLensGroupByLensType(0x0B20);
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extra, &kite->GetLensGroup());
    // Type 11 with the same lens leads to a separate group object, which the general lookup and
    // the extra lookup must both return.
    EXPECT_EQ(VelmoCamera::LensGroupByLensType(0x0B20), extra);
    EXPECT_FALSE(extra->mirror);
    EXPECT_FALSE(extra->blendTaper);
    EXPECT_EQ(extra->seamBlendAngle, 20.0);
    // The extra group differs in type and blending but describes the same glass, so its lens id,
    // sampled coefficients and field of view equal the camera's.
    const kelrender::LensRecord& a = extra->lenses.front();
    const kelrender::LensRecord& b = kite->GetLenses().front();
    EXPECT_EQ(a.lensId, b.lensId);
    EXPECT_EQ(a.c0, b.c0);
    EXPECT_EQ(a.c4, b.c4);
    EXPECT_EQ(a.fov, b.fov);
    // The KITE uses exactly the ARC's polynomial.
    const kelrender::LensRecord& arc = VelmoCamera::CameraByName("Velmora ARC")->GetLenses().front();
    EXPECT_EQ(b.c0, arc.c0);
    EXPECT_EQ(b.c3, arc.c3);

    EXPECT_EQ(VelmoCamera::ExtraLensGroupByLensType(0x0911), nullptr);
    // This is 0x050D with its bytes swapped, so it asks for lens 5 of type 13 and must find
    // nothing.
    EXPECT_EQ(VelmoCamera::ExtraLensGroupByLensType(0x0D05), nullptr);
    // Lens 24 with type byte 0 must reach an extra group even though the code names no type.
    const LensGroup* diving = VelmoCamera::ExtraLensGroupByLensType(0x0018);
    ASSERT_NE(diving, nullptr);
    EXPECT_FLOAT_EQ(diving->lenses.front().fov, 196.0f);
    EXPECT_EQ(diving->seamBlendAngle, 10.0);
}

TEST(VelmoCameraTest, NamesMatchExactlyOrByTheWordWisp) {
    const VelmoCamera* arc = VelmoCamera::CameraByName("Velmora ARC");
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->GetName(), "Velmora ARC");
    // The letters may stand anywhere in the name and in any case, and the answer is the same
    // record each time.
    for (const char* wisp : {"Velmora Wisp", "WISP 2", "my wIsP camera", "wisp"}) {
        const VelmoCamera* camera = VelmoCamera::CameraByName(wisp);
        ASSERT_NE(camera, nullptr) << wisp;
        EXPECT_EQ(camera->GetName(), "Velmora Wisp") << wisp;
    }
    // Other names are case-sensitive, an empty name finds nothing, and the shortened "wis" does
    // not count as the word.
    EXPECT_EQ(VelmoCamera::CameraByName("velmora arc"), nullptr);
    EXPECT_EQ(VelmoCamera::CameraByName(""), nullptr);
    EXPECT_EQ(VelmoCamera::CameraByName("Velmora wis"), nullptr);
}

}  // namespace
