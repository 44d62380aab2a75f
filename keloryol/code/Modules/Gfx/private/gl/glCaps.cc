//------------------------------------------------------------------------------
//  glCaps.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"
#include "Core/Assertion.h"
#include "Core/Log.h"
#include <cstring>
#include <mutex>
#include <string>

namespace Oryol {
namespace _priv {

// Records the GL flavour, its limits and its optional features for the whole process, then answers
// queries from that record. Setup() runs the private setup() under a once-flag, with a current GL
// context and loaded entry points as preconditions, because setup() asks GL directly. Feature
// flags come from the flavour and, on GLES, from the extension string. The rest builds on these
// flags: QueryFeature() translates them for the graphics module, and the instancing wrappers and
// debug switches return without touching GL when their flag is clear. Until setup has run, flags
// read as false and limits as 0.
bool glCaps::valid = false;
bool glCaps::debugOutputEnabled = false;
// Stays InvalidFlavour until setup(), so IsFlavour() answers false for GL_3_3, GLES2 and GLES3
// before that.
glCaps::Flavour glCaps::flavour = glCaps::InvalidFlavour;
// A limit that setup() does not query stays 0, so 0 means unknown, not a maximum of zero.
// glFactory::createTexture() relies on this and drops its upper size check when the limit is 0.
int glCaps::intLimits[glCaps::NumLimits] = {};
bool glCaps::features[glCaps::NumFeatures] = {};

namespace {
std::once_flag setupOnce;
} // anonymous namespace

//------------------------------------------------------------------------------
void
glCaps::Setup(Flavour flav) {
    // call_once also makes a concurrent caller wait until the first one has filled the tables. The
    // flavour of a later call is ignored: after Setup(GL_3_3), a Setup(GLES2) leaves flavour at
    // GL_3_3.
    std::call_once(setupOnce, setup, flav);
}

//------------------------------------------------------------------------------
void
glCaps::setup(Flavour flav) {
    for (auto& l : intLimits) {
        l = 0;
    }
    for (auto& f : features) {
        f = false;
    }
    debugOutputEnabled = false;
    valid = true;
    flavour = flav;

    // features
    if ((GLES2 == flav) || (GLES3 == flav)) {
        const char* extPtr = reinterpret_cast<const char*>(::glGetString(GL_EXTENSIONS));
        // glGetString() can answer null, and a std::string must not be built from a null pointer.
        const std::string ext = extPtr ? extPtr : "";
        // Plain substring search. The fragments start at the underscore after the vendor part, so
        // "_instanced_arrays" matches both GL_EXT_instanced_arrays and GL_ANGLE_instanced_arrays.
        auto has = [&ext](const char* fragment) { return std::string::npos != ext.find(fragment); };
        features[TextureCompressionDXT] = has("_texture_compression_s3tc") || has("_compressed_texture_s3tc") ||
                                          has("_texture_compression_dxt1");
        features[TextureCompressionPVRTC] = has("_texture_compression_pvrtc") || has("_compressed_texture_pvrtc");
        features[TextureCompressionATC] = has("_compressed_ATC_texture") || has("_compressed_texture_atc");
        features[TextureFloat] = has("_texture_float");
        features[InstancedArrays] = has("_instanced_arrays");
        features[DebugOutput] = has("_debug_output");
        if (GLES2 == flav) {
            features[TextureHalfFloat] = has("_texture_half_float");
        } else {
            features[TextureHalfFloat] = features[TextureFloat];
            // ETC2 is a mandatory part of GLES 3.0, so no extension has to be looked up.
            features[TextureCompressionETC2] = true;
        }
    } else {
        // Desktop GL is taken to support DXT without a check; a core profile does not answer
        // glGetString(GL_EXTENSIONS) anyway.
        features[TextureCompressionDXT] = true;
    }
    // These flags follow from the flavour alone and overwrite what the extension search found for
    // float textures and instancing. GLES2 keeps the search results for those two and stays false
    // for the others set here.
    if ((GL_3_3 == flav) || (GLES3 == flav)) {
        features[Texture3D] = true;
        features[TextureArray] = true;
        features[MSAARenderTargets] = true;
        features[ReservedFeature] = true;
        features[PackedVertexFormat_10_2] = true;
        features[MultipleRenderTarget] = true;
        features[TextureFloat] = true;
        features[InstancedArrays] = true;
    }

    // limits
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &intLimits[MaxTextureSize]);
    ::glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &intLimits[MaxCubeMapTextureSize]);
    // GL writes two integers for GL_MAX_VIEWPORT_DIMS. The local array takes both, so the code
    // does not depend on the width and height entries being neighbours in the Limit enum.
    GLint dims[2] = {0, 0};
    ::glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    intLimits[MaxViewPortWidth] = dims[0];
    intLimits[MaxViewPortHeight] = dims[1];
    ::glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &intLimits[MaxVertexAttribs]);
    ::glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &intLimits[MaxCombinedTextureImageUnits]);
    ::glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &intLimits[MaxVertexTextureImageUnits]);
    // GLES2 counts uniforms in vectors and does not define these component enums. Both limits
    // therefore stay 0 on that flavour.
    if (GLES2 != flav) {
        ::glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &intLimits[MaxVertexUniformComponents]);
        ::glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &intLimits[MaxFragmentUniformComponents]);
    }

    // report
    printString(GL_VERSION, "GL_VERSION", false);
    printString(GL_VENDOR, "GL_VENDOR", false);
    printString(GL_RENDERER, "GL_RENDERER", false);
    printString(GL_SHADING_LANGUAGE_VERSION, "GL_SHADING_LANGUAGE_VERSION", false);
    printInt(GL_MAX_TEXTURE_SIZE, "GL_MAX_TEXTURE_SIZE", 1);
    printInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, "GL_MAX_CUBE_MAP_TEXTURE_SIZE", 1);
    printInt(GL_MAX_VIEWPORT_DIMS, "GL_MAX_VIEWPORT_DIMS", 2);
    printInt(GL_MAX_VERTEX_ATTRIBS, "GL_MAX_VERTEX_ATTRIBS", 1);
    printInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", 1);
    printInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, "GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS", 1);
    if (GLES2 != flav) {
        printInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS, "GL_MAX_VERTEX_UNIFORM_COMPONENTS", 1);
        printInt(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, "GL_MAX_FRAGMENT_UNIFORM_COMPONENTS", 1);
    }
    // Asked only where the feature exists, because GLES2 does not define this enum and would raise
    // a GL error.
    if (features[MultipleRenderTarget]) {
        printInt(GL_MAX_COLOR_ATTACHMENTS, "GL_MAX_COLOR_ATTACHMENTS", 1);
    }
    if (features[Texture3D]) {
        printInt(GL_MAX_3D_TEXTURE_SIZE, "GL_MAX_3D_TEXTURE_SIZE", 1);
    }
    if ((GLES2 == flav) || (GLES3 == flav)) {
        printString(GL_EXTENSIONS, "GL_EXTENSIONS", true);
    }
}

