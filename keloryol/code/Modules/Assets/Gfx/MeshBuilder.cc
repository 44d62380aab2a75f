//------------------------------------------------------------------------------
//  MeshBuilder.cc
//------------------------------------------------------------------------------
#include "Assets/Gfx/MeshBuilder.h"
#include <cstring>
#include <utility>
#include "Assets/Gfx/VertexWriter.h"
#include "Core/Assertion.h"

namespace Oryol {

//------------------------------------------------------------------------------
MeshBuilder::MeshBuilder() {
    this->meshSetupAndData.Setup = MeshSetup::FromData(Usage::Immutable, Usage::Immutable);
}

//------------------------------------------------------------------------------
MeshBuilder&
MeshBuilder::Begin() {
    o_assert(!this->inBegin);
    o_assert(this->NumVertices > 0);
    o_assert(!this->Layout.Empty());
    this->inBegin = true;

    MeshSetup& setup = this->meshSetupAndData.Setup;
    setup = MeshSetup::FromData(this->VertexUsage, this->IndexUsage);
    setup.Layout = this->Layout;
    setup.NumVertices = this->NumVertices;
    setup.NumIndices = this->NumIndices;
    setup.IndexType = this->IndexType;
    for (const PrimitiveGroup& group : this->PrimitiveGroups) {
        setup.AddPrimitiveGroup(group);
    }

    const int vertexBytes = (this->Layout.ByteSize() * this->NumVertices + 3) & ~3;
    const int indexBytes = Oryol::IndexType::ByteSize(this->IndexType) * this->NumIndices;
    setup.VertexDataOffset = 0;
    if (indexBytes > 0) {
        setup.IndexDataOffset = vertexBytes;
    }

    this->vertexPointer = this->meshSetupAndData.Data.Add(vertexBytes + indexBytes);
    this->indexPointer = this->vertexPointer + vertexBytes;
    this->endPointer = this->indexPointer + indexBytes;
    return *this;
}

//------------------------------------------------------------------------------
uint8_t*
MeshBuilder::attrPointer(int vertexIndex, VertexAttr::Code attr, VertexFormat::Code& outFormat) const {
    o_assert(this->inBegin);
    o_assert_range(vertexIndex, this->NumVertices);
    const int comp = this->Layout.ComponentIndexByVertexAttr(attr);
    o_assert(comp >= 0);
    outFormat = this->Layout.ComponentAt(comp).GetFormat();
    return this->vertexPointer + vertexIndex * this->Layout.ByteSize() + this->Layout.ComponentByteOffset(comp);
}

MeshBuilder&
MeshBuilder::Vertex(int vertexIndex, VertexAttr::Code attr, float x) {
    VertexFormat::Code fmt;
    uint8_t* ptr = this->attrPointer(vertexIndex, attr, fmt);
    VertexWriter::Write1(ptr, fmt, x);
    return *this;
}

MeshBuilder&
MeshBuilder::Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y) {
    VertexFormat::Code fmt;
    uint8_t* ptr = this->attrPointer(vertexIndex, attr, fmt);
    VertexWriter::Write2(ptr, fmt, x, y);
    return *this;
}

MeshBuilder&
MeshBuilder::Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y, float z) {
    VertexFormat::Code fmt;
    uint8_t* ptr = this->attrPointer(vertexIndex, attr, fmt);
    VertexWriter::Write3(ptr, fmt, x, y, z);
    return *this;
}

MeshBuilder&
MeshBuilder::Vertex(int vertexIndex, VertexAttr::Code attr, float x, float y, float z, float w) {
    VertexFormat::Code fmt;
    uint8_t* ptr = this->attrPointer(vertexIndex, attr, fmt);
    VertexWriter::Write4(ptr, fmt, x, y, z, w);
    return *this;
}

//------------------------------------------------------------------------------
MeshBuilder&
MeshBuilder::Index(int index, uint32_t vertexIndex) {
    o_assert(this->inBegin);
    o_assert_range(index, this->NumIndices);
    if (Oryol::IndexType::Index16 == this->IndexType) {
        const uint16_t v = uint16_t(vertexIndex);
        std::memcpy(this->indexPointer + 2 * index, &v, sizeof(v));
    } else {
        o_assert(Oryol::IndexType::Index32 == this->IndexType);
        std::memcpy(this->indexPointer + 4 * index, &vertexIndex, sizeof(vertexIndex));
    }
    return *this;
}

//------------------------------------------------------------------------------
SetupAndData<MeshSetup>
MeshBuilder::Build() {
    o_assert(this->inBegin);
    this->inBegin = false;
    SetupAndData<MeshSetup> result(this->meshSetupAndData.Setup, std::move(this->meshSetupAndData.Data));
    this->vertexPointer = nullptr;
    this->indexPointer = nullptr;
    this->endPointer = nullptr;
    this->meshSetupAndData.Setup = MeshSetup::FromData(Usage::Immutable, Usage::Immutable);
    this->meshSetupAndData.Data = Buffer();
    return result;
}

} // namespace Oryol
