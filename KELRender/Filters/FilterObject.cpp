/*
 * Holds what filters share: a quad mesh, a shader pipeline and the draw state that joins them,
 * along with the loading of asset images. Binding to a context comes first, because it runs the
 * virtual Setup() and gathers what that creates under a resource label, which a rebind or the
 * destructor destroys as a whole. Render() then opens a pass, lets Draw() apply state and
 * uniforms, and closes it. The asset root is shared by the whole process and read at each load, so
 * changing it affects later loads only.
 */
#include "Filters/FilterObject.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits.h>

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"
#include "Media/TextureUtils/TextureUtils.h"
#include "Source/ImageAsset.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr const char* kDefaultAssetRoot = "./FilterAssets/";

// The screen-filling quad every filter draws: 4 vertices (x, y, z, u, v), then 6 16-bit indices.
struct QuadBlock {
    float vertices[4][5];
    uint16_t indices[6];
};
// Four vertices of five floats take 80 bytes and six indices 12 more. Vertices and indices are
// uploaded as one block, so padding would shift the index data.
static_assert(sizeof(QuadBlock) == 92, "quad block layout");
static_assert(offsetof(QuadBlock, indices) == 80, "index data offset");

// The top edge (y = 1) has v = 1 and the bottom edge v = 0. The two triangles share the diagonal
// from vertex 0 to vertex 2.
const QuadBlock kQuad = {
    {{-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
     {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
     {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
     {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f}},
    {0, 1, 2, 0, 2, 3},
};

Oryol::TextureSetup ImageHint() {
    Oryol::TextureSetup hint =
        Oryol::TextureSetup::FromPixelData2D(1, 1, 1, Oryol::PixelFormat::RGBA8, Oryol::TextureSetup());
    hint.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
    hint.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
    hint.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
    return hint;
}

Oryol::Id CreatePlaceholder(Oryol::AppContext* context) {
    Oryol::TextureSetup setup = ImageHint();
    const uint8_t texel[4] = {0, 0, 0, 0};
    setup.ImageData.Sizes[0][0] = int(sizeof(texel));
    return context->GetGfx()->CreateTexture(setup, texel, int(sizeof(texel)));
}

std::string& AssetRoot() {
    // A function-local static exists from its first use, so the root can be set during static
    // initialisation elsewhere.
    static std::string root = kDefaultAssetRoot;
    return root;
}

std::string CurrentFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof(folder)) != nullptr ? std::string(folder) : std::string();
}

// Taken while the program starts, before it may change its working directory: the program's
// start-up name is relative to this folder.
const std::string kStartFolder = CurrentFolder();

// The filter assets are installed beside the program: a relative root is taken from the
// installation folder (VELMORA_INSTALL_LOCATION, else the running binary's folder), not from
// whatever the working directory happens to be.
std::string ResolveAgainstInstallation(const std::string& root) {
    if (!root.empty() && root[0] == '/') return root;
    std::string base;
    const char* configured = std::getenv("VELMORA_INSTALL_LOCATION");
    if (configured != nullptr && configured[0] != '\0') {
        base = configured;
    } else {
        base = FilterObject::ProgramFolder(true);
        // With no folder to build on, the root stays relative and is looked up from the working
        // directory.
        if (base.empty()) return root;
    }
    if (base.back() != '/') base += '/';
    return base + root;
}

}  // namespace

std::string FilterObject::ProgramFolder(bool readProc) {
    std::string file;
    char exe[PATH_MAX];
    const ssize_t n = readProc ? readlink("/proc/self/exe", exe, sizeof(exe) - 1) : -1;
    // readlink() adds no terminating zero, so the string is built from the returned length.
    if (n > 0) {
        file.assign(exe, size_t(n));
    } else {
        // Without /proc: the name the program was started by, which the kernel keeps for it.
        const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        if (name == nullptr || name[0] == '\0') return {};
        file = name;
        if (file[0] != '/') {
            if (kStartFolder.empty()) return {};
            file = kStartFolder + "/" + file;
        }
        // Following symbolic links gives the folder of the real binary and not of a link to it. If
        // that fails, the unresolved path is used. The buffer comes from malloc and must be freed
        // here.
        if (char* resolved = realpath(file.c_str(), nullptr)) {
            file = resolved;
            std::free(resolved);
        }
    }
    const size_t slash = file.find_last_of('/');
    // "/opt/app/prog" gives "/opt/app"; for "/prog" the slash itself is kept, so the result is "/"
    // and not empty.
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}

FilterObject::~FilterObject() {
    if (resourceLabel_.IsValid() && appContext_ != nullptr) appContext_->GetGfx()->DestroyResources(resourceLabel_);
}

Oryol::Gfx* FilterObject::gfx() const {
    o_assert(appContext_);
    return appContext_->GetGfx();
}

