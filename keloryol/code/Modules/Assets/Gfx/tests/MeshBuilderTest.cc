//------------------------------------------------------------------------------
//  Mesh builder: setup, one data block, addresses, reuse and misuse.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include "Assets/Gfx/MeshBuilder.h"
#include "Resource/tests/LogCapture.h"

using namespace Oryol;
using ResourceTest::reportToStderr;

namespace {
// Describes a quad of two triangles and returns it before Begin, so a test can still change the
// description. The layout takes 12 + 8 = 20 bytes per vertex, which gives 4 * 20 = 80 vertex
// bytes, and six 16-bit indices add 12 for a total of 92.
MeshBuilder
quadBuilder() {
    MeshBuilder mb;
    mb.NumVertices = 4;
    mb.NumIndices = 6;
    mb.IndexType = IndexType::Index16;
    mb.Layout = {{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}};
    mb.PrimitiveGroups.Add(PrimitiveGroup(0, 6));
    return mb;
}
} // namespace

//------------------------------------------------------------------------------
TEST(MeshBuilderTest, DefaultsAndQuad) {
    MeshBuilder mb;
    EXPECT_EQ(0, mb.NumVertices);
    EXPECT_EQ(0, mb.NumIndices);
    EXPECT_EQ(IndexType::Index16, mb.IndexType);
    EXPECT_TRUE(mb.Layout.Empty());
    EXPECT_EQ(Usage::Immutable, mb.VertexUsage);
    EXPECT_EQ(Usage::Immutable, mb.IndexUsage);
    // There is no data block before Begin, so the address is null.
    EXPECT_EQ(nullptr, mb.VertexPointer());

    mb = quadBuilder();
    mb.VertexUsage = Usage::Stream;
    // Covers indices 3 to 5, the second triangle, and so overlaps the group (0, 6) that the helper
    // added. Both groups must arrive in the setup in the order they were added.
    mb.PrimitiveGroups.Add(PrimitiveGroup(3, 3));
    mb.Begin();
    // Indices follow the vertices directly, so this distance is the size of the vertex data, and
    // the end pointer lies 12 index bytes further on.
    EXPECT_EQ(80, mb.IndexPointer() - mb.VertexPointer());
    EXPECT_EQ(92, mb.EndPointer() - mb.VertexPointer());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Every vertex gets different values, and the second texture coordinate is flipped against y.
    // Corner (1, 1) therefore stores position (1, 1, 0.5) and texture coordinate (1, 0), which is
    // read back below.
    for (int v = 0; v < 4; v++) {
        mb.Vertex(v, VertexAttr::Position, corners[v][0], corners[v][1], 0.5f)
            .Vertex(v, VertexAttr::TexCoord0, corners[v][0], 1.0f - corners[v][1]);
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; i++) {
        mb.Index(i, indices[i]);
    }
    // Taken before Build, because afterwards the builder returns null. It is compared with the
    // address of the returned data further down.
    uint8_t* const vertexStart = mb.VertexPointer();
    SetupAndData<MeshSetup> result = mb.Build();

    const MeshSetup& setup = result.Setup;
    EXPECT_TRUE(setup.ShouldSetupFromData());
    EXPECT_EQ(Usage::Stream, setup.VertexUsage);
    EXPECT_EQ(Usage::Immutable, setup.IndexUsage);
    EXPECT_EQ(4, setup.NumVertices);
    EXPECT_EQ(6, setup.NumIndices);
    EXPECT_EQ(IndexType::Index16, setup.IndexType);
    // Three floats and two floats: 12 + 8 bytes.
    EXPECT_EQ(20, setup.Layout.ByteSize());
    EXPECT_EQ(0, setup.VertexDataOffset);
    EXPECT_EQ(80, setup.IndexDataOffset);
    ASSERT_EQ(2, setup.NumPrimitiveGroups());
    EXPECT_EQ(0, setup.PrimitiveGroup(0).BaseElement);
    EXPECT_EQ(6, setup.PrimitiveGroup(0).NumElements);
    EXPECT_EQ(3, setup.PrimitiveGroup(1).BaseElement);

    // one block of exactly the needed size, handed over without a copy
    EXPECT_EQ(92, result.Data.Size());
    EXPECT_EQ(92, result.Data.Capacity());
    // An equal address shows that the block itself was moved into the result.
    EXPECT_EQ(vertexStart, result.Data.Data());
    float vertex2[5];
    // Vertex 2 starts at byte 40, two strides of 20. Its five floats are the position followed by
    // the texture coordinate, in layout order.
    std::memcpy(vertex2, result.Data.Data() + 2 * 20, sizeof(vertex2));
    EXPECT_EQ(1.0f, vertex2[0]);
    EXPECT_EQ(1.0f, vertex2[1]);
    EXPECT_EQ(0.5f, vertex2[2]);
    EXPECT_EQ(1.0f, vertex2[3]);
    EXPECT_EQ(0.0f, vertex2[4]);
    uint16_t readIndices[6];
    // The indices start at byte 80, the same value the setup reports as IndexDataOffset.
    std::memcpy(readIndices, result.Data.Data() + 80, sizeof(readIndices));
    EXPECT_EQ(0, std::memcmp(indices, readIndices, sizeof(indices)));

    // the builder is idle again and keeps its description
    EXPECT_EQ(nullptr, mb.VertexPointer());
    EXPECT_EQ(nullptr, mb.IndexPointer());
    EXPECT_EQ(nullptr, mb.EndPointer());
    EXPECT_EQ(4, mb.NumVertices);
    EXPECT_EQ(2, mb.PrimitiveGroups.Size());
    // A second round without setting anything again must give the same sizes. No vertices are
    // written, so only sizes and offsets are compared, not contents.
    mb.Begin();
    SetupAndData<MeshSetup> again = mb.Build();
    EXPECT_EQ(92, again.Data.Size());
    EXPECT_EQ(80, again.Setup.IndexDataOffset);
}