//------------------------------------------------------------------------------
void
glCaps::printString(uint32_t glEnum, const char* name, bool replaceSpaceWithNewLine) {
    o_assert(name);
    const char* str = reinterpret_cast<const char*>(::glGetString(glEnum));
    if (str) {
        if (replaceSpaceWithNewLine) {
            // The leading space puts the first entry on its own line as well: "a b" becomes " a b"
            // and is printed as "\na\nb".
            std::string s(" ");
            s += str;
            for (char& c : s) {
                if (' ' == c) {
                    c = '\n';
                }
            }
            Log::Info("%s: %s\n", name, s.c_str());
        } else {
            Log::Info("%s: %s\n", name, str);
        }
    } else {
        Log::Warn("::glGetString() returned nullptr!\n");
    }
}

//------------------------------------------------------------------------------
void
glCaps::printInt(uint32_t glEnum, const char* name, int dim) {
    o_assert(name);
    o_assert((dim >= 0) && (dim < 4));
    // glGetIntegerv() writes as many values as the enum has, whatever dim says, so dim must match
    // the enum. Zeroed entries keep the output defined if GL rejects the enum and writes nothing.
    GLint value[4] = {0, 0, 0, 0};
    ::glGetIntegerv(glEnum, value);
    if (1 == dim) {
        Log::Info("%s: %d\n", name, value[0]);
    } else if (2 == dim) {
        Log::Info("%s: %d %d\n", name, value[0], value[1]);
    } else if (3 == dim) {
        Log::Info("%s: %d %d %d\n", name, value[0], value[1], value[2]);
    }
}

