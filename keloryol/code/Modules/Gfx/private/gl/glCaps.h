#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glCaps
    @brief process-wide GL flavour, limits and feature flags

    Filled once per process by the first display set-up (under a once-flag)
    and only read afterwards, from any render thread. Also wraps the few GL
    calls that exist only with a feature.
*/
#include <cstdint>
#include "Gfx/GfxTypes.h"

namespace Oryol {
namespace _priv {

class glCaps {
public:
    /// GL flavours
    enum Flavour : int32_t {
        GL_3_3 = 0,
        GLES2,
        GLES3,

        InvalidFlavour,
    };

    /// implementation limits (recorded and printed only)
    enum Limit {
        MaxTextureSize = 0,
        MaxCubeMapTextureSize,
        MaxViewPortWidth,
        MaxViewPortHeight,
        MaxVertexAttribs,
        MaxVertexUniformComponents,
        MaxVaryingVectors, // never queried
        MaxCombinedTextureImageUnits,
        MaxVertexTextureImageUnits,
        MaxFragmentUniformComponents,

        NumLimits,
    };

    /// feature flags
    enum Feature {
        TextureCompressionDXT = 0,
        TextureCompressionPVRTC,
        TextureCompressionETC2,
        TextureCompressionATC,
        TextureFloat,
        TextureHalfFloat,
        InstancedArrays, // attribute divisor and draws with a copy count
        DebugOutput,
        MSAARenderTargets,
        ReservedFeature, // set with the common features, read by nobody
        PackedVertexFormat_10_2,
        MultipleRenderTarget,
        Texture3D,
        TextureArray,

        NumFeatures,
    };

    /// fill the state once per process; later calls return at once
    static void Setup(Flavour flav);
    /// nothing to tear down
    static void Discard();
    static bool IsValid();

    static bool IsFlavour(Flavour flav);
    static int IntLimit(Limit l);
    static bool HasFeature(Feature f);
    /// the graphics module's answer to a GfxFeature query
    static bool QueryFeature(GfxFeature::Code feat);

    /// severity 0 high, 1 medium, 2 low, anything else all
    static void EnableDebugOutput(int severity);
    static void DisableDebugOutput();
    static bool IsDebugOutputEnabled();

    static void VertexAttribDivisor(uint32_t index, uint32_t divisor);
    static void DrawArraysCopies(uint32_t mode, int first, int count, int copies);
    static void DrawElementsCopies(uint32_t mode, int count, uint32_t type, intptr_t offset, int copies);

private:
    static void setup(Flavour flav);
    static void printString(uint32_t glEnum, const char* name, bool replaceSpaceWithNewLine);
    static void printInt(uint32_t glEnum, const char* name, int dim);

    static bool valid;
    static bool debugOutputEnabled;
    static Flavour flavour;
    static int intLimits[NumLimits];
    static bool features[NumFeatures];
};

} // namespace _priv
} // namespace Oryol
