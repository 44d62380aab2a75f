//------------------------------------------------------------------------------
//  glFactory.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glFactory.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glTypes.h"
#include "Gfx/private/renderer.h"
#include "Core/Assertion.h"
#include "Core/Log.h"

namespace Oryol {
namespace _priv {

namespace {
// Turns the setup records held in pool resources into GL objects and deletes them again. Each
// create method reads the Setup already stored in the resource, fills in the GL names and
// attributes, and answers Valid or Failed. Buffer and texture creation clears old GL errors first
// and checks for new ones afterwards, releasing partial work on failure but keeping the Setup.
// Pipelines and render passes build on other resources: they look up shaders and textures through
// the shared pools, so those must be created first. Since GL bindings are changed directly here,
// the renderer is told to invalidate its matching state.
const char*
nameOf(const Locator& loc) {
    return loc.Location().AsCStr();
}

/// forget errors raised before a creation, so that only the creation's own count
void
clearGLErrors() {
    // glGetError() hands out one recorded error per call, so it is called until none is left. The
    // limit of 16 ends the loop even if GL keeps reporting an error, as it may without a usable
    // context.
    for (int i = 0; (i < 16) && (GL_NO_ERROR != glGetError()); i++) {}
}

/// the first error raised since clearGLErrors, GL_NO_ERROR when there was none
GLenum
takeGLError() {
    const GLenum err = glGetError();
    // Further errors are dropped, so they cannot be blamed on the next creation.
    clearGLErrors();
    return err;
}
} // anonymous namespace

//------------------------------------------------------------------------------
glFactory::~glFactory() {
    // discard() has to run before the factory is destroyed.
    o_assert_dbg(!this->valid);
}

//------------------------------------------------------------------------------
void
glFactory::setup(const gfxPointers& ptrs) {
    o_assert_dbg(!this->valid);
    // The pools and the renderer reached through these pointers are not owned; discard() only
    // forgets them. They must outlive the time between setup() and discard().
    this->pointers = ptrs;
    this->valid = true;
}

//------------------------------------------------------------------------------
void
glFactory::discard() {
    o_assert_dbg(this->valid);
    this->pointers = gfxPointers();
    this->valid = false;
}

//==============================================================================
//  meshes
//==============================================================================
ResourceState::Code
glFactory::createMesh(mesh& msh, const void* data, int size) {
    o_assert_dbg(this->valid);
    // The quad brings its own vertices and indices, so data and size are ignored on this path.
    if (msh.Setup.ShouldSetupFullScreenQuad()) {
        return this->createFullscreenQuad(msh);
    }
    return this->createMeshFromData(msh, data, size);
}

//------------------------------------------------------------------------------
bool
glFactory::createBuffers(mesh& msh, int bufIndex, uint32_t glTarget, Usage::Code usage, const void* data, int64_t numBytes) {
    renderer* r = this->pointers.renderer;
    auto& buf = msh.buffers[bufIndex];
    // Stream buffers get two GL buffers so that one can be written while the GPU may still read
    // the other. Other usages need one.
    buf.numSlots = (Usage::Stream == usage) ? 2 : 1;
    const GLenum glUsage = glTypes::asGLBufferUsage(usage);
    clearGLErrors();
    for (int slot = 0; slot < buf.numSlots; slot++) {
        // The binds below bypass the renderer, so its idea of the bound buffers is dropped before
        // and after. Otherwise it could skip a bind that is in fact needed.
        r->invalidateMeshState();
        GLuint glBuffer = 0;
        glGenBuffers(1, &glBuffer);
        glBindBuffer(glTarget, glBuffer);
        // With null data GL reserves numBytes of storage with undefined contents, which suits
        // meshes that are filled later.
        glBufferData(glTarget, GLsizeiptr(numBytes), data, glUsage);
        r->invalidateMeshState();
        // Stored even if the allocation failed, so that releaseMesh() can find and delete the
        // name.
        buf.glBuffers[slot] = glBuffer;
    }
    // One check after the loop covers both slots; an allocation that runs out of memory shows up
    // only here, as a GL error.
    const GLenum err = takeGLError();
    if (GL_NO_ERROR != err) {
        Log::Warn("glMeshFactory: GL error 0x%x while creating a buffer of %lld bytes for resource '%s'\n", unsigned(err),
                  static_cast<long long>(numBytes), nameOf(msh.Setup.Locator));
        return false;
    }
    return true;
}

//------------------------------------------------------------------------------
ResourceState::Code
glFactory::createFullscreenQuad(mesh& msh) {
    const MeshSetup& setup = msh.Setup;
    msh.vertexBufferAttrs.NumVertices = 4;
    msh.vertexBufferAttrs.Layout = setup.Layout;
    // The quad's buffers are immutable whatever usage the setup asks for.
    msh.vertexBufferAttrs.BufferUsage = Usage::Immutable;
    msh.indexBufferAttrs.NumIndices = 6;
    msh.indexBufferAttrs.Type = IndexType::Index16;
    msh.indexBufferAttrs.BufferUsage = Usage::Immutable;
    msh.numPrimGroups = 1;
    msh.primGroups[0] = PrimitiveGroup(0, 6);

    // Without FlipV the upper edge has v = 1 and the lower edge v = 0, matching GL's bottom-left
    // origin. With FlipV the two are swapped.
    const float top = setup.FlipV ? 0.0f : 1.0f;
    const float bottom = setup.FlipV ? 1.0f : 0.0f;
    // Each vertex is x, y, z, u, v in clip space: 5 floats or 20 bytes, 80 bytes in all. The
    // layout is taken from the setup and must describe exactly this arrangement.
    const float vertices[4][5] = {
        {-1.0f, +1.0f, 0.0f, 0.0f, top},
        {+1.0f, +1.0f, 0.0f, 1.0f, top},
        {+1.0f, -1.0f, 0.0f, 1.0f, bottom},
        {-1.0f, -1.0f, 0.0f, 0.0f, bottom},
    };
    // Two triangles, top left, bottom right, top right and top left, bottom left, bottom right.
    // Both run counter-clockwise, GL's default front face, so back-face culling does not remove
    // the quad.
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    // If the vertex buffer fails, the index buffer is not attempted. releaseMesh() copes with
    // either stage, since it deletes only names that are set.
    if (!this->createBuffers(msh, mesh::vb, GL_ARRAY_BUFFER, Usage::Immutable, vertices, sizeof(vertices)) ||
        !this->createBuffers(msh, mesh::ib, GL_ELEMENT_ARRAY_BUFFER, Usage::Immutable, indices, sizeof(indices))) {
        this->releaseMesh(msh);
        return ResourceState::Failed;
    }
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
ResourceState::Code
glFactory::createMeshFromData(mesh& msh, const void* data, int /*size*/) {
    const MeshSetup& setup = msh.Setup;
    // Attributes and primitive groups are copied out of the setup before any buffer exists; on
    // failure releaseMesh() clears them again.
    msh.vertexBufferAttrs.NumVertices = setup.NumVertices;
    msh.vertexBufferAttrs.Layout = setup.Layout;
    msh.vertexBufferAttrs.BufferUsage = setup.VertexUsage;
    msh.indexBufferAttrs.NumIndices = setup.NumIndices;
    msh.indexBufferAttrs.Type = setup.IndexType;
    msh.indexBufferAttrs.BufferUsage = setup.IndexUsage;
    msh.numPrimGroups = setup.NumPrimitiveGroups();
    for (int i = 0; i < msh.numPrimGroups; i++) {
        msh.primGroups[i] = setup.PrimitiveGroup(i);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (setup.NumVertices > 0) {
        // Multiplied in 64 bits because the product can exceed an int: 64 bytes times 40,000,000
        // vertices is 2,560,000,000, above 2,147,483,647.
        const int64_t numBytes = int64_t(setup.Layout.ByteSize()) * setup.NumVertices;
        // The offset is added only to a real pointer. Null must reach createBuffers() as null, or
        // GL would read from a bogus address instead of just reserving storage.
        const void* src = bytes ? bytes + setup.VertexDataOffset : nullptr;
        if (!this->createBuffers(msh, mesh::vb, GL_ARRAY_BUFFER, setup.VertexUsage, src, numBytes)) {
            this->releaseMesh(msh);
            return ResourceState::Failed;
        }
    }
    // A mesh without indices gets no index buffer. Otherwise the size follows from the index
    // width: 6 indices of 16 bits make 12 bytes.
    if (IndexType::None != setup.IndexType) {
        const int64_t numBytes = int64_t(IndexType::ByteSize(setup.IndexType)) * setup.NumIndices;
        const void* src = bytes ? bytes + setup.IndexDataOffset : nullptr;
        if (!this->createBuffers(msh, mesh::ib, GL_ELEMENT_ARRAY_BUFFER, setup.IndexUsage, src, numBytes)) {
            // Also deletes the vertex buffer made above, so a failed mesh leaves no GL object
            // behind.
            this->releaseMesh(msh);
            return ResourceState::Failed;
        }
    }
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
void
glFactory::releaseMesh(mesh& msh) {
    // Deleting a bound buffer unbinds it in GL, and GL may hand out the same name again. Stale
    // renderer state could then take a new buffer for the old one.
    this->pointers.renderer->invalidateMeshState();
    for (auto& buf : msh.buffers) {
        for (int slot = 0; slot < buf.numSlots; slot++) {
            if (buf.glBuffers[slot]) {
                glDeleteBuffers(1, &buf.glBuffers[slot]);
            }
        }
    }
    // Must be a copy, not a reference: clearGL() works on the mesh that holds the original.
    // Restoring it keeps the setup, with its locator, on a mesh whose creation failed.
    const MeshSetup setup = msh.Setup;
    msh.clearGL();
    msh.Setup = setup;
}

//------------------------------------------------------------------------------
void
glFactory::destroyMesh(mesh& msh) {
    o_assert_dbg(this->valid);
    this->releaseMesh(msh);
    // Unlike the failure path, real destruction also resets the setup, leaving the slot without
    // traces of the old resource.
    msh.Setup = MeshSetup();
}

//==============================================================================
//  textures
//==============================================================================
bool
glFactory::IsTextureFormatSupported(PixelFormat::Code fmt) {
    // The three compressed families each depend on a feature flag. A format outside them is passed
    // on without a check.
    if (PixelFormat::IsDXT(fmt)) {
        return glCaps::HasFeature(glCaps::TextureCompressionDXT);
    }
    if (PixelFormat::IsPVRTC(fmt)) {
        return glCaps::HasFeature(glCaps::TextureCompressionPVRTC);
    }
    if (PixelFormat::IsETC2(fmt)) {
        return glCaps::HasFeature(glCaps::TextureCompressionETC2);
    }
    return true;
}

//------------------------------------------------------------------------------
ResourceState::Code
glFactory::createTexture(texture& tex, const void* data, int /*size*/) {
    o_assert_dbg(this->valid);
    const TextureSetup& setup = tex.Setup;
    const char* name = nameOf(setup.Locator);
    // The checks from here to the mipmap count run before any GL object is made, so they can
    // return without releasing anything.
    if (!IsTextureFormatSupported(setup.ColorFormat)) {
        Log::Warn("glTextureFactory: unsupported texture format for resource '%s'\n", name);
        return ResourceState::Failed;
    }
    if ((TextureType::Texture3D == setup.Type) && !glCaps::HasFeature(glCaps::Texture3D)) {
        Log::Warn("glTextureFactory: 3D textures not supported\n");
        return ResourceState::Failed;
    }
    if ((TextureType::TextureArray == setup.Type) && !glCaps::HasFeature(glCaps::TextureArray)) {
        Log::Warn("glTextureFactory: array textures not supported\n");
        return ResourceState::Failed;
    }
    // GL would only raise an error for these; the resource must not look usable
    const int maxSize = glCaps::IntLimit((TextureType::TextureCube == setup.Type) ? glCaps::MaxCubeMapTextureSize
                                                                                  : glCaps::MaxTextureSize);
    // A maxSize of 0 means the limit is unknown, and then only the lower bounds apply. With a
    // limit of 4096, a width of 4096 passes and 4097 fails.
    if ((setup.Width < 1) || (setup.Height < 1) || (setup.Depth < 1) ||
        ((maxSize > 0) && ((setup.Width > maxSize) || (setup.Height > maxSize)))) {
        Log::Warn("glTextureFactory: texture size %dx%d outside 1..%d for resource '%s'\n", setup.Width, setup.Height, maxSize,
                  name);
        return ResourceState::Failed;
    }
    // The level also indexes the per-face offset and size tables of ImageData, so the count has to
    // be bounded before the upload loop.
    if ((setup.NumMipMaps < 1) || (setup.NumMipMaps > GfxConfig::MaxNumTextureMipMaps)) {
        Log::Warn("glTextureFactory: mipmap count %d outside 1..%d for resource '%s'\n", setup.NumMipMaps,
                  GfxConfig::MaxNumTextureMipMaps, name);
        return ResourceState::Failed;
    }

    renderer* r = this->pointers.renderer;
    // The error window opens here and closes at takeGLError() below, so it covers both the texture
    // uploads and the renderbuffers.
    clearGLErrors();
    // As with buffers, a streamed texture alternates between two GL textures.
    tex.numSlots = (Usage::Stream == setup.TextureUsage) ? 2 : 1;
    const GLenum internalFormat = glTypes::asGLTexImageInternalFormat(setup.ColorFormat);
    const GLenum target = glTypes::asGLTextureTarget(setup.Type);
    const bool gles2 = glCaps::IsFlavour(glCaps::GLES2);

    // The caller's GL textures are adopted as they are: no storage, filter or wrap setting is
    // touched. nativeHandles keeps releaseTexture() from deleting them, so they stay the caller's
    // to free.
    if (setup.ShouldSetupFromNativeTexture()) {
        tex.nativeHandles = true;
        tex.glTextures[0] = GLuint(setup.NativeHandle[0]);
        tex.glTextures[1] = GLuint(setup.NativeHandle[1]);
    } else {
        const GLenum transferFormat = glTypes::asGLTexImageFormat(setup.ColorFormat);
        const bool compressed = PixelFormat::IsCompressedFormat(setup.ColorFormat);
        // The compressed upload calls have no transfer type parameter, so the type is not looked
        // up for these formats.
        const GLenum transferType = compressed ? 0 : glTypes::asGLTexImageType(setup.ColorFormat);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (int slot = 0; slot < tex.numSlots; slot++) {
            // Selecting unit 0 and binding there changes state that the renderer tracks, so it
            // must not trust its earlier bindings.
            r->invalidateTextureState();
            glGenTextures(1, &tex.glTextures[slot]);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(target, tex.glTextures[slot]);

            GLenum minFilter = glTypes::asGLTexFilterMode(TextureFilterMode::Code(setup.Sampler.MinFilter));
            const GLenum magFilter = glTypes::asGLTexFilterMode(TextureFilterMode::Code(setup.Sampler.MagFilter));
            // A mipmapping filter on a texture without a full mip chain makes the texture
            // incomplete, and it samples as black. Capping the level at 0 and reducing the filter
            // both prevent this; GLES2 has no GL_TEXTURE_MAX_LEVEL and depends on the filter
            // alone. For example, GL_LINEAR_MIPMAP_LINEAR becomes GL_LINEAR.
            if (1 == setup.NumMipMaps) {
                if (!gles2) {
                    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
                }
                if ((GL_NEAREST_MIPMAP_NEAREST == minFilter) || (GL_NEAREST_MIPMAP_LINEAR == minFilter)) {
                    minFilter = GL_NEAREST;
                } else if ((GL_LINEAR_MIPMAP_NEAREST == minFilter) || (GL_LINEAR_MIPMAP_LINEAR == minFilter)) {
                    minFilter = GL_LINEAR;
                }
            }
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(magFilter));

            // Cube maps ignore the sampler's wrap modes. Clamping keeps filtering at a face border
            // from picking up texels of the opposite edge.
            if (TextureType::TextureCube == setup.Type) {
                glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            } else {
                glTexParameteri(target, GL_TEXTURE_WRAP_S,
                                GLint(glTypes::asGLTexWrapMode(TextureWrapMode::Code(setup.Sampler.WrapU))));
                glTexParameteri(target, GL_TEXTURE_WRAP_T,
                                GLint(glTypes::asGLTexWrapMode(TextureWrapMode::Code(setup.Sampler.WrapV))));
                // The third wrap coordinate matters for 3D textures only, and plain GLES2 does not
                // define the parameter.
                if ((TextureType::Texture3D == setup.Type) && !gles2) {
                    glTexParameteri(target, GL_TEXTURE_WRAP_R,
                                    GLint(glTypes::asGLTexWrapMode(TextureWrapMode::Code(setup.Sampler.WrapW))));
                }
            }

            const int numFaces = (TextureType::TextureCube == setup.Type) ? 6 : 1;
            for (int face = 0; face < numFaces; face++) {
                // Each cube face is uploaded through its own target, while parameters and binding
                // use the cube target itself.
                const GLenum faceTarget = (TextureType::TextureCube == setup.Type) ? glTypes::asGLCubeFaceTarget(face) : target;
                for (int m = 0; m < setup.NumMipMaps; m++) {
                    const void* src = nullptr;
                    int srcSize = 0;
                    // Levels without supplied data get a null source. With 4 levels requested and
                    // 2 supplied, levels 0 and 1 are filled, and for uncompressed formats levels 2
                    // and 3 are merely reserved.
                    if (bytes && (m < setup.ImageData.NumMipMaps)) {
                        src = bytes + setup.ImageData.Offsets[face][m];
                        srcSize = setup.ImageData.Sizes[face][m];
                    }
                    // Each level halves the size but never goes below 1. For 256x64, level 6 is
                    // 4x1, and level 7 is 2x1 because 64 >> 7 would be 0.
                    const int w = (setup.Width >> m) > 0 ? (setup.Width >> m) : 1;
                    const int h = (setup.Height >> m) > 0 ? (setup.Height >> m) : 1;
                    switch (setup.Type) {
                        case TextureType::Texture2D:
                        case TextureType::TextureCube:
                            if (compressed) {
                                glCompressedTexImage2D(faceTarget, m, internalFormat, w, h, 0, srcSize, src);
                            } else {
                                glTexImage2D(faceTarget, m, GLint(internalFormat), w, h, 0, transferFormat, transferType, src);
                            }
                            break;
                        case TextureType::Texture3D:
                        case TextureType::TextureArray: {
                            const int d = (setup.Depth >> m) > 0 ? (setup.Depth >> m) : 1;
                            if (compressed) {
                                glCompressedTexImage3D(faceTarget, m, internalFormat, w, h, d, 0, srcSize, src);
                            } else {
                                glTexImage3D(faceTarget, m, GLint(internalFormat), w, h, d, 0, transferFormat, transferType, src);
                            }
                            break;
                        }
                        default:
                            // external and rectangle textures get no storage here
                            break;
                    }
                }
            }
        }
    }

    if (setup.IsRenderTarget) {
        bool msaa = false;
        // Without the feature a multisampled request falls back to a single-sampled target.
        // glMSAARenderbuffer is then not created here, which is how createRenderPass() tells the
        // two cases apart.
        if ((setup.SampleCount > 1) && glCaps::HasFeature(glCaps::MSAARenderTargets)) {
            msaa = true;
            // The multisampled renderbuffer exists beside the texture: the pass draws into it, and
            // the texture receives the resolved image.
            glGenRenderbuffers(1, &tex.glMSAARenderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, tex.glMSAARenderbuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, setup.SampleCount, internalFormat, setup.Width, setup.Height);
        }
        if (setup.HasDepth()) {
            const GLenum depthFormat = glTypes::asGLRenderbufferFormat(setup.DepthFormat);
            glGenRenderbuffers(1, &tex.glDepthRenderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, tex.glDepthRenderbuffer);
            // Depth must use the same sample count as the colour buffer, or a framebuffer
            // combining them is incomplete.
            if (msaa) {
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, setup.SampleCount, depthFormat, setup.Width, setup.Height);
            } else {
                glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, setup.Width, setup.Height);
            }
        }
    }

    const GLenum err = takeGLError();
    if (GL_NO_ERROR != err) {
        Log::Warn("glTextureFactory: GL error 0x%x while creating resource '%s'\n", unsigned(err), name);
        // Deletes the textures and renderbuffers made so far but leaves adopted native textures
        // alone.
        this->releaseTexture(tex);
        return ResourceState::Failed;
    }

    // Filled only after the error check, so a failed texture does not carry the attributes of a
    // working one. attachTexture() and createRenderPass() read Type and DepthFormat from here.
    auto& attrs = tex.textureAttrs;
    attrs.Locator = setup.Locator;
    attrs.Type = setup.Type;
    attrs.ColorFormat = setup.ColorFormat;
    attrs.DepthFormat = setup.DepthFormat;
    attrs.SampleCount = setup.SampleCount;
    attrs.TextureUsage = setup.TextureUsage;
    attrs.Width = setup.Width;
    attrs.Height = setup.Height;
    attrs.Depth = setup.Depth;
    attrs.NumMipMaps = setup.NumMipMaps;
    attrs.IsRenderTarget = setup.IsRenderTarget;
    attrs.HasDepthBuffer = setup.HasDepth();
    tex.glTarget = target;
    r->invalidateTextureState();
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
void
glFactory::releaseTexture(texture& tex) {
    // The textures may still be bound somewhere, and GL can reuse their names after deletion.
    this->pointers.renderer->invalidateTextureState();
    if (!tex.nativeHandles) {
        for (GLuint& name : tex.glTextures) {
            if (name) {
                glDeleteTextures(1, &name);
            }
        }
    }
    // The renderbuffers are created by this factory even for a native texture, so they are deleted
    // regardless of nativeHandles.
    if (tex.glMSAARenderbuffer) {
        glDeleteRenderbuffers(1, &tex.glMSAARenderbuffer);
    }
    if (tex.glDepthRenderbuffer) {
        glDeleteRenderbuffers(1, &tex.glDepthRenderbuffer);
    }
    // Copied and put back around clearGL() for the same reason as in releaseMesh().
    const TextureSetup setup = tex.Setup;
    tex.clearGL();
    tex.Setup = setup;
}

//------------------------------------------------------------------------------
void
glFactory::destroyTexture(texture& tex) {
    o_assert_dbg(this->valid);
    this->releaseTexture(tex);
    // Only destruction drops the setup; a failed creation keeps it.
    tex.Setup = TextureSetup();
}

//==============================================================================
//  shaders
//==============================================================================
namespace {
// Answers the GL shader name, or 0 if compilation failed, in which case the shader object is
// already deleted. The source length is passed explicitly, so GL does not search for a terminating
// zero.
GLuint
compileShader(ShaderStage::Code stage, const char* src, int len) {
    const GLuint glShader = glCreateShader(glTypes::asGLShaderType(stage));
    const GLint glLen = len;
    glShaderSource(glShader, 1, &src, &glLen);
    glCompileShader(glShader);
    GLint status = 0;
    glGetShaderiv(glShader, GL_COMPILE_STATUS, &status);
    if (!status) {
        glDeleteShader(glShader);
        return 0;
    }
    return glShader;
}
} // anonymous namespace

//------------------------------------------------------------------------------
ResourceState::Code
glFactory::createShader(shader& shd) {
    o_assert_dbg(this->valid);
    renderer* r = this->pointers.renderer;
    const ShaderSetup& setup = shd.Setup;
    r->invalidateShaderState();

    const String& vsSource = setup.VertexShaderSource(ShaderLang::GLSL330);
    const String& fsSource = setup.FragmentShaderSource(ShaderLang::GLSL330);
    const GLuint vs = compileShader(ShaderStage::VS, vsSource.AsCStr(), vsSource.Length());
    const GLuint fs = compileShader(ShaderStage::FS, fsSource.AsCStr(), fsSource.Length());

    const GLuint prog = glCreateProgram();
    GLint linked = 0;
    // a program missing a stage would still link, so a failed stage fails the link
    if (vs && fs) {
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        // Locations have to be bound before linking to take effect. Using the attribute code as
        // the location fixes one numbering for all programs, and createPipeline() fills its
        // attribute records by the same index.
        for (int attr = 0; attr < VertexAttr::NumVertexAttrs; attr++) {
            if (setup.InputLayout().Contains(VertexAttr::Code(attr))) {
                glBindAttribLocation(prog, GLuint(attr), VertexAttr::ToString(VertexAttr::Code(attr)));
            }
        }
        glLinkProgram(prog);
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    }
    // After attaching, deletion only marks a shader, and GL frees it together with the program. If
    // the other stage failed, this frees the one that did compile.
    if (vs) {
        glDeleteShader(vs);
    }
    if (fs) {
        glDeleteShader(fs);
    }
    // Covers a failed stage as well as a failed link, because linked stays 0 when linking is
    // skipped. The program object exists in both cases and must be deleted.
    if (!linked) {
        Log::Warn("Failed to link program '%s'\n", nameOf(setup.Locator));
        glDeleteProgram(prog);
        return ResourceState::Failed;
    }

    shd.glProgram = prog;
    // glUniform1i() below writes to the current program, so the new one has to be in use first.
    r->useProgram(prog);

    for (int i = 0; i < setup.NumUniformBlocks(); i++) {
        const StringAtom& name = setup.UniformBlockName(i);
        const ShaderStage::Code stage = setup.UniformBlockBindStage(i);
        const int slot = setup.UniformBlockBindSlot(i);
        const GLint loc = glGetUniformLocation(prog, name.AsCStr());
        // A location of -1 also occurs for a uniform that the GLSL compiler removed as unused. It
        // is therefore a warning, and the shader remains usable.
        if (-1 == loc) {
            Log::Warn("Uniform '%s' not found on shader, will be ignored!\n", name.AsCStr());
            continue;
        }
        // Stage and slot index uniformBlockMappings directly, so they are checked before the
        // write; slots 0 to 3 are accepted.
        if ((stage < 0) || (stage >= ShaderStage::NumShaderStages) || (slot < 0) || (slot >= 4)) {
            Log::Warn("Uniform '%s' has no valid bind stage and slot, will be ignored!\n", name.AsCStr());
            continue;
        }
        shd.uniformBlockMappings[stage][slot] = loc;
    }

    // Texture units are numbered across both stages and handed out only to samplers that are found
    // and validly bound. With three textures whose second is missing, the first gets unit 0 and
    // the third unit 1.
    int unit = 0;
    for (int i = 0; i < setup.NumTextures(); i++) {
        const StringAtom& name = setup.TexName(i);
        const GLint loc = glGetUniformLocation(prog, name.AsCStr());
        if (-1 == loc) {
            Log::Warn("Sampler uniform '%s' not found on shader, will be ignored!\n", name.AsCStr());
            continue;
        }
        // A negative index marks a stage and slot outside the mapping table and must not be used
        // for the write below.
        const int mapIndex = glShader::textureMappingIndex(setup.TexBindStage(i), setup.TexBindSlot(i));
        if (mapIndex < 0) {
            Log::Warn("Sampler uniform '%s' has no valid bind stage and slot, will be ignored!\n", name.AsCStr());
            continue;
        }
        // The table leads from a bind slot to its unit, while the uniform tells the program to
        // sample from that unit. Both must hold the same number.
        shd.textureMappings[mapIndex] = unit;
        glUniform1i(loc, unit);
        unit++;
    }

    // The new program was made current only to set its samplers, so the next draw has to select
    // its program afresh.
    r->invalidateShaderState();
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
void
glFactory::destroyShader(shader& shd) {
    o_assert_dbg(this->valid);
    // Done before the deletion, so the renderer does not go on treating the deleted program as
    // current.
    this->pointers.renderer->invalidateShaderState();
    if (shd.glProgram) {
        glDeleteProgram(shd.glProgram);
    }
    shd.clearGL();
}

//==============================================================================
//  pipelines
//==============================================================================
ResourceState::Code
glFactory::createPipeline(pipeline& pip) {
    o_assert_dbg(this->valid);
    const PipelineSetup& setup = pip.Setup;
    // The pipeline keeps the raw pointer found here, so the shader has to stay alive as long as
    // the pipeline is used. A null answer means there is no usable shader under this id.
    shader* shd = this->pointers.shaderPool->Lookup(setup.Shader);
    if (nullptr == shd) {
        Log::Warn("glPipelineFactory: shader of pipeline '%s' is not valid\n", nameOf(setup.Locator));
        // The setup is saved around clearGL(), so a failed pipeline still has its setup and
        // locator.
        const PipelineSetup keep = pip.Setup;
        pip.clearGL();
        pip.Setup = keep;
        return ResourceState::Failed;
    }
    pip.shader = shd;
    // Each record starts from its default with only its own index set, so attributes that no
    // layout supplies do not keep values from an earlier use of the slot.
    for (int i = 0; i < VertexAttr::NumVertexAttrs; i++) {
        pip.glAttrs[i] = glVertexAttr();
        pip.glAttrs[i].index = uint8_t(i);
    }
    const VertexLayout& inputLayout = shd->Setup.InputLayout();
    // Layout l describes the mesh bound at input l. If two layouts contain the same attribute the
    // later one wins: with position in layouts 0 and 1, vbIndex ends up as 1.
    for (int l = 0; l < GfxConfig::MaxNumInputMeshes; l++) {
        const VertexLayout& layout = setup.Layouts[l];
        for (int c = 0; c < layout.NumComponents(); c++) {
            const VertexLayout::Component& comp = layout.ComponentAt(c);
            const VertexAttr::Code attr = comp.GetAttr();
            // Components the shader does not read are left out, so a mesh may carry more
            // attributes than the shader needs.
            if ((attr < 0) || (attr >= VertexAttr::NumVertexAttrs) || !inputLayout.Contains(attr)) {
                continue;
            }
            glVertexAttr& rec = pip.glAttrs[attr];
            rec.enabled = 1;
            rec.vbIndex = uint8_t(l);
            // A divisor of 0 advances the attribute per vertex. A per-instance layout uses its
            // step rate: 1 moves on with each instance, 2 with every second one.
            rec.divisor = (VertexStepFunction::PerInstance == layout.StepFunction) ? layout.StepRate : 0;
            // Components are interleaved, so they share the stride and differ in offset. A layout
            // of three position floats and two texture floats has stride 20, with offsets 0 and
            // 12.
            rec.stride = uint8_t(layout.ByteSize());
            rec.offset = layout.ComponentByteOffset(c);
            // The table is indexed by the format code, so its rows must stay in the order of the
            // vertex format enum.
            const glTypes::VertexFormatInfo& info = glTypes::vertexFormatTable[comp.GetFormat()];
            rec.size = uint8_t(info.size);
            rec.type = info.type;
            rec.normalized = info.normalized;
        }
    }
    pip.glPrimType = glTypes::asGLPrimitiveType(setup.PrimType);
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
void
glFactory::destroyPipeline(pipeline& pip) {
    o_assert_dbg(this->valid);
    // The renderer's mesh state may derive from this pipeline's attribute records, so it is
    // dropped before they are cleared.
    this->pointers.renderer->invalidateMeshState();
    pip.clearGL();
}

//==============================================================================
//  render passes
//==============================================================================
void
glFactory::checkFramebuffer() {
    // Examines the framebuffer bound at this moment, so createRenderPass() calls it after
    // attaching and before it binds another one.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (GL_FRAMEBUFFER_COMPLETE == status) {
        return;
    }
    const char* reason;
    switch (status) {
        case GL_FRAMEBUFFER_UNDEFINED:
            reason = "GL_FRAMEBUFFER_UNDEFINED";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            reason = "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            reason = "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
            break;
        case GL_FRAMEBUFFER_UNSUPPORTED:
            reason = "GL_FRAMEBUFFER_UNSUPPORTED";
            break;
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
            reason = "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
            break;
        default:
            reason = "unknown";
            break;
    }
    Log::Warn("glRenderPassFactory: framebuffer completeness check failed with '%s'\n", reason);
}

//------------------------------------------------------------------------------
void
glFactory::attachTexture(const texture& tex, int attachment, int mipLevel, int slice) {
    // GL numbers the colour attachments consecutively, so attachment 2 is GL_COLOR_ATTACHMENT0 +
    // 2.
    const GLenum glAttachment = GL_COLOR_ATTACHMENT0 + attachment;
    // Only slot 0 is attached, also for a texture that has two slots.
    const GLuint glTex = tex.glTextures[0];
    switch (tex.textureAttrs.Type) {
        case TextureType::Texture2D:
            glFramebufferTexture2D(GL_FRAMEBUFFER, glAttachment, GL_TEXTURE_2D, glTex, mipLevel);
            break;
        case TextureType::TextureCube:
            // For a cube map the slice selects the face, 0 to 5.
            glFramebufferTexture2D(GL_FRAMEBUFFER, glAttachment, glTypes::asGLCubeFaceTarget(slice), glTex, mipLevel);
            break;
        case TextureType::TextureRectangle:
            glFramebufferTexture2D(GL_FRAMEBUFFER, glAttachment, GL_TEXTURE_RECTANGLE, glTex, mipLevel);
            break;
        default:
            // 3D and array textures are attached one layer at a time; here the slice is the depth
            // layer or the array index.
            glFramebufferTextureLayer(GL_FRAMEBUFFER, glAttachment, glTex, mipLevel, slice);
            break;
    }
}

//------------------------------------------------------------------------------
ResourceState::Code
glFactory::createRenderPass(renderPass& rp) {
    o_assert_dbg(this->valid);
    const PassSetup& setup = rp.Setup;
    texturePool* texPool = this->pointers.texturePool;

    // every attachment that is named must be a live texture, and attachment 0 must be named
    bool complete = setup.ColorAttachments[0].Texture.IsValid();
    // The loop runs to the end even after a failure, so each entry of colorTextures is written,
    // with null for unnamed attachments. Unnamed attachments between named ones are allowed.
    for (int i = 0; i < GfxConfig::MaxNumColorAttachments; i++) {
        const Id& texId = setup.ColorAttachments[i].Texture;
        rp.colorTextures[i] = texId.IsValid() ? texPool->Lookup(texId) : nullptr;
        if (texId.IsValid() && (nullptr == rp.colorTextures[i])) {
            complete = false;
        }
    }
    // Depth is optional: an unset id is fine, but an id that does not lead to a live texture fails
    // the pass.
    if (setup.DepthStencilTexture.IsValid()) {
        rp.depthStencilTexture = texPool->Lookup(setup.DepthStencilTexture);
        if (nullptr == rp.depthStencilTexture) {
            complete = false;
        }
    }
    if (!complete) {
        Log::Warn(
            "glRenderPassFactory: pass '%s' needs a valid texture in colour attachment 0 and in every attachment it names\n",
            nameOf(setup.Locator));
        // Saved and restored around clearGL(), which also drops the texture pointers gathered
        // above. No framebuffer exists yet, so nothing else needs releasing.
        const PassSetup keep = rp.Setup;
        rp.clearGL();
        rp.Setup = keep;
        return ResourceState::Failed;
    }

    // Attachment 0 decides for the whole pass, so its colour textures should agree: either all
    // have a multisampled renderbuffer or none has.
    const bool msaa = 0 != rp.colorTextures[0]->glMSAARenderbuffer;
    // A pass can be created while another framebuffer is bound, so the binding is remembered and
    // restored at the end.
    GLint prevFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFramebuffer);
    glGenFramebuffers(1, &rp.glFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, rp.glFramebuffer);

    for (int i = 0; i < GfxConfig::MaxNumColorAttachments; i++) {
        const texture* tex = rp.colorTextures[i];
        if (nullptr == tex) {
            continue;
        }
        if (msaa) {
            // With multisampling the pass draws into the renderbuffers; mip level and slice matter
            // only for the resolve framebuffers below.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, tex->glMSAARenderbuffer);
        } else {
            this->attachTexture(*tex, i, setup.ColorAttachments[i].MipLevel, setup.ColorAttachments[i].Slice);
        }
    }
    if (rp.depthStencilTexture) {
        const texture* ds = rp.depthStencilTexture;
        // Depth is taken from the texture's depth renderbuffer, so the named texture must have
        // been created as a render target with a depth format.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, ds->glDepthRenderbuffer);
        // A combined format keeps depth and stencil in one renderbuffer, which is therefore
        // attached a second time as stencil.
        if (PixelFormat::IsDepthStencilFormat(ds->textureAttrs.DepthFormat)) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ds->glDepthRenderbuffer);
        }
    }
    this->checkFramebuffer();

