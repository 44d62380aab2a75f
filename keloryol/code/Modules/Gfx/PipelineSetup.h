#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::PipelineSetup
    @brief setup record of a pipeline: shader, vertex layouts and render states

    Callers set the state records, BlendColor, PrimType and further layouts
    directly after the factory.
*/
#include "Gfx/GfxTypes.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"
#include "glm/vec4.hpp"

namespace Oryol {

class PipelineSetup {
public:
    /// a pipeline for a shader
    static PipelineSetup FromShader(const Id& shader);
    /// a pipeline for a shader, with the layout of mesh slot 0
    static PipelineSetup FromLayoutAndShader(const VertexLayout& layout, const Id& shader);

    Oryol::Locator Locator;
    Oryol::BlendState BlendState;
    glm::vec4 BlendColor = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    Oryol::DepthStencilState DepthStencilState;
    Oryol::RasterizerState RasterizerState;
    /// layout i describes the vertex buffer of mesh slot i of a draw state
    VertexLayout Layouts[GfxConfig::MaxNumInputMeshes];
    PrimitiveType::Code PrimType = PrimitiveType::Triangles;
    Id Shader;
};

} // namespace Oryol
