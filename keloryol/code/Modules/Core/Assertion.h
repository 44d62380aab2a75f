#pragma once
//------------------------------------------------------------------------------
/**
    Engine assertion macros. A failed check reports through Oryol::Log::AssertMsg
    (condition text as written, optional message, file, line, full signature)
    and then aborts the process. o_error logs at Error level and aborts.
*/
#include <cstdlib>

namespace Oryol {
namespace _priv {
[[noreturn]] void assertFailed(const char* cond, const char* msg, const char* file, int line, const char* func);
[[noreturn]] void fatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
} // namespace _priv
} // namespace Oryol

#define o_assert(cond) \
    do { \
        if (!(cond)) { \
            ::Oryol::_priv::assertFailed(#cond, nullptr, __FILE__, __LINE__, __PRETTY_FUNCTION__); \
        } \
    } while (0)
#define o_assert2(cond, msg) \
    do { \
        if (!(cond)) { \
            ::Oryol::_priv::assertFailed(#cond, msg, __FILE__, __LINE__, __PRETTY_FUNCTION__); \
        } \
    } while (0)
#define o_assert_dbg(cond) o_assert(cond)
#define o_assert_range(index, size) o_assert(((index) >= 0) && ((index) < (size)))
#define o_error(...) ::Oryol::_priv::fatalError(__VA_ARGS__)
