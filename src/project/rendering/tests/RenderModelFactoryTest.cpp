/*
 * Checks which model class and resolved type the studio's factories give for a requested type and
 * an asset, and when a model already made may be kept. Requests from the small helpers go through
 * a factory together with a loaded asset, and the outcome is read back from the model's own type
 * and by casts. The reuse test first creates its models and then runs them through a table of
 * decisions.
 */
#include <gtest/gtest.h>

#include "ProjectFootage.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "project/rendering/RenderModelFactory.h"

namespace {

using kelrender::ImageLayout;
using kelrender::RenderModelType;

// Makes and loads a new asset on every call, so a test keeps the pointer in a local to offer the
// same asset again.
std::shared_ptr<kelrender::Asset> Video(const QString& name) {
    auto asset = std::make_shared<kelrender::VideoAsset>(vel_testing::Footage(name).toStdString());
    asset->Load(0x1021D);
    return asset;
}

// Vertex kind and layout are spelled out for every request because both take part in the reuse
// decision below.
RenderModelType Requested(int32_t type, bool dynamicVertex, ImageLayout layout) {
    RenderModelType requested(type);
    requested.SetDynamicVertex(dynamicVertex);
    requested.SetImageLayout(layout);
    return requested;
}

TEST(RenderModelFactory, BuildsTheModelOfTheResolvedCategory) {
    studio::RenderModelFactory factory;
    studio::OffscreenRenderModelFactory offscreen;
    const auto camera = Video("video");
    const RenderModelType sphere = Requested(RenderModelType::SPHERE_AUTO, true, ImageLayout::HORIZONTAL_MERGED);
    const RenderModelType flat = Requested(RenderModelType::PLANE_AUTO, true, ImageLayout::HORIZONTAL_MERGED);
    // The offscreen factory is driven through a base pointer, so both must meet the same
    // expectations. The cast gives the list a single element type.
    for (studio::RenderModelFactory* f : {&factory, static_cast<studio::RenderModelFactory*>(&offscreen)}) {
        auto round = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(f->CreateRenderModel(sphere, camera));
        // Ends the test here on a failed cast, since the next lines dereference the pointer.
        ASSERT_TRUE(round);
        EXPECT_EQ(round->GetRenderModelType().GetType(), RenderModelType::SPHERE_STITCHING);
        // The request carried no offset from this test, so the string was filled in on the way
        // through the factory.
        EXPECT_FALSE(round->GetRenderModelType().GetOffsetString().empty());
        // The process-wide controller factory's controller, which the model registers for input.
        EXPECT_TRUE(round->OwnsInteraction());
        EXPECT_TRUE(std::dynamic_pointer_cast<kelrender::CameraController>(round->GetCameraController()));
        auto stitched = f->CreateRenderModel(flat, camera);
        EXPECT_TRUE(std::dynamic_pointer_cast<kelrender::PlaneStitchingRenderModel>(stitched));
        EXPECT_FALSE(std::dynamic_pointer_cast<kelrender::SphereRenderModel>(stitched));
        EXPECT_EQ(stitched->GetRenderModelType().GetType(), RenderModelType::PLANE_STITCHING);
        EXPECT_FALSE(stitched->GetRenderModelType().GetOffsetString().empty());
    }
}

// The request leans towards stitching on purpose, with an automatic sphere type and an offset from
// other footage. The asset must win: the model becomes a plain plane and the offset is dropped.
TEST(RenderModelFactory, PlainPictureGetsAPlaneWithoutLensOffset) {
    studio::RenderModelFactory factory;
    const auto plain = Video("long");
    RenderModelType requested = Requested(RenderModelType::SPHERE_AUTO, false, ImageLayout::HORIZONTAL_MERGED);
    // The emptiness check comes first so that missing footage is not loaded; the assertion below
    // then ends the test. Without a filled offset the last expectation would prove nothing.
    requested.SetOffset(vel_testing::Footage("video").isEmpty()
                            ? ""
                            : kelrender::Source::ResolveRenderOffset(*Video("video"),
                                                                     kelrender::BasicOffsetConverter::Default(),
                                                                     kelrender::AccessoryOptions{}));
    ASSERT_FALSE(requested.GetOffsetString().empty());
    auto model = factory.CreateRenderModel(requested, plain);
    ASSERT_TRUE(std::dynamic_pointer_cast<kelrender::PlaneRenderModel>(model));
    EXPECT_EQ(model->GetRenderModelType().GetType(), RenderModelType::PLANE);
    EXPECT_TRUE(model->GetRenderModelType().GetOffsetString().empty());
}

TEST(RenderModelFactory, ReuseNeedsTheSameVertexKindLayoutAndModelClass) {
    studio::RenderModelFactory factory;
    const auto camera = Video("video");
    const auto plain = Video("long");
    const auto merged = ImageLayout::HORIZONTAL_MERGED;
    const auto pair = ImageLayout::RESPECTIVE_2_IMAGES;
    const auto sphere = factory.CreateRenderModel(Requested(RenderModelType::SPHERE_AUTO, true, merged), camera);
    const auto stitched = factory.CreateRenderModel(Requested(RenderModelType::PLANE_AUTO, true, merged), camera);
    const auto plane = factory.CreateRenderModel(Requested(RenderModelType::PLANE, false, merged), plain);
    // One decision: the model at hand, which may be null, the new request with its asset, and the
    // expected answer.
    struct Case {
        const char* what;
        std::shared_ptr<kelrender::RenderModel> current;
        RenderModelType requested;
        std::shared_ptr<kelrender::Asset> asset;
        bool reused;
    };
    // Most rows differ from a reusable one in a single respect. "stitched for a plain picture"
    // repeats the request of "stitched again" and changes only the asset, so comparing requests
    // alone could not pass both.
    const Case cases[] = {
        {"no model", nullptr, Requested(RenderModelType::SPHERE_AUTO, true, merged), camera, false},
        {"sphere again", sphere, Requested(RenderModelType::SPHERE_AUTO, true, merged), camera, true},
        {"sphere, other vertex kind", sphere, Requested(RenderModelType::SPHERE_AUTO, false, merged), camera, false},
        {"sphere, other layout", sphere, Requested(RenderModelType::SPHERE_AUTO, true, pair), camera, false},
        {"sphere for the flat panorama", sphere, Requested(RenderModelType::PLANE_AUTO, true, merged), camera, false},
        {"stitched again", stitched, Requested(RenderModelType::PLANE_AUTO, true, merged), camera, true},
        {"stitched for the sphere", stitched, Requested(RenderModelType::SPHERE_AUTO, true, merged), camera, false},
        {"stitched for a plain picture", stitched, Requested(RenderModelType::PLANE_AUTO, true, merged), plain, false},
        {"plane again", plane, Requested(RenderModelType::PLANE, false, merged), plain, true},
        {"plane for the sphere", plane, Requested(RenderModelType::SPHERE_AUTO, false, merged), camera, false},
    };
    for (const Case& c : cases) {
        // The row's name is added to the message, and a failed row does not stop the later ones.
        EXPECT_EQ(studio::CanReuseRenderModel(factory, c.current, c.requested, c.asset), c.reused) << c.what;
    }
}

}  // namespace
