#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::MeshSetup
    @brief setup record of a mesh resource

    Each factory sets its own flag; the mesh factory chooses its path by
    them. After FromData, callers fill Layout, the counts, the index type
    and the data offsets directly.
*/
#include "Gfx/GfxTypes.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"

namespace Oryol {

class MeshSetup {
public:
    /// load from a file
    static MeshSetup FromFile(const Oryol::Locator& loc, Id placeholder = Id::InvalidId());
    /// from vertex and index data in one block
    static MeshSetup FromData(Usage::Code vertexUsage = Usage::Immutable, Usage::Code indexUsage = Usage::Immutable);
    /// a copy of a blueprint, from data
    static MeshSetup FromData(const MeshSetup& blueprint);
    /// buffers without initial content
    static MeshSetup Empty(int numVertices, Usage::Code vertexUsage, Oryol::IndexType::Code indexType = Oryol::IndexType::None,
                           int numIndices = 0, Usage::Code indexUsage = Usage::InvalidUsage);
    /// a full-screen quad (position Float3, texcoord0 Float2)
    static MeshSetup FullScreenQuad(bool flipV = false);

    bool ShouldSetupFromFile() const { return this->setupFromFile; }
    bool ShouldSetupFromData() const { return this->setupFromData; }
    bool ShouldSetupEmpty() const { return this->setupEmpty; }
    bool ShouldSetupFullScreenQuad() const { return this->setupFullScreenQuad; }

    /// append a primitive group (FromData and Empty setups, at most 8)
    void AddPrimitiveGroup(const Oryol::PrimitiveGroup& group);
    int NumPrimitiveGroups() const { return this->numPrimGroups; }
    /// the group at an index below 8 (empty beyond the groups added)
    const Oryol::PrimitiveGroup& PrimitiveGroup(int index) const;

    Usage::Code VertexUsage = Usage::InvalidUsage;
    Usage::Code IndexUsage = Usage::InvalidUsage;
    VertexLayout Layout;
    int NumVertices = 0;
    int NumIndices = 0;
    Oryol::IndexType::Code IndexType = Oryol::IndexType::None;
    /// full-screen quad only: flip the texture coordinate v
    bool FlipV = false;
    Oryol::Locator Locator;
    Id Placeholder;
    /// byte offset of the vertex data in the data block
    int VertexDataOffset = 0;
    /// byte offset of the index data in the data block
    int IndexDataOffset = 0;

private:
    int numPrimGroups = 0;
    Oryol::PrimitiveGroup primGroups[GfxConfig::MaxNumPrimGroups];
    bool setupFromFile = false;
    bool setupFromData = false;
    bool setupEmpty = false;
    bool setupFullScreenQuad = false;
};

} // namespace Oryol