//------------------------------------------------------------------------------
void
glCaps::Discard() {
    // the state stays for the rest of the process
}

bool
glCaps::IsValid() {
    return valid;
}

bool
glCaps::IsFlavour(Flavour flav) {
    return flav == flavour;
}

// Reads the recorded value without a GL call, so no current context is needed. NumLimits is the
// array size and not a valid argument.
int
glCaps::IntLimit(Limit l) {
    o_assert_range(l, NumLimits);
    return intLimits[l];
}

bool
glCaps::HasFeature(Feature f) {
    o_assert_range(f, NumFeatures);
    return features[f];
}

//------------------------------------------------------------------------------
bool
glCaps::QueryFeature(GfxFeature::Code feat) {
    // GfxFeature and glCaps::Feature are separate enums matched by hand here. A code without a
    // case is reported as unsupported, so a new feature needs its own case.
    switch (feat) {
        case GfxFeature::TextureCompressionDXT:
            return features[TextureCompressionDXT];
        case GfxFeature::TextureCompressionPVRTC:
            return features[TextureCompressionPVRTC];
        case GfxFeature::TextureCompressionATC:
            return features[TextureCompressionATC];
        case GfxFeature::TextureCompressionETC2:
            return features[TextureCompressionETC2];
        case GfxFeature::TextureFloat:
            return features[TextureFloat];
        case GfxFeature::TextureHalfFloat:
            return features[TextureHalfFloat];
        case GfxFeature::Instancing:
            return features[InstancedArrays];
        // GL places the origin at the bottom left in each flavour, so both origin answers are
        // constants.
        case GfxFeature::OriginBottomLeft:
            return true;
        case GfxFeature::OriginTopLeft:
            return false;
        case GfxFeature::MSAARenderTargets:
            return features[MSAARenderTargets];
        case GfxFeature::PackedVertexFormat_10_2:
            return features[PackedVertexFormat_10_2];
        case GfxFeature::MultipleRenderTarget:
            return features[MultipleRenderTarget];
        case GfxFeature::Texture3D:
            return features[Texture3D];
        case GfxFeature::TextureArray:
            return features[TextureArray];
        // glFactory::createTexture() takes over existing GL texture names without consulting a
        // feature flag.
        case GfxFeature::NativeTexture:
            return true;
        default:
            return false;
    }
}

