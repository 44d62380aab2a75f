// The opening every GPU program of the engine shares, and the joining of program pieces behind it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelrender {

// GLSL 3.30, with explicit binding points where the driver offers them.
extern const char* const kGlslPrologue;

// The prologue followed by the parts, in order.
std::string GlslSource(std::initializer_list<std::string_view> parts);

}  // namespace kelrender
