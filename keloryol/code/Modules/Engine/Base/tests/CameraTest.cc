//------------------------------------------------------------------------------
//  Camera projections and view matrices.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include "MatrixAssert.h"
#include "Engine/Base/OrthographicCamera.h"
#include "Engine/Base/PerspectiveCamera.h"

using namespace Oryol;
using SceneTest::near;

namespace {
const glm::vec3 Up(0.0f, 1.0f, 0.0f);
const float Pi = 3.14159265358979f;
} // namespace

//------------------------------------------------------------------------------
TEST(CameraTest, PerspectiveProjection) {
    // A fov of 90 degrees makes the tangent of the half angle 1, which keeps the zoomed values
    // below easy to derive.
    PerspectiveCamera cam(Pi / 2.0f, 2.0f, "cam", Up);
    EXPECT_TRUE(cam.IsCamera());
    EXPECT_FALSE(cam.IsRenderObject());
    EXPECT_FLOAT_EQ(0.01f, cam.GetNear());
    EXPECT_FLOAT_EQ(2000.0f, cam.GetFar());
    EXPECT_FLOAT_EQ(1.0f, cam.GetZoom());
    EXPECT_TRUE(near(glm::perspective(Pi / 2.0f, 2.0f, 0.01f, 2000.0f), cam.GetProjectionMatrix()));

    cam.SetZoom(2.0f);
    // tan(45 degrees) / 2 = 0.5, so the angle shown is 2 atan(0.5), about 0.927 radians.
    EXPECT_FLOAT_EQ(float(2.0 * std::atan(0.5)), cam.GetZoomedFov());
    // Dividing the near-plane height by zoom must give the same matrix as an unzoomed projection
    // built with the zoomed angle.
    EXPECT_TRUE(near(glm::perspective(cam.GetZoomedFov(), 2.0f, 0.01f, 2000.0f), cam.GetProjectionMatrix()));

    struct Case {
        float fov, aspect, near, far, zoom;
    };
    // Wide, tall and square aspects are paired with zoom factors of 1, below 1 and above 1.
    const Case cases[] = {
        {1.0f, 16.0f / 9.0f, 0.1f, 100.0f, 1.0f}, {2.0f, 0.5f, 1.0f, 10.0f, 0.5f}, {0.3f, 1.0f, 0.01f, 2000.0f, 3.0f}};
    for (const Case& c : cases) {
        PerspectiveCamera p(c.fov, c.aspect, c.near, c.far, "p", Up);
        p.SetZoom(c.zoom);
        EXPECT_FLOAT_EQ(c.fov, p.GetFov());
        EXPECT_FLOAT_EQ(c.aspect, p.GetAspect());
        // GetZoomedFov goes through atan and glm::perspective takes the tangent again, so this
        // comparison gets a wider tolerance than the default.
        EXPECT_TRUE(near(glm::perspective(p.GetZoomedFov(), c.aspect, c.near, c.far), p.GetProjectionMatrix(), 1e-4f));
    }

    // every setter is seen by the next projection
    cam.SetFov(1.0f);
    cam.SetAspect(1.5f);
    cam.SetNear(0.5f);
    cam.SetFar(50.0f);
    cam.SetZoom(1.0f);
    // The projection was cached by the zoom check above, so matching the new values requires a
    // rebuild.
    EXPECT_TRUE(near(glm::perspective(1.0f, 1.5f, 0.5f, 50.0f), cam.GetProjectionMatrix()));
}

//------------------------------------------------------------------------------
TEST(CameraTest, OrthographicProjection) {
    OrthographicCamera cam;
    EXPECT_EQ("OrthographicCamera", cam.Name());
    EXPECT_EQ(Up, cam.GetUpAxis());
    // Exact comparison works because the default rectangle gives a centre of 0 and half extents of
    // 1 without rounding.
    EXPECT_EQ(glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 2000.0f), cam.GetProjectionMatrix());
    cam.SetZoom(2.0f);
    EXPECT_TRUE(near(glm::ortho(-0.5f, 0.5f, -0.5f, 0.5f, 0.1f, 2000.0f), cam.GetProjectionMatrix()));

    // zoom shrinks about the centre of an off-centre rectangle
    OrthographicCamera off(0.0f, 4.0f, 2.0f, 0.0f, "off", Up);
    EXPECT_FLOAT_EQ(0.1f, off.GetNear());
    off.SetZoom(2.0f);
    // Centre (2, 1) with half extents 4 / 4 = 1 and 2 / 4 = 0.5 gives x from 1 to 3 and y from 0.5
    // to 1.5.
    EXPECT_TRUE(near(glm::ortho(1.0f, 3.0f, 0.5f, 1.5f, 0.1f, 2000.0f), off.GetProjectionMatrix()));

    OrthographicCamera full(-2.0f, 2.0f, 1.0f, -1.0f, 1.0f, 10.0f, "full", Up);
    // The camera was given top 1 before bottom -1, while glm::ortho wants bottom first.
    EXPECT_TRUE(near(glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 10.0f), full.GetProjectionMatrix()));
    full.SetLeft(-3.0f);
    full.SetRight(5.0f);
    full.SetTop(4.0f);
    full.SetBottom(2.0f);
    // A negative near plane is valid for an orthographic volume; here it spans both sides of the
    // camera.
    full.SetNear(-1.0f);
    full.SetFar(1.0f);
    EXPECT_FLOAT_EQ(-3.0f, full.GetLeft());
    EXPECT_FLOAT_EQ(5.0f, full.GetRight());
    EXPECT_FLOAT_EQ(4.0f, full.GetTop());
    EXPECT_FLOAT_EQ(2.0f, full.GetBottom());
    EXPECT_FLOAT_EQ(-1.0f, full.GetNear());
    EXPECT_FLOAT_EQ(1.0f, full.GetFar());
    EXPECT_TRUE(near(glm::ortho(-3.0f, 5.0f, 2.0f, 4.0f, -1.0f, 1.0f), full.GetProjectionMatrix()));
}

//------------------------------------------------------------------------------
TEST(CameraTest, ViewMatrixIsInverseWorld) {
    auto rig = std::make_shared<Object3D>("rig", Up);
    auto cam = std::make_shared<PerspectiveCamera>(1.0f, 1.0f, "cam", Up);
    rig->SetPosition(glm::vec3(0, 0, 5));
    rig->AddChild(cam);
    cam->SetPosition(glm::vec3(1, 0, 0));
    // The target is in the rig's frame and lies straight along -z from (1, 0, 0), so the camera
    // keeps an unrotated orientation and sits at (1, 0, 5) in the world.
    cam->LookAt(glm::vec3(1, 0, -10));
    // a point straight ahead of the camera lands on its -z axis
    const glm::vec4 p = cam->GetViewMatrix() * glm::vec4(1, 0, -5, 1);
    EXPECT_NEAR(0.0f, p.x, 1e-5f);
    EXPECT_NEAR(0.0f, p.y, 1e-5f);
    // The world point has z = -5 and the camera z = 5, so it is 10 units ahead.
    EXPECT_NEAR(-10.0f, p.z, 1e-5f);
    EXPECT_TRUE(near(glm::mat4(1.0f), cam->GetViewMatrix() * cam->GetWorldMatrix()));
    EXPECT_EQ(cam->ToString().substr(0, 5), "[cam ");
}
