#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::MeshBuilder
    @brief builds the setup and the data block of a mesh made from data

    Fill the description (counts, index type, layout, primitive groups,
    usages), call Begin, write vertices and indices into the block, then
    Build hands over setup and data. Vertices and indices share one block of
    exactly the needed size: vertex v's attribute a lies at
    VertexPointer() + v * layout byte size + byte offset of a's component,
    index i at IndexPointer() + i * index byte size. The description stays,
    so one builder can build the same kind of mesh again.
*/
#include <cstdint>
#include "Assets/Gfx/SetupAndData.h"
#include "Core/Containers/Array.h"
#include "Gfx/MeshSetup.h"

namespace Oryol {

class MeshBuilder {
public:
    MeshBuilder();

    int NumVertices = 0;
    int NumIndices = 0;
    Oryol::IndexType::Code IndexType = Oryol::IndexType::Index16;
    VertexLayout Layout;
    Array<PrimitiveGroup> PrimitiveGroups;
    Usage::Code VertexUsage = Usage::Immutable;
    Usage::Code IndexUsage = Usage::Immutable;

    /// check the description, build the setup and reserve the data block
    MeshBuilder& Begin();
    /// write one attribute of a vertex in the layout's format of that attribute
    MeshBuilder& Vertex(int vertexIndex, VertexAttr::Code attr, float x);
    MeshBuilder& Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y);
    MeshBuilder& Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y, float z);
    MeshBuilder& Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y, float z, float w);
    /// write one index in the description's index type
    MeshBuilder& Index(int index, uint32_t vertexIndex);
    /// end the build and hand over setup and data
    SetupAndData<MeshSetup> Build();

    /// start of the vertex bytes (null outside Begin/Build)
    uint8_t* VertexPointer() const { return this->vertexPointer; }
    /// start of the index bytes
    uint8_t* IndexPointer() const { return this->indexPointer; }
    /// one past the last byte
    uint8_t* EndPointer() const { return this->endPointer; }

private:
    uint8_t* attrPointer(int vertexIndex, VertexAttr::Code attr, VertexFormat::Code& outFormat) const;

    SetupAndData<MeshSetup> meshSetupAndData;
    bool inBegin = false;
    uint8_t* vertexPointer = nullptr;
    uint8_t* indexPointer = nullptr;
    uint8_t* endPointer = nullptr;
};

} // namespace Oryol
