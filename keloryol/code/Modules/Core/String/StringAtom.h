#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::StringAtom
    @brief interned string, one pointer wide

    Texts are interned into the calling thread's atom table (created on first
    use, kept for the life of the process, never locked). Equal texts of one
    thread share one header, so comparing them is a pointer comparison; atoms
    of different threads compare by text.
*/
#include <cstdint>
#include "Core/String/stringAtomBuffer.h"

namespace Oryol {

class String;

class StringAtom {
public:
    StringAtom() = default;
    StringAtom(const char* str);
    StringAtom(const String& str);
    /// copying on another thread re-interns the text in that thread's table
    StringAtom(const StringAtom& rhs);
    StringAtom& operator=(const StringAtom& rhs);
    StringAtom& operator=(const char* str);
    StringAtom& operator=(const String& str);

    bool IsValid() const { return nullptr != this->header; }
    void Clear() { this->header = nullptr; }
    /// the text, "" for the invalid atom
    const char* AsCStr() const;
    String AsString() const;
    int Length() const;
    /// the header (for tests and diagnostics)
    const stringAtomBuffer::Header* GetHeader() const { return this->header; }

    bool operator==(const StringAtom& rhs) const;
    bool operator!=(const StringAtom& rhs) const { return !(*this == rhs); }
    /// orders by text as unsigned bytes (the invalid atom as "")
    bool operator<(const StringAtom& rhs) const;
    bool operator>(const StringAtom& rhs) const { return rhs < *this; }
    bool operator<=(const StringAtom& rhs) const { return !(rhs < *this); }
    bool operator>=(const StringAtom& rhs) const { return !(*this < rhs); }
    bool operator==(const char* rhs) const;
    bool operator!=(const char* rhs) const { return !(*this == rhs); }

    /// the one-at-a-time hash of a text (bytes taken as signed values)
    static int32_t HashForString(const char* str);

private:
    void intern(const char* str);
    const stringAtomBuffer::Header* header = nullptr;
};

inline bool
operator==(const char* lhs, const StringAtom& rhs) {
    return rhs == lhs;
}
inline bool
operator!=(const char* lhs, const StringAtom& rhs) {
    return !(rhs == lhs);
}

} // namespace Oryol
