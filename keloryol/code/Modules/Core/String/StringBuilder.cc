//------------------------------------------------------------------------------
//  StringBuilder.cc
//------------------------------------------------------------------------------
#include "Core/String/StringBuilder.h"
#include "Core/Assertion.h"
#include "Core/Memory.h"
#include <cstdio>
#include <cstring>

namespace Oryol {

//------------------------------------------------------------------------------
StringBuilder::StringBuilder(const char* str) {
    // A null or empty str leaves the builder without a buffer, and AsCStr then hands out a literal
    // "".
    this->Append(str);
}
StringBuilder::StringBuilder(const char* str, int startIndex, int endIndex) {
    // This form asserts on a null str, where the single-argument constructor accepts one.
    this->Append(str, startIndex, endIndex);
}
StringBuilder::StringBuilder(const String& str) {
    this->Append(str);
}
StringBuilder::StringBuilder(const String& str, int startIndex, int endIndex) {
    this->Append(str, startIndex, endIndex);
}
StringBuilder::StringBuilder(std::initializer_list<String> list) {
    this->Append(list);
}
StringBuilder::StringBuilder(char sep, std::initializer_list<String> list) {
    // The list must hold at least one string, because AppendJoined asserts on an empty one.
    this->AppendJoined(sep, list);
}

//------------------------------------------------------------------------------
StringBuilder::~StringBuilder() {
    // The builder is the sole owner of the buffer: copying is deleted in the class, so no second
    // object can free the same block.
    if (this->buffer) {
        Memory::Free(this->buffer);
        this->buffer = nullptr;
    }
}

//------------------------------------------------------------------------------
void
StringBuilder::Set(const char* str) {
    // Clear keeps the allocated block, so a builder that is set repeatedly reuses its memory. With
    // a null str the Append does nothing and the builder ends up empty.
    this->Clear();
    this->Append(str);
}
void
StringBuilder::Set(const char* str, int startIndex, int endIndex) {
    this->Clear();
    this->Append(str, startIndex, endIndex);
}
void
StringBuilder::Set(const String& str) {
    this->Clear();
    this->Append(str);
}
void
StringBuilder::Set(const String& str, int startIndex, int endIndex) {
    this->Clear();
    this->Append(str, startIndex, endIndex);
}
void
StringBuilder::Set(std::initializer_list<String> list) {
    this->Clear();
    this->Append(list);
}
void
StringBuilder::Set(char sep, std::initializer_list<String> list) {
    this->Clear();
    this->AppendJoined(sep, list);
}

//------------------------------------------------------------------------------
void
StringBuilder::ensureRoom(int numBytes) {
    // Guarantees space for numBytes more characters plus the terminator, counted from the current
    // size and not from the start of the buffer. Every call may replace the block, so pointers
    // into the buffer taken earlier, including results of AsCStr, must be treated as invalid
    // afterwards.
    const int needed = numBytes + 1;
    if ((this->size + needed) < this->capacity) {
        return;
    }
    // Growth is by at least 128 bytes, which keeps runs of small appends from reallocating each
    // time. A first append of 5 characters needs 6 bytes and allocates 128; a first append of 200
    // needs 201 and allocates exactly that. With 100 characters in 128 bytes, appending 27 more
    // needs 28, and since 128 < 128 is false the block grows to 256.
    const int newCapacity = this->capacity + (needed > 128 ? needed : 128);
    char* newBuffer = (char*) Memory::Alloc(newCapacity);
    if (this->buffer) {
        // The extra byte carries the terminator across. Memory::Copy takes the source first and
        // the destination second, the reverse of memcpy.
        Memory::Copy(this->buffer, newBuffer, this->size + 1);
        // The check reads the old block, so the Free has to stay below it.
        const int res = std::strcmp(newBuffer, this->buffer);
        o_assert(0 == res);
        Memory::Free(this->buffer);
    } else {
        // A first allocation has no text to copy, so the terminator is written here. Callers such
        // as Reserve add nothing afterwards and still leave a valid empty string.
        newBuffer[0] = 0;
    }
    this->buffer = newBuffer;
    this->capacity = newCapacity;
}

//------------------------------------------------------------------------------
void
StringBuilder::appendBytes(const char* ptr, int num) {
    // Shared end point of the string appends. A count of zero returns without allocating, so
    // appending empty text to a fresh builder leaves the buffer null. ptr must not point into this
    // builder's own text, because ensureRoom may free that block before the copy reads from it.
    if (num > 0) {
        this->ensureRoom(num);
        Memory::Copy(ptr, this->buffer + this->size, num);
        this->size += num;
        this->buffer[this->size] = 0;
    }
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(char c) {
    // Room must be made before the write, since the buffer may still be null or full. ensureRoom
    // adds the byte for the terminator itself.
    this->ensureRoom(1);
    this->buffer[this->size++] = c;
    this->buffer[this->size] = 0;
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(const char* str) {
    // Null counts as nothing to append here, while the range overload below asserts on it.
    if (str) {
        this->Append(str, 0, EndOfString);
    }
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(const char* ptr, int startIndex, int endIndex) {
    // The assertion's text is read as written.
    // clang-format off
    o_assert(ptr && ((ptr < this->buffer) || (ptr >= (this->buffer+this->size))));
    // clang-format on
    if (EndOfString == endIndex) {
        // An open end is measured with strlen from ptr itself, not from ptr + startIndex, so
        // endIndex stays an absolute position. For "hello" with startIndex 2 it becomes 5, and 3
        // characters are appended.
        endIndex = int(std::strlen(ptr));
    }
    // An empty range is allowed and appends nothing; the String overload is stricter and asserts
    // on one.
    o_assert(endIndex >= startIndex);
    this->appendBytes(ptr + startIndex, endIndex - startIndex);
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(const String& str) {
    // The length comes from the String, so the text is not scanned again.
    this->appendBytes(str.AsCStr(), str.Length());
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(const String& str, int startIndex, int endIndex) {
    const int strLen = str.Length();
    if (EndOfString == endIndex) {
        endIndex = strLen;
    }
    // The range must hold at least one character. An empty String with an open end therefore fails
    // too, as endIndex becomes 0 and 0 < 0 is false.
    o_assert((startIndex >= 0) && (startIndex < endIndex));
    o_assert(endIndex <= strLen);
    this->appendBytes(str.AsCStr() + startIndex, endIndex - startIndex);
}

//------------------------------------------------------------------------------
void
StringBuilder::Append(std::initializer_list<String> list) {
    for (const String& str : list) {
        this->Append(str);
    }
}

//------------------------------------------------------------------------------
void
StringBuilder::AppendJoined(char sep, std::initializer_list<String> list) {
    // With an empty list nothing would be appended, and the PopBack at the end would remove a
    // character of the earlier text or assert on an empty builder.
    o_assert(list.size() > 0);
    for (const String& str : list) {
        this->Append(str);
        // The separator follows each item, the last one included, and PopBack then drops the
        // surplus one: ',' with "a" and "b" builds "a,b," and ends as "a,b".
        this->Append(sep);
    }
    this->PopBack();
}

//------------------------------------------------------------------------------
bool
StringBuilder::Format(int maxLength, const char* fmt, ...) {
    // The old text is gone before formatting starts, so a false result leaves the builder empty
    // and not with its previous contents.
    this->Clear();
    va_list args;
    va_start(args, fmt);
    const bool res = this->AppendFormatV(maxLength, fmt, args);
    va_end(args);
    return res;
}

//------------------------------------------------------------------------------
bool
StringBuilder::AppendFormat(int maxLength, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool res = this->AppendFormatV(maxLength, fmt, args);
    va_end(args);
    return res;
}

//------------------------------------------------------------------------------
bool
StringBuilder::AppendFormatV(int maxLength, const char* fmt, va_list args) {
    o_assert(nullptr != fmt);
    // Reserves maxLength characters plus one byte after the current text. vsnprintf writes at most
    // maxLength bytes including its terminator, so it stays inside the block.
    this->ensureRoom(maxLength);
    const int res = std::vsnprintf(this->buffer + this->size, size_t(maxLength), fmt, args);
    // vsnprintf returns the length the full result would have, or a negative value on an error, so
    // this one test catches both truncation and failure. With maxLength 8, results of up to 6
    // characters are accepted and one of 7 is rejected.
    if ((res >= 0) && (res <= (maxLength - 2))) {
        this->size += res;
        this->buffer[this->size] = 0;
        return true;
    }
    // A rejected call may already have written part of its output behind the text. Putting the
    // terminator back at the unchanged size cuts that off, so the caller sees the earlier text
    // intact.
    this->buffer[this->size] = 0;
    return false;
}

//------------------------------------------------------------------------------
void
StringBuilder::Clear() {
    // Capacity and block are kept for reuse; the destructor releases them.
    this->size = 0;
    if (this->buffer) {
        this->buffer[0] = 0;
    }
}

//------------------------------------------------------------------------------
void
StringBuilder::Reserve(int numBytes) {
    // numBytes is additional room beyond the current text, not a total capacity.
    this->ensureRoom(numBytes);
}

//------------------------------------------------------------------------------
const char*
StringBuilder::AsCStr() const {
    // The pointer refers to the live buffer, so a later append, substitution or Reserve may
    // invalidate it.
    return this->buffer ? this->buffer : "";
}

//------------------------------------------------------------------------------
String
StringBuilder::GetString() const {
    if ((nullptr == this->buffer) || (0 == this->size)) {
        return String();
    }
    return String(this->buffer, 0, this->size);
}

//------------------------------------------------------------------------------
String
StringBuilder::GetSubString(int startIndex, int endIndex) const {
    // Without a buffer the result is an empty String whatever range was asked for; the range
    // checks below apply once a buffer exists.
    if (nullptr == this->buffer) {
        return String();
    }
    if (EndOfString == endIndex) {
        endIndex = this->size;
    }
    // An empty range is not accepted: startIndex must lie strictly before endIndex.
    o_assert((startIndex >= 0) && (startIndex < endIndex));
    o_assert(endIndex <= this->size);
    return String(this->buffer, startIndex, endIndex);
}

//------------------------------------------------------------------------------
char
StringBuilder::At(int index) const {
    // The terminator at position size is outside the valid range.
    o_assert((index >= 0) && (index < this->size));
    return this->buffer[index];
}

//------------------------------------------------------------------------------
char
StringBuilder::Back() const {
    o_assert(this->size > 0);
    return this->buffer[this->size - 1];
}

//------------------------------------------------------------------------------
char
StringBuilder::PopBack() {
    o_assert(this->size > 0);
    // The decrement comes first, so the index names the last character, and that same slot then
    // receives the terminator.
    const char c = this->buffer[--this->size];
    this->buffer[this->size] = 0;
    return c;
}

//------------------------------------------------------------------------------
void
StringBuilder::Truncate(int index) {
    // index becomes the new length and has to be smaller than the current one, so truncating to
    // the present length asserts. Truncate(0) empties a non-empty builder.
    o_assert((index >= 0) && (index < this->size));
    this->size = index;
    this->buffer[index] = 0;
}

//------------------------------------------------------------------------------
void
StringBuilder::substituteCommon(char* occur, int matchLen, int substLen, const char* subst) {
    // The assertion's text is read as written.
    // clang-format off
    o_assert((occur >= this->buffer) && (occur < (this->buffer+this->size)));
    // clang-format on
    const int diff = substLen - matchLen;
    // Only a longer substitute needs room. ensureRoom may move the text to a new block, so occur
    // is saved as an offset and rebuilt from the new buffer; using the old pointer would touch
    // freed memory.
    if (diff > 0) {
        const int offset = int(occur - this->buffer);
        this->ensureRoom(diff);
        occur = this->buffer + offset;
    }
    const int offset = int(occur - this->buffer);
    // Counts the characters behind the match, without the terminator. In "a-bc", replacing "-"
    // with "+++" gives offset 1 and a tail of 4 - 2 = 2; "bc" moves from index 2 to 4, the size
    // becomes 6 and the text "a+++bc".
    const int tailLen = this->size - (offset + matchLen);
    // The tail has to move before the substitute is copied in, or a longer substitute would
    // overwrite it. Source and destination can overlap, hence Move and not Copy.
    Memory::Move(occur + matchLen, occur + substLen, tailLen);
    this->size += diff;
    this->buffer[this->size] = 0;
    Memory::Copy(subst, occur, substLen);
}

//------------------------------------------------------------------------------
int
StringBuilder::SubstituteAll(const char* match, const char* subst) {
    o_assert(match && subst);
    // An empty match would be found at every position by strstr.
    o_assert(match[0] != 0);
    // the scan restarts at each substitution: a substitute holding the match would never end
    o_assert2(nullptr == std::strstr(subst, match), "substitute must not contain the match");
    if (nullptr == this->buffer) {
        return 0;
    }
    const int matchLen = int(std::strlen(match));
    const int substLen = int(std::strlen(subst));
    int num = 0;
    char* occur = std::strstr(this->buffer, match);
    while (occur) {
        // Kept as an offset because the substitution may replace the buffer and leave occur
        // dangling.
        const int offset = int(occur - this->buffer);
        this->substituteCommon(occur, matchLen, substLen, subst);
        num++;
        // The search resumes at the start of the inserted text, not behind it, so a match formed
        // by the substitute and the text after it is replaced and counted as well. Replacing "ab"
        // with "a" turns "abb" into "ab" and then "a", with a count of 2.
        occur = std::strstr(this->buffer + offset, match);
    }
    return num;
}

//------------------------------------------------------------------------------
bool
StringBuilder::SubstituteFirst(const char* match, const char* subst) {
    o_assert(match && subst);
    o_assert(match[0] != 0);
    if (nullptr == this->buffer) {
        return false;
    }
    char* occur = std::strstr(this->buffer, match);
    if (occur) {
        // There is no second search, so subst may contain match here, unlike in SubstituteAll.
        this->substituteCommon(occur, int(std::strlen(match)), int(std::strlen(subst)), subst);
        return true;
    }
    return false;
}

//------------------------------------------------------------------------------
void
StringBuilder::SubstituteRange(int startIndex, int endIndex, const char* subst) {
    o_assert(this->buffer);
    o_assert(subst);
    if (EndOfString == endIndex) {
        endIndex = this->size;
    }
    // startIndex must name an existing character, so text cannot be added at the very end this
    // way. A negative startIndex is caught by the assertion in substituteCommon.
    o_assert(startIndex < this->size);
    o_assert(endIndex <= this->size);
    // Equal indices are allowed: nothing is removed and subst is inserted before startIndex.
    o_assert(startIndex <= endIndex);
    this->substituteCommon(this->buffer + startIndex, endIndex - startIndex, int(std::strlen(subst)), subst);
}

//------------------------------------------------------------------------------
int
StringBuilder::findFirst(const char* str, int len, int startIndex, int endIndex, const char* delims, bool inSet) {
    // strcspn counts the characters before the first delimiter, strspn those before the first
    // non-delimiter. Both stop at the terminator and know nothing of endIndex, so a hit beyond the
    // range is discarded afterwards.
    const size_t run = inSet ? std::strcspn(str + startIndex, delims) : std::strspn(str + startIndex, delims);
    const int i = startIndex + int(run);
    // The result is an absolute index. In "key=value" with delimiter "=" the run is 3 and the
    // result 3; with endIndex 3 the hit falls outside the half-open range and is rejected.
    // Reaching len means that no character qualified.
    if (((EndOfString != endIndex) && (i >= endIndex)) || (i >= len)) {
        return InvalidIndex;
    }
    return i;
}

//------------------------------------------------------------------------------
int
StringBuilder::findLast(const char* str, int len, int startIndex, int endIndex, const char* delims, bool inSet) {
    // The end is exclusive, so the backward scan starts one character before it.
    const int last = (EndOfString == endIndex) ? len - 1 : endIndex - 1;
    for (int i = last; i >= startIndex; i--) {
        const bool isDelim = (nullptr != std::strchr(delims, str[i]));
        if (isDelim == inSet) {
            // The position is relative to startIndex, unlike the absolute one from findFirst. In
            // "a/b/c" with startIndex 2 the last "/" is at 3 and the result is 1; callers add
            // startIndex to index the text.
            return i - startIndex;
        }
    }
    return InvalidIndex;
}

//------------------------------------------------------------------------------
int
StringBuilder::findSub(const char* str, int len, int startIndex, int endIndex, const char* subStr) {
    const char* occur = std::strstr(str + startIndex, subStr);
    if (nullptr == occur) {
        return InvalidIndex;
    }
    const int index = int(occur - str);
    // endIndex limits where the occurrence starts, not where it ends. In "abcdef", searching "cd"
    // with endIndex 3 yields 2, although the "d" sits at index 3.
    if ((EndOfString != endIndex) && (index >= endIndex)) {
        return InvalidIndex;
    }
    return index;
}

//------------------------------------------------------------------------------
int
StringBuilder::FindFirstOf(int startIndex, int endIndex, const char* delims) const {
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    // Requires a non-empty text, which also guarantees that the buffer passed on is not null.
    o_assert(startIndex < this->size);
    return findFirst(this->buffer, this->size, startIndex, endIndex, delims, true);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindFirstNotOf(int startIndex, int endIndex, const char* delims) const {
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    o_assert(startIndex < this->size);
    return findFirst(this->buffer, this->size, startIndex, endIndex, delims, false);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindLastOf(int startIndex, int endIndex, const char* delims) const {
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    o_assert(startIndex < this->size);
    return findLast(this->buffer, this->size, startIndex, endIndex, delims, true);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindLastNotOf(int startIndex, int endIndex, const char* delims) const {
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    o_assert(startIndex < this->size);
    return findLast(this->buffer, this->size, startIndex, endIndex, delims, false);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindSubString(int startIndex, int endIndex, const char* subStr) const {
    o_assert(0 != subStr);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    // Tested ahead of the startIndex assertion, so a builder that has not allocated yet reports no
    // match, and Contains returns false for it.
    if (nullptr == this->buffer) {
        return InvalidIndex;
    }
    o_assert(startIndex < this->size);
    return findSub(this->buffer, this->size, startIndex, endIndex, subStr);
}

//------------------------------------------------------------------------------
bool
StringBuilder::Contains(const char* subStr) const {
    const char* str = subStr;
    o_assert(str);
    return InvalidIndex != this->FindSubString(0, EndOfString, str);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindFirstOf(const char* str, int startIndex, int endIndex, const char* delims) {
    o_assert(str);
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    // The static searches do not check startIndex against the length. It must not exceed
    // strlen(str), because the scan begins reading at str + startIndex.
    return findFirst(str, int(std::strlen(str)), startIndex, endIndex, delims, true);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindFirstNotOf(const char* str, int startIndex, int endIndex, const char* delims) {
    o_assert(str);
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    return findFirst(str, int(std::strlen(str)), startIndex, endIndex, delims, false);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindLastOf(const char* str, int startIndex, int endIndex, const char* delims) {
    o_assert(str);
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    return findLast(str, int(std::strlen(str)), startIndex, endIndex, delims, true);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindLastNotOf(const char* str, int startIndex, int endIndex, const char* delims) {
    o_assert(str);
    o_assert(0 != delims);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    return findLast(str, int(std::strlen(str)), startIndex, endIndex, delims, false);
}

//------------------------------------------------------------------------------
int
StringBuilder::FindSubString(const char* str, int startIndex, int endIndex, const char* subStr) {
    o_assert(str);
    o_assert(0 != subStr);
    o_assert((EndOfString == endIndex) || (endIndex >= startIndex));
    return findSub(str, int(std::strlen(str)), startIndex, endIndex, subStr);
}

//------------------------------------------------------------------------------
bool
StringBuilder::Contains(const char* str, const char* subStr) {
    o_assert(str && subStr);
    // An empty subStr is contained in every string, as strstr then returns str itself.
    return nullptr != std::strstr(str, subStr);
}

//------------------------------------------------------------------------------
int
StringBuilder::Tokenize(const char* delims, Array<String>& outTokens) {
    // A fence of 0 turns fence handling off.
    return this->Tokenize(delims, 0, outTokens);
}

//------------------------------------------------------------------------------
int
StringBuilder::Tokenize(const char* delims, char fence, Array<String>& outTokens) {
    o_assert(nullptr != delims);
    outTokens.Clear();
    // str points into the builder's own buffer. It stays valid because nothing in the loop changes
    // the text, and Clear runs after the last token has been built.
    const char* str = this->AsCStr();
    int i = 0;
    while (i < this->size) {
        // Skipping the whole run of delimiters is what prevents empty tokens between neighbours;
        // the check below ends the loop when only trailing delimiters were left.
        i += int(std::strspn(str + i, delims));
        if (i >= this->size) {
            break;
        }
        int tokStart = i;
        // -1 marks a token whose end is not known yet; a closed fence fills it in, and otherwise
        // the delimiter search further down does.
        int tokEnd = -1;
        if ((0 != fence) && (str[i] == fence)) {
            tokStart = i + 1;
            // Delimiters between the fences belong to the token. For say "hi there" now, split at
            // spaces with a double quote as fence, the opening quote is at 4 and the closing one
            // at 13, so the token is [5, 13) and the scan goes on at 14.
            const char* closing = std::strchr(str + tokStart, fence);
            if (closing) {
                tokEnd = int(closing - str);
                i = tokEnd + 1;
            }
        }
        // Also handles an opening fence without a partner: the fence character is dropped and the
        // token runs to the next delimiter or the end of the text.
        if (tokEnd < 0) {
            tokEnd = tokStart + int(std::strcspn(str + tokStart, delims));
            i = tokEnd;
        }
        // A pair of fences with nothing between them yields no token.
        if (tokEnd > tokStart) {
            outTokens.Add(String(str, tokStart, tokEnd));
        }
    }
    this->Clear();
    return outTokens.Size();
}

} // namespace Oryol
