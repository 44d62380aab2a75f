/*
 * Checks the mesh builders by reading vertices and indices back out of the built data: corners,
 * poles and index patterns on small grids, assertions on absent texture coordinates, and fisheye
 * texture coordinates against the footage lens model. The Mesh reader keeps the byte layout out of
 * the tests. In a grid of c columns, vertex v is row v / (c + 1), column v % (c + 1); the fixed
 * vertex numbers in the tests follow from that.
 */
#include "Util/GeometryBuilder.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"

namespace kelrender {
namespace {

using Oryol::VertexAttr;
using Oryol::VertexFormat;

Oryol::VertexLayout Layout(std::initializer_list<std::pair<VertexAttr::Code, VertexFormat::Code>> comps) {
    Oryol::VertexLayout l;
    for (const auto& c : comps) l.Add(c.first, c.second);
    return l;
}

const Oryol::VertexLayout kPositionTexcoord =
    Layout({{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}});
const Oryol::VertexLayout kTwoTexcoords = Layout({{VertexAttr::Position, VertexFormat::Float3},
                                                  {VertexAttr::TexCoord0, VertexFormat::Float2},
                                                  {VertexAttr::TexCoord1, VertexFormat::Float2}});

// Reads the floats of one attribute and the indices back out of a built mesh.
class Mesh {
public:
    explicit Mesh(Oryol::SetupAndData<Oryol::MeshSetup>&& m) : mesh_(std::move(m)) {}

