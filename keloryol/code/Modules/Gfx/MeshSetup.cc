//------------------------------------------------------------------------------
//  MeshSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/MeshSetup.h"
#include "Core/Assertion.h"

namespace Oryol {

//------------------------------------------------------------------------------
MeshSetup
MeshSetup::FromFile(const Oryol::Locator& loc, Id placeholder) {
    // Only setupFromFile is raised, so the other three ShouldSetup queries stay false and
    // AddPrimitiveGroup() asserts on the result. Layout and the counts keep their empty defaults
    // here.
    MeshSetup setup;
    setup.VertexUsage = Usage::Immutable;
    setup.IndexUsage = Usage::Immutable;
    setup.Locator = loc;
    setup.Placeholder = placeholder;
    setup.setupFromFile = true;
    return setup;
}

//------------------------------------------------------------------------------
MeshSetup
MeshSetup::FromData(Usage::Code vertexUsage, Usage::Code indexUsage) {
    MeshSetup setup;
    setup.VertexUsage = vertexUsage;
    setup.IndexUsage = indexUsage;
    setup.setupFromData = true;
    return setup;
}

//------------------------------------------------------------------------------
MeshSetup
MeshSetup::FromData(const MeshSetup& blueprint) {
    // The copy brings along the primitive groups and their count, so later AddPrimitiveGroup()
    // calls append behind those of the blueprint. Only setupFromData is written; a flag already
    // set in the blueprint stays set.
    MeshSetup setup(blueprint);
    setup.setupFromData = true;
    return setup;
}

//------------------------------------------------------------------------------
MeshSetup
MeshSetup::Empty(int numVertices, Usage::Code vertexUsage, IndexType::Code indexType, int numIndices, Usage::Code indexUsage) {
    MeshSetup setup;
    setup.NumVertices = numVertices;
    setup.VertexUsage = vertexUsage;
    setup.IndexType = indexType;
    setup.NumIndices = numIndices;
    setup.IndexUsage = indexUsage;
    // The default offset 0 would mean data at the very start of a block, so -1 marks that neither
    // buffer has initial data.
    setup.VertexDataOffset = -1;
    setup.IndexDataOffset = -1;
    setup.setupEmpty = true;
    return setup;
}

//------------------------------------------------------------------------------
MeshSetup
MeshSetup::FullScreenQuad(bool flipV) {
    MeshSetup setup;
    setup.FlipV = flipV;
    // Position comes before the texture coordinate, which gives five floats per vertex.
    setup.Layout.Add(VertexAttr::Position, VertexFormat::Float3);
    setup.Layout.Add(VertexAttr::TexCoord0, VertexFormat::Float2);
    setup.setupFullScreenQuad = true;
    return setup;
}

//------------------------------------------------------------------------------
void
MeshSetup::AddPrimitiveGroup(const Oryol::PrimitiveGroup& group) {
    o_assert(this->setupEmpty || this->setupFromData);
    // The check must precede the post-increment, which writes to the old count. With room for 8
    // groups, the eighth goes to index 7 and raises the count to 8, and a ninth call asserts.
    o_assert(this->numPrimGroups < GfxConfig::MaxNumPrimGroups);
    this->primGroups[this->numPrimGroups++] = group;
}

//------------------------------------------------------------------------------
const Oryol::PrimitiveGroup&
MeshSetup::PrimitiveGroup(int index) const {
    // The bound is the array capacity, not the number of groups added, so loops should run to
    // NumPrimitiveGroups().
    o_assert((index >= 0) && (index < GfxConfig::MaxNumPrimGroups));
    return this->primGroups[index];
}

} // namespace Oryol
