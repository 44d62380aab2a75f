//------------------------------------------------------------------------------
//  Scene-graph matrix queries and mesh building.
//------------------------------------------------------------------------------
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Assets/Gfx/MeshBuilder.h"
#include "Assets/Gfx/VertexWriter.h"
#include "Engine/Base/Object3D.h"

using namespace Oryol;

namespace {
const glm::vec3 Up(0.0f, 1.0f, 0.0f);

/// a chain root -> ... -> leaf of the given depth; returns the nodes
std::vector<std::shared_ptr<Object3D>> chain(int depth) {
    // The root is made outside the loop, so a depth of 1 gives a single node without children.
    // Every other node sits one unit above its parent and is turned by 0.1 radians, which gives
    // each link a transform of its own.
    std::vector<std::shared_ptr<Object3D>> nodes;
    nodes.push_back(std::make_shared<Object3D>("n0", Up));
    for (int i = 1; i < depth; i++) {
        nodes.push_back(std::make_shared<Object3D>("n" + std::to_string(i), Up));
        nodes[i - 1]->AddChild(nodes[i]);
        nodes[i]->SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
        nodes[i]->RotateY(0.1f);
    }
    return nodes;
}
}  // namespace

// nothing changed: the query only walks the flags up the chain
static void BM_WorldMatrixClean(benchmark::State& state) {
    // The nodes are fresh here, so matrices still to be computed are built by the first query. The
    // later iterations see an unchanged chain.
    auto nodes = chain(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nodes.back()->GetWorldMatrix());
    }
}
BENCHMARK(BM_WorldMatrixClean)->Arg(1)->Arg(8)->Arg(32);

// the root moved every time: every world matrix below it is rebuilt, no local one
static void BM_WorldMatrixRootMoved(benchmark::State& state) {
    auto nodes = chain(int(state.range(0)));
    float x = 0.0f;
    for (auto _ : state) {
        // x grows with each iteration, so the root gets a new position and not the one it already
        // has.
        nodes.front()->SetPosition(glm::vec3(x, 0.0f, 0.0f));
        x += 0.001f;
        benchmark::DoNotOptimize(nodes.back()->GetWorldMatrix());
    }
}
BENCHMARK(BM_WorldMatrixRootMoved)->Arg(1)->Arg(8)->Arg(32);

// a UV sphere as the render objects build it: position Float3, texcoord Float2, 16-bit indices
static void BM_BuildSphere(benchmark::State& state) {
    const int rings = int(state.range(0));
    // Longitude spans twice the angle of latitude, so both directions get the same angular step.
    // With 32 rings there are 64 segments, 33 * 65 = 2145 vertices and 32 * 64 * 6 = 12288
    // indices. With 128 rings the 33153 vertices still fit 16-bit indices.
    const int segments = 2 * rings;
    MeshBuilder mb;
    mb.NumVertices = (rings + 1) * (segments + 1);
    mb.NumIndices = rings * segments * 6;
    mb.Layout = {{VertexAttr::Position, VertexFormat::Float3}, {VertexAttr::TexCoord0, VertexFormat::Float2}};
    mb.PrimitiveGroups.Add(PrimitiveGroup(0, mb.NumIndices));
    for (auto _ : state) {
        mb.Begin();
        for (int r = 0; r <= rings; r++) {
            const float theta = 3.14159265f * r / rings;
            // The last column repeats the positions of the first, up to rounding, because the seam
            // needs both u = 0 and u = 1.
            for (int s = 0; s <= segments; s++) {
                const float phi = 6.2831853f * s / segments;
                const int v = r * (segments + 1) + s;
                mb.Vertex(v, VertexAttr::Position, std::sin(theta) * std::sin(phi), std::cos(theta),
                          std::sin(theta) * std::cos(phi));
                mb.Vertex(v, VertexAttr::TexCoord0, float(s) / segments, float(r) / rings);
            }
        }
        int i = 0;
        for (int r = 0; r < rings; r++) {
            for (int s = 0; s < segments; s++) {
                // v0 is a corner of the quad and v1 the vertex below it in the next ring. With 64
                // segments the first quad has v0 = 0 and v1 = 65, which gives the triangles 0, 65,
                // 1 and 1, 65, 66.
                const int v0 = r * (segments + 1) + s;
                const int v1 = v0 + segments + 1;
                for (int v : {v0, v1, v0 + 1, v0 + 1, v1, v1 + 1}) {
                    // i counts on through all quads and ends at exactly NumIndices.
                    mb.Index(i++, v);
                }
            }
        }
        benchmark::DoNotOptimize(mb.Build());
    }
    state.SetItemsProcessed(state.iterations() * mb.NumVertices);
}
BENCHMARK(BM_BuildSphere)->Arg(32)->Arg(128);

// packing four normalised values per vertex
static void BM_WriteByte4N(benchmark::State& state) {
    std::vector<uint8_t> block(4 * 4096);
    for (auto _ : state) {
        uint8_t* p = block.data();
        for (int i = 0; i < 4096; i++) {
            // The values stay inside the normalised range: i = 0 gives -1, 128 gives 0 and 255
            // gives 0.9921875, then the pattern repeats.
            const float f = (i & 255) / 128.0f - 1.0f;
            // Write4 returns the position for the next vertex. At four bytes each, 4096 vertices
            // fill the block exactly.
            p = VertexWriter::Write4(p, VertexFormat::Byte4N, f, -f, 0.5f * f, 1.0f);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_WriteByte4N);

BENCHMARK_MAIN();