    int Vertices() const { return mesh_.Setup.NumVertices; }
    glm::vec3 Position(int v) const { return Read<glm::vec3>(v, VertexAttr::Position); }
    glm::vec2 Texcoord(int v, VertexAttr::Code attr = VertexAttr::TexCoord0) const { return Read<glm::vec2>(v, attr); }
    // Indices lie in the same data block as the vertices, from IndexDataOffset on, two bytes each.
    std::vector<uint16_t> Indices() const {
        std::vector<uint16_t> out(size_t(mesh_.Setup.NumIndices));
        std::memcpy(out.data(), mesh_.Data.Data() + mesh_.Setup.IndexDataOffset, out.size() * 2);
        return out;
    }
    const Oryol::MeshSetup& Setup() const { return mesh_.Setup; }

private:
    // Vertices are interleaved: vertex v starts at v * ByteSize(), and the attribute sits at its
    // component offset inside it. The layout must contain attr, stored as plain floats, as many as
    // T has. Copying bytes avoids relying on the alignment of the data.
    template <class T>
    T Read(int v, VertexAttr::Code attr) const {
        const Oryol::VertexLayout& l = mesh_.Setup.Layout;
        const int comp = l.ComponentIndexByVertexAttr(attr);
        float f[T::length()];
        std::memcpy(f, mesh_.Data.Data() + v * l.ByteSize() + l.ComponentByteOffset(comp), sizeof(f));
        T value;
        for (int k = 0; k < T::length(); ++k) value[k] = f[k];
        return value;
    }
    Oryol::SetupAndData<Oryol::MeshSetup> mesh_;
};

void ExpectVec(const glm::vec3& want, const glm::vec3& got, float tolerance = 1e-6f) {
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}

TEST(GeometryBuilder, PlaneOfOneCellHasTheFourCornersAndTwoTriangles) {
    const Mesh m(BuildPlane(1, 1, kPositionTexcoord, glm::mat3(1.0f)));
    ASSERT_EQ(4, m.Vertices());
    ExpectVec({-1, -1, 0}, m.Position(0));
    ExpectVec({1, -1, 0}, m.Position(1));
    ExpectVec({-1, 1, 0}, m.Position(2));
    ExpectVec({1, 1, 0}, m.Position(3));
    // Both triangles run counter-clockwise seen from +Z and share the diagonal 0-3.
    EXPECT_EQ((std::vector<uint16_t>{0, 3, 2, 0, 1, 3}), m.Indices());
    ASSERT_EQ(1, m.Setup().NumPrimitiveGroups());
    EXPECT_EQ(6, m.Setup().PrimitiveGroup(0).NumElements);
    EXPECT_EQ(glm::vec2(1, 1), m.Texcoord(3));
}

TEST(GeometryBuilder, PlaneTexcoordsRunOverTheLayoutRegionOnly) {
    const Mesh m(BuildPlane(2, 2, kPositionTexcoord, BuildLayoutTexMatrix(ImageLayout::LEFT_HALF)));
    // Vertex 1 is halfway along row 0, so its 0.5 shrinks to 0.25 in the left half; vertex 8, the
    // last corner, reaches (0.5, 1).
    EXPECT_EQ(glm::vec2(0, 0), m.Texcoord(0));
    EXPECT_EQ(glm::vec2(0.25f, 0), m.Texcoord(1));
    EXPECT_EQ(glm::vec2(0.5f, 1), m.Texcoord(8));
    // Without a texcoord in the layout only positions are written.
    const Mesh bare(BuildPlane(3, 2, Layout({{VertexAttr::Position, VertexFormat::Float3}}), glm::mat3(1.0f)));
    // 4 x 3 vertices; vertex 6 is row 1, column 2, so x = 2 * 2 / 3 - 1 = 1/3 and y = 0.
    EXPECT_EQ(12, bare.Vertices());
    ExpectVec({1.0f / 3.0f, 0, 0}, bare.Position(6));
}

// The three builders share a grid of 9 x 5 vertices and one index pattern, but differ in where the
// longitude starts. Row 0 is nine vertices on the same pole, one for each column line.
TEST(GeometryBuilder, SpheresStartAtTheNorthPoleAndCloseTheIndexPattern) {
    FisheyeModel model = *FisheyeModel::CreateFromOffset(
        "2_480.000_500.000_500.000_0.000_0.000_0.000_480.000_1500.000_500.000_0.000_0.000_0.000_2000_1000_1028");
    const glm::mat4 one(1.0f);
    const Mesh spheres[] = {
        Mesh(BuildSphere(2.0f, 8, 4, kPositionTexcoord, 0, ImageLayout::HORIZONTAL_MERGED, one)),
        Mesh(BuildDoubleFisheyeSphere(2.0f, 8, 4, kTwoTexcoords, model, one, ImageLayout::HORIZONTAL_MERGED)),
        Mesh(BuildSingleFisheyeSphere(2.0f, 8, 4, kPositionTexcoord, model.lenses[0], one)),
    };
    for (const Mesh& m : spheres) {
        ASSERT_EQ(45, m.Vertices());
        for (int j = 0; j <= 8; ++j) ExpectVec({0, 2, 0}, m.Position(j));
        ExpectVec({0, -2, 0}, m.Position(44), 1e-5f);
        // Cells come row by row with six indices each, so cell (1, 2) is number 1 * 8 + 2 = 10 and
        // starts at 60; b is a plus the 9 vertices of a row.
        const std::vector<uint16_t> idx = m.Indices();
        ASSERT_EQ(8u * 4u * 6u, idx.size());
        // Cell (1, 2): a = 11, b = 20.
        EXPECT_EQ((std::vector<uint16_t>{11, 12, 20, 12, 21, 20}),
                  std::vector<uint16_t>(idx.begin() + 60, idx.begin() + 66));
    }
    // The fisheye spheres run phi towards -Z, the panorama sphere starts at +Z.
    ExpectVec({2 * std::sin(3.1415927f / 4), 2 * std::cos(3.1415927f / 4), 0}, spheres[1].Position(9), 1e-6f);
    // Vertex 11 is a quarter turn on from vertex 9, at z = -2 * sin(pi / 4), about -1.41.
    EXPECT_LT(spheres[1].Position(11).z, -1.0f);
    ExpectVec({0, 2 * std::cos(3.1415927f / 4), 2 * std::sin(3.1415927f / 4)}, spheres[0].Position(9), 1e-6f);

    // Half mode covers phi from pi to 2 pi: row 1 starts on -X with z = 0.
    const Mesh half(BuildSphere(1.0f, 8, 4, kPositionTexcoord, 1, ImageLayout::LEFT_HALF, one));
    // Vertex 13 is the middle of row 1, facing -Z with z = -sin(pi / 4); times sqrt(2) that is -1.
    EXPECT_NEAR(0.0f, half.Position(9).z, 1e-6f);
    EXPECT_LT(half.Position(9).x, 0.0f);
    EXPECT_NEAR(-1.0f, half.Position(13).z * std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(glm::vec2(0.5f, 1.0f), half.Texcoord(44));
    // The panorama sphere moves with its transform.
    const Mesh moved(BuildSphere(1.0f, 8, 4, kPositionTexcoord, 0, ImageLayout::HORIZONTAL_MERGED,
                                 glm::translate(one, glm::vec3(0, 0, 5))));
    ExpectVec({0, 1, 5}, moved.Position(0));
}

// A cap of no size keeps its full grid: the positions all fall on (0, -3, 0) while the texture
// coordinates stay spread, vertex 11 being row 2, column 1. Its cells are cut along the diagonal
// 0-6.
TEST(GeometryBuilder, SphereCapPatternAndZeroSizedCap) {
    const Mesh zero(BuildSphereCap(3.0f, 0.0f, 0.0f, 4, 4, kPositionTexcoord, glm::mat4(1.0f)));
    for (int v = 0; v < zero.Vertices(); ++v) ExpectVec({0, -3, 0}, zero.Position(v));
    EXPECT_EQ(glm::vec2(0.25f, 0.5f), zero.Texcoord(11));
    const std::vector<uint16_t> idx = zero.Indices();
    EXPECT_EQ((std::vector<uint16_t>{0, 5, 6, 0, 6, 1}), std::vector<uint16_t>(idx.begin(), idx.begin() + 6));

    // The centre vertex looks straight down; the corners halfway along both turns.
    const float w = 0.8f, h = 0.4f;
    const Mesh cap(BuildSphereCap(1.0f, w, h, 2, 2, kPositionTexcoord, glm::mat4(1.0f)));
    ExpectVec({0, -1, 0}, cap.Position(4));
    // The expected corner turns (0, -1, 0) by the rotation halfway between -w / 2 about Z and h /
    // 2 about X, not by one after the other.
    const glm::quat q =
        glm::slerp(glm::angleAxis(-w / 2, glm::vec3(0, 0, 1)), glm::angleAxis(h / 2, glm::vec3(1, 0, 0)), 0.5f);
    ExpectVec(q * glm::vec3(0, -1, 0), cap.Position(0));
}

TEST(GeometryBuilderDeathTest, DoubleFisheyeSphereNeedsBothTexcoords) {
    // The threadsafe style starts the test program anew for a death check. In that child, dup2
    // points standard output at standard error, the stream EXPECT_DEATH matches. The patterns
    // quote the asserted expression, so renaming the builders' layout parameter breaks them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FisheyeModel model = *FisheyeModel::CreateFromOffset(
        "2_480.000_500.000_500.000_0.000_0.000_0.000_480.000_1500.000_500.000_0.000_0.000_0.000_2000_1000_1028");
    // The engine prints its assertion report on standard output.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            BuildDoubleFisheyeSphere(1.0f, 4, 4, kPositionTexcoord, model, glm::mat4(1.0f),
                                     ImageLayout::HORIZONTAL_MERGED);
        },
        "ORYOL ASSERT: layout.Contains\\(VertexAttr::TexCoord1\\)");
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            BuildSingleFisheyeSphere(1.0f, 4, 4, Layout({{VertexAttr::Position, VertexFormat::Float3}}),
                                     model.lenses[0], glm::mat4(1.0f));
        },
        "ORYOL ASSERT: layout.Contains\\(VertexAttr::TexCoord0\\)");
}