//------------------------------------------------------------------------------
namespace {
// Called by GL itself, so the GLAPIENTRY calling convention must stay. Types and severities
// without a case are logged as "<unknown>" instead of being dropped.
void GLAPIENTRY
debugOutputCallback(GLenum /*source*/, GLenum type, GLuint id, GLenum severity, GLsizei /*length*/, const GLchar* message,
                    const void* /*userParam*/) {
    const char* typeStr = "<unknown>";
    switch (type) {
        case GL_DEBUG_TYPE_ERROR_ARB:
            typeStr = "ERROR";
            break;
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB:
            typeStr = "DEPRECATED_BEHAVIOR";
            break;
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_ARB:
            typeStr = "UNDEFINED_BEHAVIOR";
            break;
        case GL_DEBUG_TYPE_PORTABILITY_ARB:
            typeStr = "PORTABILITY";
            break;
        case GL_DEBUG_TYPE_PERFORMANCE_ARB:
            typeStr = "PERFORMANCE";
            break;
        case GL_DEBUG_TYPE_OTHER_ARB:
            typeStr = "OTHER";
            break;
        default:
            break;
    }
    const char* sevStr = "<unknown>";
    switch (severity) {
        case GL_DEBUG_SEVERITY_HIGH_ARB:
            sevStr = "HIGH";
            break;
        case GL_DEBUG_SEVERITY_MEDIUM_ARB:
            sevStr = "MEDIUM";
            break;
        case GL_DEBUG_SEVERITY_LOW_ARB:
            sevStr = "LOW";
            break;
        default:
            break;
    }
    Log::Warn("##### OpenGL Debug Message:\ntype: %s, id: %d, severity: %s\nmsg: %s\n", typeStr, int(id), sevStr,
              message ? message : "");
}
} // anonymous namespace

// Each call sends the severity choice to GL, but the callback is installed only while
// debugOutputEnabled is false. Calling with 0 and then 2 therefore enables high and then also low
// messages, and registers the callback once.
void
glCaps::EnableDebugOutput(int severity) {
    if (!features[DebugOutput]) {
        return;
    }
    GLenum glSeverity = GL_DONT_CARE;
    switch (severity) {
        case 0:
            glSeverity = GL_DEBUG_SEVERITY_HIGH_ARB;
            break;
        case 1:
            glSeverity = GL_DEBUG_SEVERITY_MEDIUM_ARB;
            break;
        case 2:
            glSeverity = GL_DEBUG_SEVERITY_LOW_ARB;
            break;
        default:
            break;
    }
    // The ARB entry points are function pointers that can be null when the driver does not offer
    // them.
    if (glDebugMessageControlARB) {
        // A count of 0 with a null id list applies the setting to all message ids of the chosen
        // severity.
        glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, glSeverity, 0, nullptr, GL_TRUE);
    }
    // Synchronous mode makes GL run the callback on the calling thread before the GL call that
    // caused the message returns, so a breakpoint in it shows the culprit on the stack.
    if (!debugOutputEnabled) {
        ::glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
        if (glDebugMessageCallbackARB) {
            glDebugMessageCallbackARB(debugOutputCallback, nullptr);
        }
        debugOutputEnabled = true;
    }
}

void
glCaps::DisableDebugOutput() {
    if (!features[DebugOutput]) {
        return;
    }
    ::glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
    debugOutputEnabled = false;
}

bool
glCaps::IsDebugOutputEnabled() {
    return debugOutputEnabled;
}

//------------------------------------------------------------------------------
void
glCaps::VertexAttribDivisor(uint32_t index, uint32_t divisor) {
    // Without the feature the divisor is left alone and the attribute keeps advancing per vertex.
    if (features[InstancedArrays]) {
        glVertexAttribDivisor(index, divisor);
    }
}

// Without instancing this draws nothing at all, not even a single copy; callers that need a
// fallback must test the feature first.
void
glCaps::DrawArraysCopies(uint32_t mode, int first, int count, int copies) {
    if (features[InstancedArrays]) {
        glDrawArraysInstanced(mode, first, count, copies);
    }
}

// The offset counts bytes into the bound index buffer, not indices: starting at index 6 of a
// 16-bit buffer means offset 12. GL takes it through a pointer parameter, hence the cast. Nothing
// is drawn without instancing.
void
glCaps::DrawElementsCopies(uint32_t mode, int count, uint32_t type, intptr_t offset, int copies) {
    if (features[InstancedArrays]) {
        glDrawElementsInstanced(mode, count, type, reinterpret_cast<const void*>(offset), copies);
    }
}

} // namespace _priv
} // namespace Oryol
