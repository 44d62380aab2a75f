#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Base/RenderModelType.h"

namespace {

using kelrender::FisheyeModel;
using kelrender::ImageLayout;
using kelrender::RenderModelType;

const std::string kOffset =
    "2_740.000_760.000_760.000_0.000_0.000_0.000_740.000_2280.000_760.000_0.600_0.000_0.000_3040_1520_1028";

std::shared_ptr<FisheyeModel> Model(const std::string& text = kOffset) { return FisheyeModel::CreateFromOffset(text); }

TEST(RenderModelTypeTest, ToStringNamesTheTypeAndItsOffset) {
    const auto stitching = RenderModelType::PlaneStitching(Model(), false, ImageLayout::HORIZONTAL_MERGED, 0);
    EXPECT_EQ(stitching.ToString(), "PLANE_STITCHING(offset: " + kOffset + " )");
    EXPECT_EQ(RenderModelType(RenderModelType::SPHERE_FISHEYE_DEWARP).ToString(), "SPHERE_FISHEYE_DEWARP(offset:  )");
    EXPECT_EQ(RenderModelType(RenderModelType::SPHERE_EQUIRECTANGULAR).ToString(), "SPHERE_EQUIRECTANGULAR");
    EXPECT_EQ(RenderModelType(RenderModelType::PLANE_AUTO).ToString(), "PLANE_AUTO");
    EXPECT_EQ(RenderModelType(RenderModelType::PLANE).ToString(), "PLANE");
    EXPECT_EQ(RenderModelType(7).ToString(), "Unknown: 7");
    EXPECT_EQ(RenderModelType(-3).ToString(), "Unknown: -3");
}

TEST(RenderModelTypeTest, NewTypesAndBuildersFillTheirFields) {
    const RenderModelType plain(RenderModelType::PLANE);
    EXPECT_EQ(plain.GetImageLayout(), ImageLayout::HORIZONTAL_MERGED);
    EXPECT_EQ(plain.GetFisheyeModel(), nullptr);
    EXPECT_EQ(plain.GetViewportMode(), 0);
    EXPECT_FALSE(plain.GetDynamicVertex());

    const auto model = Model();
    const auto dewarp = RenderModelType::PlaneFisheyeDewarp(model, 1, true, 1, ImageLayout::RESPECTIVE_2_IMAGES, 1);
    EXPECT_EQ(dewarp.GetType(), RenderModelType::PLANE_FISHEYE_DEWARP);
    EXPECT_EQ(dewarp.GetFisheyeModel(), model);
    EXPECT_EQ(dewarp.GetLensIndex(), 1);
    EXPECT_TRUE(dewarp.GetDynamicVertex());
    EXPECT_EQ(dewarp.GetStitch180(), 1);
    EXPECT_EQ(dewarp.GetImageLayout(), ImageLayout::RESPECTIVE_2_IMAGES);
    EXPECT_EQ(dewarp.GetViewportMode(), 1);

    const auto pano = RenderModelType::SphereEquirectangular(1, ImageLayout::TOP_BOTTOM, 1);
    EXPECT_EQ(pano.GetType(), RenderModelType::SPHERE_EQUIRECTANGULAR);
    EXPECT_EQ(pano.GetPanorama180(), 1);
    EXPECT_EQ(pano.GetImageLayout(), ImageLayout::TOP_BOTTOM);

    const RenderModelType copy = dewarp;
    EXPECT_EQ(copy.GetFisheyeModel().get(), model.get());  // copies share the lens model

    for (int type : {2, 4, 11, 13}) EXPECT_TRUE(RenderModelType::NeedsFisheyeModel(type)) << type;
    for (int type : {0, 1, 3, 10, 12, 20, 7}) EXPECT_FALSE(RenderModelType::NeedsFisheyeModel(type)) << type;
}

TEST(RenderModelTypeTest, EqualityFollowsWhatEachKindUses) {
    const auto model = Model();
    const auto sameNumbers = Model();
    const auto otherModel =
        Model("2_741.000_760.000_760.000_0.000_0.000_0.000_740.000_2280.000_760.000_0.600_0.000_0.000_3040_1520_1028");
    const ImageLayout merged = ImageLayout::HORIZONTAL_MERGED;

    const auto dewarp0 = RenderModelType::SphereFisheyeDewarp(model, 0, false, merged, 0);
    EXPECT_EQ(dewarp0, RenderModelType::SphereFisheyeDewarp(model, 1, false, merged, 0));  // lens index not compared
    EXPECT_EQ(dewarp0, RenderModelType::SphereFisheyeDewarp(sameNumbers, 0, false, merged, 0));
    EXPECT_NE(dewarp0, RenderModelType::SphereFisheyeDewarp(otherModel, 0, false, merged, 0));
    EXPECT_NE(dewarp0, RenderModelType::SphereFisheyeDewarp(nullptr, 0, false, merged, 0));
    EXPECT_NE(dewarp0, RenderModelType::SphereFisheyeDewarp(model, 0, true, merged, 0));
    EXPECT_NE(dewarp0, RenderModelType::SphereFisheyeDewarp(model, 0, false, ImageLayout::RESPECTIVE_2_IMAGES, 0));
    EXPECT_NE(dewarp0, RenderModelType::SphereFisheyeDewarp(model, 0, false, merged, 1));
    EXPECT_EQ(RenderModelType::SphereStitching(nullptr, false, merged, 0),
              RenderModelType::SphereStitching(nullptr, false, merged, 0));

    auto stitching = RenderModelType::PlaneStitching(model, false, merged, 0);
    auto stitching180 = stitching;
    stitching180.SetStitch180(1);
    EXPECT_NE(stitching, stitching180);
    auto dewarp = RenderModelType::PlaneFisheyeDewarp(model, 0, false, 0, merged, 0);
    EXPECT_EQ(dewarp, RenderModelType::PlaneFisheyeDewarp(model, 0, false, 1, merged, 0));

    EXPECT_NE(RenderModelType::SphereEquirectangular(0, merged, 0),
              RenderModelType::SphereEquirectangular(1, merged, 0));
    EXPECT_EQ(RenderModelType::PlaneEquirectangular(0, merged, 0), RenderModelType::PlaneEquirectangular(1, merged, 0));

    // Types that draw without a lens model ignore it.
    RenderModelType plane(RenderModelType::PLANE);
    RenderModelType planeWithModel = plane;
    planeWithModel.SetFisheyeModel(model);
    planeWithModel.SetDynamicVertex(true);
    EXPECT_EQ(plane, planeWithModel);
    EXPECT_NE(plane, RenderModelType(RenderModelType::PLANE_EQUIRECTANGULAR));
}

TEST(RenderModelTypeTest, SetOffsetReplacesTheLensModelOrClearsIt) {
    auto type = RenderModelType::SphereStitching(nullptr, false, ImageLayout::HORIZONTAL_MERGED, 0);
    type.SetOffset(kOffset);
    ASSERT_NE(type.GetFisheyeModel(), nullptr);
    EXPECT_EQ(type.GetOffsetString(), kOffset);
    EXPECT_EQ(type.GetCameraOrientationKind(), 1);

    testing::internal::CaptureStderr();
    type.SetOffset("2_740,760_760");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(type.GetFisheyeModel(), nullptr);
    EXPECT_EQ(type.GetOffsetString(), "");
    EXPECT_NE(log.find("Set offet, offset invalid: 2_740,760_760"), std::string::npos) << log;
    EXPECT_EQ(type.GetCameraOrientationKind(), 0);

    type.SetOffset(kOffset);
    type.SetOffset("");
    EXPECT_EQ(type.GetFisheyeModel(), nullptr);

    // A valid text whose camera the table does not know.
    type.SetFisheyeModel(std::make_shared<FisheyeModel>(std::vector<kelrender::FisheyeImageModel>{}, 0, 0x0B20));
    EXPECT_EQ(type.GetCameraOrientationKind(), 0);
}

TEST(RenderModelTypeTest, CategoriesOfTheConcreteTypes) {
    const std::pair<int, int> cases[] = {{2, 1}, {3, 1}, {4, 1}, {11, 2}, {12, 2}, {13, 2}, {20, 3}};
    for (const auto& [type, category] : cases) EXPECT_EQ(RenderModelType(type).GetCategory(), category) << type;
}

TEST(RenderModelTypeDeathTest, CategoryOfAnAutoTypeEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RenderModelType(RenderModelType::AUTO).GetCategory(),
                 "RenderModelType::GetCategory with an unsupport type orwith an auto type: AUTO");
    EXPECT_DEATH(RenderModelType(RenderModelType::PLANE_AUTO).GetCategory(), "an auto type: PLANE_AUTO");
    EXPECT_DEATH(RenderModelType(5).GetCategory(), "an auto type: Unknown: 5");
}

}  // namespace