// Every vertex's texture coordinates must land where the footage generator's lens model puts the
// vertex's direction in the stored pictures.
TEST(GeometryBuilder, FisheyeSphereTexcoordsLandWhereTheFootageLensesPutEachDirection) {
    // stored tells the footage side how the pictures are laid out, layout tells the builder; both
    // must describe the same arrangement.
    struct Case {
        const char* camera;
        vel_testing::PictureLayout stored;
        ImageLayout layout;
    };
    const Case cases[] = {
        {"Velmora 4K", vel_testing::PictureLayout::kSideBySide, ImageLayout::HORIZONTAL_MERGED},
        {"Velmora 4K", vel_testing::PictureLayout::kPerLens, ImageLayout::RESPECTIVE_2_IMAGES},
        {"Velmora ARC", vel_testing::PictureLayout::kSideBySide, ImageLayout::HORIZONTAL_MERGED},
        {"Velmora ARC", vel_testing::PictureLayout::kPerLens, ImageLayout::RESPECTIVE_2_IMAGES},
    };
    // A sphere turned a little, so that the transform takes part.
    const glm::mat4 transform = glm::rotate(glm::mat4(1.0f), 0.3f, glm::normalize(glm::vec3(1, 2, 0.5f)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + (c.layout == ImageLayout::RESPECTIVE_2_IMAGES ? " per lens" : " merged"));
        const vel_testing::CameraSpec& camera = vel_testing::CameraByName(c.camera);
        // The lenses are turned by different amounts, and lens 1 is also rolled and shifted, so
        // swapped lenses or a dropped angle show up as an error.
        vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, 1920, 960);
        offset.lenses[0].yaw = 1.2;
        offset.lenses[0].pitch = -0.8;
        offset.lenses[1].yaw = -0.6;
        offset.lenses[1].pitch = 0.9;
        offset.lenses[1].roll = 1.7;
        offset.lenses[1].centerX += 3.5;
        // Rounding comes before rig and model are made, so both start from the same figures.
        offset = offset.Rounded();
        const vel_testing::LensRig rig(camera, offset);
        const std::shared_ptr<FisheyeModel> model = FisheyeModel::CreateFromOffset(offset.ToText());
        ASSERT_TRUE(model);
        ASSERT_EQ(camera.mirror, model->mirror);

        const Mesh two(BuildDoubleFisheyeSphere(1.0f, 24, 12, kTwoTexcoords, *model, transform, c.layout));
        const Mesh single(BuildSingleFisheyeSphere(1.0f, 24, 12, kPositionTexcoord, model->lenses[0], transform));
        // Texture coordinates span one stored picture: 1920 pixels wide with both lenses in it,
        // 960 with one.
        const double fileWidth = c.stored == vel_testing::PictureLayout::kSideBySide ? 1920 : 960;
        double worst = 0;
        for (int v = 0; v < two.Vertices(); ++v) {
            // With radius 1 and the transform already applied, the position is itself the
            // direction to project.
            const glm::vec3 p = two.Position(v);
            const Eigen::Vector3d d(p.x, p.y, p.z);
            for (int lens = 0; lens < 2; ++lens) {
                // Project gives pixels of the merged picture; ToStored carries them over to the
                // picture the lens is stored in.
                const Eigen::Vector2d merged = rig.Lens(lens).Project(d);
                const vel_testing::StoredPosition want =
                    vel_testing::ToStored(rig, c.stored, lens, merged.x(), merged.y());
                const glm::vec2 t = two.Texcoord(v, lens == 0 ? VertexAttr::TexCoord0 : VertexAttr::TexCoord1);
                worst = std::max({worst, std::abs(t.x * fileWidth - want.x), std::abs(t.y * 960.0 - want.y)});
            }
            // The one-lens sphere keeps its positions and looks up lens 0 in the merged picture.
            const glm::vec3 q = single.Position(v);
            // Here the transform shows in the texture coordinates but not in the positions, so it
            // is applied before projecting; w = 0 leaves out any translation. The merged width of
            // 1920 holds in all four cases, as this builder takes no image layout.
            const glm::vec3 turned = glm::vec3(transform * glm::vec4(q, 0.0f));
            const Eigen::Vector2d merged = rig.Lens(0).Project(Eigen::Vector3d(turned.x, turned.y, turned.z));
            const glm::vec2 t = single.Texcoord(v);
            worst = std::max({worst, std::abs(t.x * 1920.0 - merged.x()), std::abs(t.y * 960.0 - merged.y())});
        }
        // worst is in pixels, the largest error along either axis over both spheres.
        EXPECT_LT(worst, 0.01);
    }
}

}  // namespace
}  // namespace kelrender
