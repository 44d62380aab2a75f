/*
 * Checks what the Stabilizer base class supplies by itself, using a small subclass whose turn is
 * easy to work out by hand. The subclass overrides only the pure virtual methods, so GetMatrix,
 * GetQuaternion and the two As... calls run the base versions, reached through a base pointer as
 * callers hold it.
 */
#include <gtest/gtest.h>

#include <memory>

#include <glm/gtx/quaternion.hpp>

#include "Stabilization/Stabilizer.h"

namespace {

// Turns about Y by one degree per millisecond.
class TurningStabilizer : public kelrender::Stabilizer {
public:
    void LoadData() override { ++loads; }
    glm::mat4 GetRotationMatrix(double timeMs) override { return glm::toMat4(GetRotation(timeMs)); }
    glm::quat GetRotation(double timeMs) override {
        // The time is read directly as degrees, so 30 ms turns by 30 degrees. A quaternion stores
        // the half angle, hence the 15 degrees expected in y and w below.
        return glm::angleAxis(glm::radians(static_cast<float>(timeMs)), glm::vec3(0, 1, 0));
    }
    double MapTime(double frameTimeMs) override { return frameTimeMs - 5.0; }
    void SetMode(int mode) override { mode_ = mode; }
    int GetMode() const override { return mode_; }

    int loads = 0;

private:
    int mode_ = 0;
};

TEST(StabilizerTest, SecondEntriesGiveTheSameTurnAndNoConcreteKindByDefault) {
    const std::shared_ptr<kelrender::Stabilizer> stabilizer = std::make_shared<TurningStabilizer>();
    const double t = stabilizer->MapTime(35.0);
    EXPECT_EQ(t, 30.0);
    EXPECT_EQ(stabilizer->GetMatrix(t), stabilizer->GetRotationMatrix(t));
    const glm::quat q = stabilizer->GetQuaternion(t);
    EXPECT_EQ(q, stabilizer->GetRotation(t));
    // (x, y, z, w) order: a turn about Y keeps x and z at 0.
    EXPECT_FLOAT_EQ(q.y, std::sin(glm::radians(15.0f)));
    EXPECT_FLOAT_EQ(q.w, std::cos(glm::radians(15.0f)));
    EXPECT_EQ(stabilizer->AsSequence(), nullptr);
    EXPECT_EQ(stabilizer->AsSingleGyro(), nullptr);
    stabilizer->SetMode(2);
    EXPECT_EQ(stabilizer->GetMode(), 2);
}

}  // namespace
