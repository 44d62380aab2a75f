#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::String
    @brief immutable, reference-counted text; copies share one block

    The block (from Oryol::Memory) holds an atomic count, the length, the
    characters and a terminating zero. The empty string has no block.
*/
#include <atomic>
#include <cstdint>

namespace Oryol {

class StringAtom;

class String {
public:
    String() = default;
    String(const char* str);
    /// characters ptr[startIndex] .. ptr[endIndex-1]; endIndex -1: up to the zero
    String(const char* ptr, int startIndex, int endIndex);
    /// characters rhs[startIndex] .. rhs[endIndex-1]; endIndex -1: up to rhs's length
    String(const String& rhs, int startIndex, int endIndex);
    String(const StringAtom& atom);
    String(const String& rhs);
    String(String&& rhs) noexcept;
    ~String();

    String& operator=(const String& rhs);
    String& operator=(String&& rhs) noexcept;
    String& operator=(const char* str);
    String& operator=(const StringAtom& atom);

    void Assign(const char* ptr, int startIndex, int endIndex);
    void Assign(const String& rhs, int startIndex, int endIndex);

    /// the text, a static empty text when empty
    const char* AsCStr() const;
    /// the text interned in the calling thread's atom table
    StringAtom AsStringAtom() const;
    int Length() const;
    bool IsValid() const;
    bool Empty() const;
    char Front() const;
    char Back() const;
    int32_t RefCount() const;

    bool operator==(const String& rhs) const;
    bool operator!=(const String& rhs) const;
    bool operator<(const String& rhs) const;
    bool operator>(const String& rhs) const;
    bool operator<=(const String& rhs) const;
    bool operator>=(const String& rhs) const;

    bool operator==(const char* s1) const;
    bool operator!=(const char* s1) const;
    bool operator<(const char* s1) const;
    bool operator>(const char* s1) const;
    bool operator<=(const char* s1) const;
    bool operator>=(const char* s1) const;

    bool operator==(const StringAtom& a) const;
    bool operator!=(const StringAtom& a) const;
    bool operator<(const StringAtom& a) const;
    bool operator>(const StringAtom& a) const;
    bool operator<=(const StringAtom& a) const;
    bool operator>=(const StringAtom& a) const;

private:
    struct StringData {
        std::atomic<int32_t> refCount;
        int32_t length;
    };
    static_assert(sizeof(StringData) == 8, "string block header must be 8 bytes");

    void create(const char* ptr, int len);
    void alloc(int len);
    void addRef();
    void release();
    void destroy();
    /// compare the texts as unsigned bytes (<0, 0, >0)
    int compare(const char* rhs) const;

    StringData* data = nullptr;
    const char* strPtr = nullptr;
};

bool operator==(const char* s0, const String& s1);
bool operator!=(const char* s0, const String& s1);
bool operator<(const char* s0, const String& s1);
bool operator>(const char* s0, const String& s1);
bool operator<=(const char* s0, const String& s1);
bool operator>=(const char* s0, const String& s1);

bool operator==(const StringAtom& a, const String& s);
bool operator!=(const StringAtom& a, const String& s);
bool operator<(const StringAtom& a, const String& s);
bool operator>(const StringAtom& a, const String& s);
bool operator<=(const StringAtom& a, const String& s);
bool operator>=(const StringAtom& a, const String& s);

} // namespace Oryol
