// Static meshes of the render objects: a flat grid, the panorama sphere, the spheres whose texture
// coordinates look up one or two fisheye lenses, and a patch of a sphere. Every mesh is a grid of
// (columns + 1) x (rows + 1) vertices written row by row, with 16-bit indices in one primitive
// group, so (columns + 1) x (rows + 1) must stay within 65536.
#pragma once

#include <glm/glm.hpp>

#include "Assets/Gfx/SetupAndData.h"
#include "Base/ImageLayout.h"
#include "CameraModel/FisheyeModel.h"
#include "Gfx/MeshSetup.h"

namespace kelrender {

// Positions (2j / columns - 1, 2i / rows - 1, 0); texcoord0 = texMatrix * (j / columns, i / rows, 1).
Oryol::SetupAndData<Oryol::MeshSetup> BuildPlane(int columns, int rows, const Oryol::VertexLayout& layout,
                                                 const glm::mat3& texMatrix);

// The sphere an equirectangular picture is wrapped on; halfMode 1 builds the half facing -Z.
Oryol::SetupAndData<Oryol::MeshSetup> BuildSphere(float radius, int columns, int rows,
                                                  const Oryol::VertexLayout& layout, int halfMode,
                                                  ImageLayout imageLayout, const glm::mat4& transform);

// texcoord0 looks up lens 0, texcoord1 lens 1; the transform turns the sphere (no translation).
Oryol::SetupAndData<Oryol::MeshSetup> BuildDoubleFisheyeSphere(float radius, int columns, int rows,
                                                               const Oryol::VertexLayout& layout,
                                                               const FisheyeModel& model, const glm::mat4& transform,
                                                               ImageLayout imageLayout);

// texcoord0 looks up the lens in the coordinates of the whole picture.
Oryol::SetupAndData<Oryol::MeshSetup> BuildSingleFisheyeSphere(float radius, int columns, int rows,
                                                               const Oryol::VertexLayout& layout,
                                                               const FisheyeImageModel& lens,
                                                               const glm::mat4& transform);

// A width x height (radians) patch of a sphere around (0, -1, 0), texcoord0 over [0, 1]^2.
Oryol::SetupAndData<Oryol::MeshSetup> BuildSphereCap(float radius, float widthAngle, float heightAngle, int columns,
                                                     int rows, const Oryol::VertexLayout& layout,
                                                     const glm::mat4& transform);

// R_x(pi/2) * R_y(pi/2): from the sphere's axes to the axes the lens rotations start from.
glm::mat4 LensBaseMatrix();

}  // namespace kelrender
