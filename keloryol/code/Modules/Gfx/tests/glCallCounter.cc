//------------------------------------------------------------------------------
//  glCallCounter.cc
//------------------------------------------------------------------------------
#include "glCallCounter.h"
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <sstream>
#include <thread>
#include "Gfx/private/gl/glLoader.h"

namespace gfxTest {

namespace {
// Counts the GL calls of one thread while a counter object lives. Calls arrive by two routes that
// meet in note(): the loader's function pointers are swapped for wrappers, and the directly called
// functions are defined at the end and forwarded. Counts, flag and thread id are shared by all
// counters, so two living at once would add to the same totals, and the end of one would stop
// both. The loader must have filled its table before the first counter is made.
std::mutex countMutex;
std::map<std::string, int> counts;
std::atomic<bool> active{false};
std::thread::id countingThread;

void
note(const char* name) {
    // The flag is tested first because the thread id is set before it. Calls from other threads go
    // uncounted but are still forwarded.
    if (active && (std::this_thread::get_id() == countingThread)) {
        std::lock_guard<std::mutex> lock(countMutex);
        counts[name]++;
    }
}

// one counting wrapper per loaded entry point, forwarding to the original
template<class PFN> struct wrapper;
// The partial specialisation splits the pointer type into result and arguments, so the wrapper
// gets the same signature. A type void (*)(GLuint), for instance, selects a wrapper whose call
// takes one GLuint and returns void.
#define ORYOL_GL_FUNC(type, name) \
    type orig_##name = nullptr; \
    template<class R, class... A> struct name##_wrap { \
        static R call(A... a) { \
            note(#name); \
            return orig_##name(a...); \
        } \
    }; \
    template<class T> struct name##_sig; \
    template<class R, class... A> struct name##_sig<R (*)(A...)> { typedef name##_wrap<R, A...> wrap; };
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC

void
installTableWrappers() {
    static std::once_flag once;
    // Must run just once: a second pass would save the wrappers as the originals, and each would
    // then call itself without end.
    std::call_once(once, [] {
#define ORYOL_GL_FUNC(type, name) \
    orig_##name = oryolgl_##name; \
    if (orig_##name) { \
        oryolgl_##name = &name##_sig<type>::wrap::call; \
    }
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC
    });
}

template<class F> F
next(const char* name) {
    // RTLD_NEXT skips the definitions in this binary. An ordinary lookup could find the forwarder
    // itself and recurse.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // anonymous namespace

//------------------------------------------------------------------------------
GLCallCounter::GLCallCounter() {
    installTableWrappers();
    this->Reset();
    countingThread = std::this_thread::get_id();
    // Set last, so counting starts with an empty table and the right thread.
    active = true;
}

GLCallCounter::~GLCallCounter() {
    active = false;
}

void
GLCallCounter::Reset() {
    std::lock_guard<std::mutex> lock(countMutex);
    counts.clear();
}

int
GLCallCounter::Total() const {
    std::lock_guard<std::mutex> lock(countMutex);
    int total = 0;
    for (const auto& kvp : counts) {
        total += kvp.second;
    }
    return total;
}

int
GLCallCounter::Count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(countMutex);
    auto it = counts.find(name);
    // Uses find because operator[] would add an entry for a function that was not called.
    return (it == counts.end()) ? 0 : it->second;
}

std::map<std::string, int>
GLCallCounter::Calls() const {
    std::lock_guard<std::mutex> lock(countMutex);
    return counts;
}

std::string
GLCallCounter::Describe() const {
    std::ostringstream out;
    // Calls() returns a copy made under the lock, so the text is built without holding it. The
    // result is sorted by name, like "glClear x1, glEnable x2, ".
    for (const auto& kvp : this->Calls()) {
        out << kvp.first << " x" << kvp.second << ", ";
    }
    return out.str();
}

} // namespace gfxTest

//------------------------------------------------------------------------------
// OpenGL 1.1 functions the renderer calls directly: counted, then forwarded
// to the system library.
#define GFXTEST_FORWARD(ret, name, params, args) \
    extern "C" ret name params { \
        gfxTest::note(#name); \
        static auto real = gfxTest::next<ret(*) params>(#name); \
        return real args; \
    }
// Each line defines a C function under the real GL name, so the renderer's direct calls link to
// it. The system function is looked up on the first call and kept in a static. A direct call to a
// function without a line here is not counted.
GFXTEST_FORWARD(void, glEnable, (GLenum cap), (cap))
GFXTEST_FORWARD(void, glDisable, (GLenum cap), (cap))
GFXTEST_FORWARD(void, glDepthFunc, (GLenum func), (func))
GFXTEST_FORWARD(void, glDepthMask, (GLboolean flag), (flag))
GFXTEST_FORWARD(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
GFXTEST_FORWARD(void, glCullFace, (GLenum mode), (mode))
GFXTEST_FORWARD(void, glFrontFace, (GLenum mode), (mode))
GFXTEST_FORWARD(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
GFXTEST_FORWARD(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
GFXTEST_FORWARD(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
GFXTEST_FORWARD(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
GFXTEST_FORWARD(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
GFXTEST_FORWARD(void, glStencilMask, (GLuint mask), (mask))
GFXTEST_FORWARD(void, glClear, (GLbitfield mask), (mask))
GFXTEST_FORWARD(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
GFXTEST_FORWARD(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
                (mode, count, type, indices))
GFXTEST_FORWARD(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
GFXTEST_FORWARD(void, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels),
                (x, y, w, h, format, type, pixels))
GFXTEST_FORWARD(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
GFXTEST_FORWARD(void, glReadBuffer, (GLenum mode), (mode))
