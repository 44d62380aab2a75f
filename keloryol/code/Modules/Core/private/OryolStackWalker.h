#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::OryolStackWalker
    @brief writes the lines of a stack walk into a fixed caller buffer

    The walk uses glibc's backtrace with demangled names. Every emitted line
    goes through OnOutput, which appends it at cursor and keeps the text
    NUL-terminated, at most (end - buffer - 2) characters long.
*/

namespace Oryol {
namespace _priv {

class OryolStackWalker {
public:
    OryolStackWalker(char* buf, int len) : cursor(buf), end(buf + len) {}
    virtual ~OryolStackWalker() = default;

    /// walk the calling thread's stack, emitting one line per frame
    void ShowCallstack();
    /// append one line of text
    virtual void OnOutput(const char* text);

    char* cursor;
    char* end;
};

} // namespace _priv
} // namespace Oryol
