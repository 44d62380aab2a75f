/*
 * Puts one shared opening ahead of the given GLSL pieces; #version must precede all other code, so
 * the pieces cannot bring their own.
 */
#include "Util/GlslSource.h"

namespace kelrender {

const char* const kGlslPrologue =
    "#version 330\n"
    "#ifdef GL_ARB_shading_language_420pack\n"
    "#extension GL_ARB_shading_language_420pack : require\n"
    "#endif\n";

std::string GlslSource(std::initializer_list<std::string_view> parts) {
    std::string source = kGlslPrologue;
    for (const std::string_view part : parts) source += part;
    return source;
}

}  // namespace kelrender