void FilterObject::SetAppContext(Oryol::AppContext* context) {
    if (ready_ && context == appContext_) return;
    // Old resources must go before appContext_ changes, because gfx() reads it and they belong to
    // the former context.
    if (resourceLabel_.IsValid()) {
        gfx()->DestroyResources(resourceLabel_);
        resourceLabel_ = Oryol::ResourceLabel();
    }
    appContext_ = context;
    Oryol::Gfx* g = gfx();
    // Resources created during Setup(), overrides included, take this label unless they are made
    // under one of their own.
    g->PushResourceLabel();
    Setup();
    resourceLabel_ = g->PopResourceLabel();
    ready_ = true;
}

void FilterObject::Setup() {
    Oryol::MeshSetup mesh = Oryol::MeshSetup::FromData(Oryol::Usage::Immutable, Oryol::Usage::Immutable);
    mesh.NumVertices = 4;
    mesh.NumIndices = 6;
    mesh.IndexType = Oryol::IndexType::Index16;
    mesh.Layout.Add(Oryol::VertexAttr::Position, Oryol::VertexFormat::Float3)
        .Add(Oryol::VertexAttr::TexCoord0, Oryol::VertexFormat::Float2);
    mesh.AddPrimitiveGroup(Oryol::PrimitiveGroup(0, 6));
    mesh.VertexDataOffset = 0;
    // Both offsets count from the start of the same block, so the indices begin at byte 80.
    mesh.IndexDataOffset = int(offsetof(QuadBlock, indices));
    drawState_.Mesh[0] = gfx()->CreateMesh(mesh, &kQuad, int(sizeof(kQuad)));

    const Oryol::Id shader = gfx()->CreateShader(GetShaderSetup());
    Oryol::PipelineSetup ps = Oryol::PipelineSetup::FromLayoutAndShader(mesh.Layout, shader);
    ps.PrimType = Oryol::PrimitiveType::Triangles;
    ps.BlendState.DepthFormat = Oryol::PixelFormat::DEPTH;
    if (gfx()->QueryFeature(Oryol::GfxFeature::MSAARenderTargets)) ps.RasterizerState.SampleCount = 4;
    drawState_.Pipeline = gfx()->CreatePipeline(ps);
}

void FilterObject::Draw(const glm::vec4&) {
    // The draw state comes first because uniforms are applied to the pipeline it binds.
    gfx()->ApplyDrawState(drawState_);
    ApplyUniforms();
    gfx()->Draw(0, 1);
}

void FilterObject::Render(const glm::vec4& viewport, const std::vector<Oryol::Id>& outputPasses) {
    // Only the first pass is used; with none, or an invalid one, drawing goes to the default
    // framebuffer.
    if (!outputPasses.empty() && outputPasses[0].IsValid()) {
        gfx()->BeginPassById(outputPasses[0]);
    } else {
        gfx()->BeginPass();
    }
    Draw(viewport);
    gfx()->EndPass();
}

void FilterObject::SetInputTextures(const std::vector<Oryol::Id>& textures) {
    if (!textures.empty()) SetInputTexture(textures[0]);
}

Oryol::Id FilterObject::LoadAssetTexture(Oryol::AppContext* context, const std::string& name) {
    ImageAsset asset(ResolveAgainstInstallation(AssetRoot() + name));
    Oryol::TextureSetup made;
    return CreateTexture(context, ImageHint(), asset, made, KEEP);
}

Oryol::Id FilterObject::LoadAssetTextureOrPlaceholder(Oryol::AppContext* context, const std::string& name) {
    const Oryol::Id texture = LoadAssetTexture(context, name);
    if (texture.IsValid()) return texture;
    LLOG(WARNING) << "filter image " << ResolveAgainstInstallation(AssetRoot() + name)
                  << " is missing or unreadable, drawing with a placeholder";
    return CreatePlaceholder(context);
}

Oryol::Id FilterObject::CreateImageTexture(Oryol::AppContext* context, ImageAsset& image) {
    Oryol::TextureSetup made;
    const Oryol::Id texture = CreateTexture(context, ImageHint(), image, made, KEEP);
    if (texture.IsValid()) return texture;
    // Only the file's name: a URI may carry a user name and password.
    const std::string uri = image.GetUri();
    // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
    const std::string name = uri.empty() ? std::string("(from memory)") : uri.substr(uri.find_last_of('/') + 1);
    LLOG(WARNING) << "filter image " << name << " is missing or unreadable, drawing with a placeholder";
    return CreatePlaceholder(context);
}

void FilterObject::SetAssetRoot(const std::string& path) {
    // An empty path restores the default. The other branches ensure a trailing slash, because
    // loaders append the file name directly.
    if (path.empty()) {
        AssetRoot() = kDefaultAssetRoot;
    } else if (path.back() != '/') {
        AssetRoot() = path + "/";
    } else {
        AssetRoot() = path;
    }
}

const std::string& FilterObject::GetAssetRoot() { return AssetRoot(); }

}  // namespace kelrender
