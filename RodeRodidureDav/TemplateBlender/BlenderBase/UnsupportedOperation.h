#pragma once

namespace vel {

// The answers of the blender interfaces (template and seamless) to an operation that the blender
// at hand does not support: one INFO line, and 0 where a result is due.
int reportUnsupported(const char* message);
// "not supported function:" followed by the operation's qualified name.
void reportUnsupportedFunction(const char* qualifiedName);

}  // namespace vel
