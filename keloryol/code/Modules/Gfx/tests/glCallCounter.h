#pragma once
//------------------------------------------------------------------------------
//  Counts the GL calls that the engine makes on the calling thread.
//
//  The loaded entry points are swapped for counting wrappers in the engine's
//  table; the OpenGL 1.1 functions that the renderer calls straight from the
//  system library are interposed by definitions in this test program that
//  forward to the library. Only calls made while a counter is active on its
//  thread are counted.
//------------------------------------------------------------------------------
#include <map>
#include <string>

namespace gfxTest {

class GLCallCounter {
public:
    /// start counting on this thread (installs the wrappers the first time)
    GLCallCounter();
    /// stop counting
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    /// forget the counts so far
    void Reset();
    /// total of all calls so far
    int Total() const;
    /// calls of one function so far
    int Count(const std::string& name) const;
    /// every function called so far, with its count
    std::map<std::string, int> Calls() const;
    /// "name xN, ..." for failure messages
    std::string Describe() const;
};

} // namespace gfxTest
