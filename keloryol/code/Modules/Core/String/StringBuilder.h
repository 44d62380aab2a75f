#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::StringBuilder
    @brief growable, always NUL-terminated character buffer

    Index ranges are [startIndex, endIndex); EndOfString as an end index
    means "up to the end of the text". Searches return an index or -1.
    Not thread-safe.
*/
#include <cstdarg>
#include "Core/Containers/Array.h"
#include "Core/String/String.h"

namespace Oryol {

class StringBuilder {
public:
    static const int EndOfString = -1;
    static const int InvalidIndex = -1;

    StringBuilder() = default;
    StringBuilder(const char* str);
    StringBuilder(const char* str, int startIndex, int endIndex);
    StringBuilder(const String& str);
    StringBuilder(const String& str, int startIndex, int endIndex);
    StringBuilder(std::initializer_list<String> list);
    StringBuilder(char sep, std::initializer_list<String> list);
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;
    ~StringBuilder();

    void Set(const char* str);
    void Set(const char* str, int startIndex, int endIndex);
    void Set(const String& str);
    void Set(const String& str, int startIndex, int endIndex);
    void Set(std::initializer_list<String> list);
    void Set(char sep, std::initializer_list<String> list);

    void Append(char c);
    void Append(const char* str);
    void Append(const char* ptr, int startIndex, int endIndex);
    void Append(const String& str);
    void Append(const String& str, int startIndex, int endIndex);
    void Append(std::initializer_list<String> list);
    void AppendJoined(char sep, std::initializer_list<String> list);

    /// clear, then AppendFormat
    bool Format(int maxLength, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    /// append printf-style; false (text unchanged) when the result exceeds maxLength - 2
    bool AppendFormat(int maxLength, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    bool AppendFormatV(int maxLength, const char* fmt, va_list args);

    void Clear();
    void Reserve(int numBytes);
    int Length() const { return this->size; }
    int Capacity() const { return this->capacity; }
    const char* AsCStr() const;
    String GetString() const;
    String GetSubString(int startIndex, int endIndex) const;

    char At(int index) const;
    char Back() const;
    char PopBack();
    void Truncate(int index);

    /// replace every occurrence of match, return the number replaced
    int SubstituteAll(const char* match, const char* subst);
    /// replace the first occurrence of match
    bool SubstituteFirst(const char* match, const char* subst);
    /// replace the range with subst
    void SubstituteRange(int startIndex, int endIndex, const char* subst);

    int FindFirstOf(int startIndex, int endIndex, const char* delims) const;
    int FindFirstNotOf(int startIndex, int endIndex, const char* delims) const;
    /// position counted from startIndex of the last character in delims
    int FindLastOf(int startIndex, int endIndex, const char* delims) const;
    int FindLastNotOf(int startIndex, int endIndex, const char* delims) const;
    int FindSubString(int startIndex, int endIndex, const char* subStr) const;
    bool Contains(const char* subStr) const;

    static int FindFirstOf(const char* str, int startIndex, int endIndex, const char* delims);
    static int FindFirstNotOf(const char* str, int startIndex, int endIndex, const char* delims);
    static int FindLastOf(const char* str, int startIndex, int endIndex, const char* delims);
    static int FindLastNotOf(const char* str, int startIndex, int endIndex, const char* delims);
    static int FindSubString(const char* str, int startIndex, int endIndex, const char* subStr);
    static bool Contains(const char* str, const char* subStr);

    /// split at runs of delimiters (no empty tokens), then clear the builder
    int Tokenize(const char* delims, Array<String>& outTokens);
    /// as Tokenize, a token starting with fence runs to the next fence
    int Tokenize(const char* delims, char fence, Array<String>& outTokens);

private:
    void ensureRoom(int numBytes);
    void appendBytes(const char* ptr, int num);
    void substituteCommon(char* occur, int matchLen, int substLen, const char* subst);
    static int findFirst(const char* str, int len, int startIndex, int endIndex, const char* delims, bool inSet);
    static int findLast(const char* str, int len, int startIndex, int endIndex, const char* delims, bool inSet);
    static int findSub(const char* str, int len, int startIndex, int endIndex, const char* subStr);

    char* buffer = nullptr;
    int capacity = 0;
    int size = 0;
};

} // namespace Oryol