    // Each colour texture gets a framebuffer of its own, because resolving copies one colour
    // attachment at a time. The texture sits at attachment 0 there whatever its index in the pass:
    // texture 2 is attachment 2 of the main framebuffer and attachment 0 of resolve framebuffer 2.
    if (msaa) {
        for (int i = 0; i < GfxConfig::MaxNumColorAttachments; i++) {
            const texture* tex = rp.colorTextures[i];
            if (nullptr == tex) {
                continue;
            }
            glGenFramebuffers(1, &rp.glMSAAResolveFramebuffers[i]);
            glBindFramebuffer(GL_FRAMEBUFFER, rp.glMSAAResolveFramebuffers[i]);
            this->attachTexture(*tex, 0, setup.ColorAttachments[i].MipLevel, setup.ColorAttachments[i].Slice);
            this->checkFramebuffer();
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFramebuffer));
    this->pointers.renderer->invalidateTextureState();
    return ResourceState::Valid;
}

//------------------------------------------------------------------------------
void
glFactory::destroyRenderPass(renderPass& rp) {
    o_assert_dbg(this->valid);
    // Only the framebuffers belong to the pass. The attached textures live in the texture pool and
    // are left untouched.
    if (rp.glFramebuffer) {
        glDeleteFramebuffers(1, &rp.glFramebuffer);
    }
    for (GLuint& fb : rp.glMSAAResolveFramebuffers) {
        // Entries stay 0 for passes without multisampling and for unused attachments.
        if (fb) {
            glDeleteFramebuffers(1, &fb);
        }
    }
    rp.clearGL();
}

} // namespace _priv
} // namespace Oryol