//------------------------------------------------------------------------------
TEST(MeshBuilderTest, BlockSizes) {
    // One row holds a description and the sizes expected from it, in bytes. The text names the row
    // in a failure message.
    struct Case {
        const char* what;
        VertexLayout layout;
        int numVertices, numIndices;
        IndexType::Code indexType;
        int vertexBytes, indexDataOffset, total;
    };
    // Worked sizes: 3 * 12 = 36 without indices; 3 * 8 + 3 * 4 = 36; 5 * 16 + 7 * 2 = 94; 3 * 4 +
    // 2 * 2 = 16. The 94 shows that the total is not padded to a multiple of four.
    const Case cases[] = {
        {"not indexed", {{VertexAttr::Position, VertexFormat::Float3}}, 3, 0, IndexType::Index16, 36, 0, 36},
        {"32-bit indices", {{VertexAttr::Position, VertexFormat::Float2}}, 3, 3, IndexType::Index32, 24, 24, 36},
        {"packed colour",
         {{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::Color0, VertexFormat::UByte4N}},
         5,
         7,
         IndexType::Index16,
         80,
         80,
         94},
        {"short texcoords", {{VertexAttr::TexCoord0, VertexFormat::Short2N}}, 3, 2, IndexType::Index16, 12, 12, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshBuilder mb;
        mb.Layout = c.layout;
        mb.NumVertices = c.numVertices;
        mb.NumIndices = c.numIndices;
        mb.IndexType = c.indexType;
        mb.Begin();
        // This holds for the mesh without indices too: its index pointer is 36 bytes in, although
        // the setup reports an index offset of 0.
        EXPECT_EQ(c.vertexBytes, mb.IndexPointer() - mb.VertexPointer());
        EXPECT_EQ(c.total, mb.EndPointer() - mb.VertexPointer());
        // An empty index range starts where the block ends.
        if (0 == c.numIndices) {
            EXPECT_EQ(mb.IndexPointer(), mb.EndPointer());
        }
        SetupAndData<MeshSetup> result = mb.Build();
        EXPECT_EQ(c.indexDataOffset, result.Setup.IndexDataOffset);
        EXPECT_EQ(0, result.Setup.VertexDataOffset);
        EXPECT_EQ(c.total, result.Data.Size());
        // No group was added to the builder, and Build does not make one up.
        EXPECT_EQ(0, result.Setup.NumPrimitiveGroups());
    }
}

//------------------------------------------------------------------------------
TEST(MeshBuilderTest, VerticesUseTheLayoutFormats) {
    // The stride is 8 + 4 + 4 = 16 bytes, with the normal at offset 8 and the texture coordinate
    // at offset 12. NumIndices keeps its default of 0, so the block holds vertices only.
    MeshBuilder mb;
    mb.NumVertices = 2;
    mb.Layout = {{VertexAttr::Position, VertexFormat::Float2},
                 {VertexAttr::Normal, VertexFormat::Byte4N},
                 {VertexAttr::TexCoord0, VertexFormat::Short2N}};
    mb.Begin();
    // Only vertex 1 is written, so a wrong stride or attribute offset would show up in the bytes
    // read below. Vertex 0 is left unset and is not examined.
    mb.Vertex(1, VertexAttr::Position, 3.0f, 4.0f)
        .Vertex(1, VertexAttr::Normal, 0.0f, -1.0f, 0.5f)
        .Vertex(1, VertexAttr::TexCoord0, 1.5f, -0.5f);
    SetupAndData<MeshSetup> result = mb.Build();
    const uint8_t* v1 = result.Data.Data() + 16;
    float pos[2];
    std::memcpy(pos, v1, sizeof(pos));
    EXPECT_EQ(3.0f, pos[0]);
    EXPECT_EQ(4.0f, pos[1]);
    // The normal was given as three values for a four-byte format: 0 stays 0, -1 gives -127, 0.5
    // gives 63.5 and rounds to 64, and the fourth byte is filled with 0.
    EXPECT_EQ(0, int8_t(v1[8]));
    EXPECT_EQ(-127, int8_t(v1[9]));
    EXPECT_EQ(64, int8_t(v1[10]));
    EXPECT_EQ(0, int8_t(v1[11]));
    int16_t uv[2];
    std::memcpy(uv, v1 + 12, sizeof(uv));
    // 1.5 is clamped to 1 and gives 32767; -0.5 gives -16383.5, which rounds away from zero to
    // -16384.
    EXPECT_EQ(32767, uv[0]);
    EXPECT_EQ(-16384, uv[1]);
}

//------------------------------------------------------------------------------
TEST(MeshBuilderTest, MisuseAborts) {
    // EXPECT_DEATH runs the block in a child process and searches its stderr for the pattern, so
    // each block builds its own state and nothing it does reaches the parent. Here the second
    // Begin must abort because the first has not been ended by Build.
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.Begin();
            mb.Begin();
        },
        "!this->inBegin");
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.NumVertices = 0;
            mb.Begin();
        },
        "this->NumVertices > 0");
    // The pattern is a regular expression, so the parentheses of the asserted condition are
    // escaped.
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.Layout.Clear();
            mb.Begin();
        },
        "!this->Layout.Empty\\(\\)");
    // Build without a preceding Begin has no block to hand over.
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.Build();
        },
        "this->inBegin");
    // the convenience writers refuse attributes the layout lacks and vertices beyond the count
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.Begin();
            mb.Vertex(0, VertexAttr::Normal, 1, 2, 3);
        },
        "comp >= 0");
    // Index 4 is the first one past the valid range 0 to 3. The attribute exists in the layout, so
    // it is the vertex index that gets refused.
    EXPECT_DEATH(
        {
            reportToStderr();
            MeshBuilder mb = quadBuilder();
            mb.Begin();
            mb.Vertex(4, VertexAttr::TexCoord0, 1, 2);
        },
        "vertexIndex");
}
