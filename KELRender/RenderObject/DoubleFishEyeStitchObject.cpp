#include "RenderObject/DoubleFishEyeStitchObject.h"

#include <cmath>

#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include "Util/GeometryBuilder.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

static_assert(sizeof(DoubleFishEyeStitchObject::VSParams) == kDoubleStitchVSParam.byteSize, "stitch vertex block");

namespace {

// How far inside the seam band's edge, in widths of the band, a grid point must lie to count as one
// lens's: the vertex program's float sums land well within it, so its weight there is exactly 1 or 0.
constexpr double kSideMargin = 0.01;

// The side of the seam of the grid point at texture position (u, t) as the vertex program finds it:
// its direction turned back by the stabiliser, then the unclamped seam weight.
SeamSideCells::Side SideOf(double u, double t, const glm::dmat4& turn, double blend) {
    const double pi = 3.14159265358979;
    const double phi = (1.0 - t) * pi;
    const double lambda = 1.5 * pi - 2.0 * pi * u;
    const glm::dvec4 d =
        turn * glm::dvec4(std::sin(phi) * std::cos(lambda), std::cos(phi), -std::sin(phi) * std::sin(lambda), 1.0);
    const double psi = std::atan2(std::sqrt(d.x * d.x + d.y * d.y), -d.z) * 180.0 / pi;
    const double weight = ((90.0 - psi) + blend / 2.0) / blend;
    if (weight >= 1.0 + kSideMargin) return SeamSideCells::kLens0;
    if (weight <= -kSideMargin) return SeamSideCells::kLens1;
    return SeamSideCells::kSeam;
}

}  // namespace

DoubleFishEyeStitchObject::DoubleFishEyeStitchObject(int columns, int rows, std::shared_ptr<FisheyeModel> model,
                                                     const std::string& name)
    : DoubleFisheyeObject(std::move(model), name), columns_(columns), rows_(rows) {}

const Oryol::VertexLayout& DoubleFishEyeStitchObject::Layout() {
    // The flat grid of the plane object; the program reads the missing fourth position component as 1.
    return PlaneRenderObject::Layout();
}

int DoubleFishEyeStitchObject::Setup() {
    if (!HasTwoLenses()) return -1;
    if (!CreateStitchPipeline(Layout(),
                              TwoImages() ? DoubleFisheye2TexturesStitchProgram() : DoubleFisheyeStitchProgram())) {
        return -1;
    }
    CreateLensPipelines(Layout(), false, cells_);
    Oryol::SetupAndData<Oryol::MeshSetup> mesh = BuildPlane(columns_, rows_, Layout(), glm::mat3(1.0f));
    const auto* indices =
        reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(mesh.Data.Data()) + mesh.Setup.IndexDataOffset);
    cells_.SetCells(std::vector<uint16_t>(indices, indices + mesh.Setup.NumIndices));
    mesh.Setup.IndexUsage = Oryol::Usage::Stream;
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh.Setup, mesh.Data.Data(), mesh.Data.Size());

    DoubleLensMatrices(*model_, vsParams_.lens0, vsParams_.lens1);
    vsParams_.orientation = CameraOrientationMatrix(*model_);
    const FisheyeImageModel& l1 = model_->lenses[1];
    vsParams_.lensParams = LensParamRows(model_->lenses[0], float(model_->seamBlendAngle));
    vsParams_.lensParams[3] = glm::vec4(l1.centerX, l1.centerY, l1.radius, 1.0f);
    fsParams_ = StitchFSParams(model_->blendTaper ? 1.0f : 0.0f);
    return 0;
}

int DoubleFishEyeStitchObject::Render(Oryol::Camera* camera) {
    vsParams_.stabilizer = StabilizerRotation(frameTime_);
    vsParams_.mvp = CameraMvp(camera);
    const double blend = double(vsParams_.lensParams[1].z);
    // A zero band is a hard seam, which only the stitch program draws.
    if (!cells_.IsEnabled() || blend <= 0.0) {
        cells_.Invalidate();
    } else if (!cells_.IsSorted() || vsParams_.stabilizer != sortedFor_) {
        const glm::dmat4 turn = glm::inverse(glm::dmat4(vsParams_.stabilizer)) * glm::dmat4(vsParams_.orientation);
        const int across = columns_ + 1;
        const bool sorted = cells_.Sort(gfx(), drawState_.Mesh[0], across * (rows_ + 1), [&](int v) {
            return SideOf(double(v % across) / columns_, double(v / across) / rows_, turn, blend);
        });
        if (sorted) {
            sortedFor_ = vsParams_.stabilizer;
        } else {
            cells_.Invalidate();
        }
    }
    cells_.Draw(gfx(), drawState_, &vsParams_, kDoubleStitchVSParam, &fsParams_, kSeamBlendFSParam);
    return TextureRenderObject::Render(camera);
}

}  // namespace kelrender
