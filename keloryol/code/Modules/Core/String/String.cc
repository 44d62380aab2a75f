//------------------------------------------------------------------------------
//  String.cc
//------------------------------------------------------------------------------
#include "Core/String/String.h"
#include "Core/String/StringAtom.h"
#include "Core/Assertion.h"
#include "Core/Memory.h"
#include <cstring>
#include <new>

namespace Oryol {

namespace {
const char emptyString[] = "";

// Negative, zero or positive like strcmp. The loop stops at the first difference or at the end of
// a; if b ends first, its zero differs from a's byte, so neither text is read past its end. "ab"
// against "abc" gives 0 - 99 = -99.
int
compareBytes(const char* a, const char* b) {
    // Plain char may be signed; as unsigned bytes, 0xE9 (233) sorts after 'z' (122) on every
    // platform.
    const unsigned char* ua = (const unsigned char*) a;
    const unsigned char* ub = (const unsigned char*) b;
    while (*ua && (*ua == *ub)) {
        ua++;
        ub++;
    }
    return int(*ua) - int(*ub);
}
} // namespace

//------------------------------------------------------------------------------
String::String(const char* str) {
    // A null pointer gives the empty string, as "" does through create.
    if (str) {
        this->create(str, int(std::strlen(str)));
    }
}

//------------------------------------------------------------------------------
String::String(const char* ptr, int startIndex, int endIndex) {
    this->Assign(ptr, startIndex, endIndex);
}

//------------------------------------------------------------------------------
String::String(const String& rhs, int startIndex, int endIndex) {
    this->Assign(rhs, startIndex, endIndex);
}

//------------------------------------------------------------------------------
String::String(const StringAtom& atom) {
    if (atom.IsValid()) {
        // The characters are copied into a block of this string's own, so it no longer depends on
        // the atom's table.
        this->create(atom.AsCStr(), atom.Length());
    }
}

//------------------------------------------------------------------------------
String::String(const String& rhs) : data(rhs.data), strPtr(rhs.strPtr) {
    if (this->data) {
        this->addRef();
    }
}

//------------------------------------------------------------------------------
String::String(String&& rhs) noexcept : data(rhs.data), strPtr(rhs.strPtr) {
    // The reference moves with the pointers, so the count stays as it is and rhs becomes a valid
    // empty string.
    rhs.data = nullptr;
    rhs.strPtr = nullptr;
}

//------------------------------------------------------------------------------
String::~String() {
    this->release();
}

//------------------------------------------------------------------------------
String&
String::operator=(const String& rhs) {
    if (&rhs != this) {
        StringData* newData = rhs.data;
        const char* newPtr = rhs.strPtr;
        if (newData) {
            // The new block is counted before the old one is let go; if both strings already share
            // a block, its count goes 2, 3, 2.
            newData->refCount.fetch_add(1);
        }
        this->release();
        this->data = newData;
        this->strPtr = newPtr;
    }
    return *this;
}

//------------------------------------------------------------------------------
String&
String::operator=(String&& rhs) noexcept {
    if (&rhs != this) {
        this->release();
        this->data = rhs.data;
        this->strPtr = rhs.strPtr;
        rhs.data = nullptr;
        rhs.strPtr = nullptr;
    }
    return *this;
}

//------------------------------------------------------------------------------
String&
String::operator=(const char* str) {
    // copy first: str may point into our own block
    String tmp(str);
    *this = std::move(tmp);
    return *this;
}

//------------------------------------------------------------------------------
String&
String::operator=(const StringAtom& atom) {
    // The atom's text lives in an atom table, not in this string's block, so the block can be
    // dropped before copying.
    this->release();
    if (atom.IsValid()) {
        this->create(atom.AsCStr(), atom.Length());
    }
    return *this;
}

//------------------------------------------------------------------------------
void
String::Assign(const char* ptr, int startIndex, int endIndex) {
    o_assert(nullptr != ptr);
    // keep the old block alive while copying: ptr may point into it
    String old(std::move(*this));
    if (-1 == endIndex) {
        endIndex = int(std::strlen(ptr));
    }
    // The range must hold at least one character, so an empty text with endIndex -1 fails this
    // check too. Assign("hello", 1, 3) copies "el", length 2.
    o_assert(startIndex < endIndex);
    // The move above left this string without a block, so create can set both pointers without
    // losing one. The old block is released when the local string goes out of scope.
    this->create(ptr + startIndex, endIndex - startIndex);
}

//------------------------------------------------------------------------------
void
String::Assign(const String& rhs, int startIndex, int endIndex) {
    if (-1 == endIndex) {
        endIndex = rhs.Length();
    }
    o_assert((startIndex >= 0) && (startIndex < endIndex));
    o_assert(endIndex <= rhs.Length());
    // rhs may be this string: keep its block alive while copying
    String src(rhs);
    // The local copy holds its own reference, so even when rhs is this string the count cannot
    // reach zero before the characters are copied.
    this->release();
    this->create(src.AsCStr() + startIndex, endIndex - startIndex);
}

//------------------------------------------------------------------------------
void
String::create(const char* ptr, int len) {
    // Expects that this string holds no block any more: both pointers are overwritten without a
    // release.
    o_assert(0 != ptr);
    // Empty text never gets a block. Back, Empty and operator== rely on this: a non-null block
    // means at least one character.
    if ((0 == ptr[0]) || (len <= 0)) {
        this->data = nullptr;
        this->strPtr = nullptr;
        return;
    }
    this->alloc(len);
    // The text starts right behind the 8-byte header, in the same allocation.
    char* dst = (char*) (this->data + 1);
    Memory::Copy(ptr, dst, len);
    dst[len] = 0;
}

//------------------------------------------------------------------------------
void
String::alloc(int len) {
    o_assert(len > 0);
    // 8 bytes of header plus 1 for the terminating zero: "abc" takes 12 bytes.
    this->data = (StringData*) Memory::Alloc(len + 9);
    if (this->data) {
        // The block is raw memory, so the atomic must be constructed in place before use. It
        // starts at 0 and the addRef below makes this string the first owner.
        new (&this->data->refCount) std::atomic<int32_t>(0);
        this->data->length = 0;
    }
    this->addRef();
    this->data->length = len;
    this->strPtr = (const char*) (this->data + 1);
}

//------------------------------------------------------------------------------
void
String::addRef() {
    o_assert(nullptr != this->data);
    this->data->refCount.fetch_add(1);
}

//------------------------------------------------------------------------------
void
String::release() {
    if (this->data) {
        // fetch_sub returns the value before the subtraction, so 1 means this was the last owner.
        // As the step is atomic, exactly one of several threads dropping their copies sees it.
        if (1 == this->data->refCount.fetch_sub(1)) {
            this->destroy();
        }
    }
    // Cleared even when other strings still share the block, since this one no longer owns a
    // reference to it.
    this->data = nullptr;
    this->strPtr = nullptr;
}

//------------------------------------------------------------------------------
void
String::destroy() {
    o_assert(0 != this->data);
    o_assert(0 == this->data->refCount);
    // Counterpart of the placement new in alloc: the atomic's lifetime ends before its memory goes
    // back to the heap.
    this->data->refCount.~atomic();
    Memory::Free(this->data);
    this->data = nullptr;
    this->strPtr = nullptr;
}

//------------------------------------------------------------------------------
const char*
String::AsCStr() const {
    // Never null, so callers can read the first character without a check. For a non-empty string
    // the pointer is valid only as long as some String holds the block.
    return this->strPtr ? this->strPtr : emptyString;
}

//------------------------------------------------------------------------------
StringAtom
String::AsStringAtom() const {
    // Looks the text up in the calling thread's table and adds it if absent; an empty string gives
    // the empty atom.
    return StringAtom(*this);
}

//------------------------------------------------------------------------------
int
String::Length() const {
    return this->data ? this->data->length : 0;
}

//------------------------------------------------------------------------------
bool
String::IsValid() const {
    return 0 != this->AsCStr()[0];
}

//------------------------------------------------------------------------------
bool
String::Empty() const {
    return 0 == this->AsCStr()[0];
}

//------------------------------------------------------------------------------
char
String::Front() const {
    return this->strPtr ? this->strPtr[0] : 0;
}

//------------------------------------------------------------------------------
char
String::Back() const {
    // A block has a length of at least 1, so the index cannot be negative; the empty string gives
    // 0.
    return this->strPtr ? this->strPtr[this->data->length - 1] : 0;
}

//------------------------------------------------------------------------------
int32_t
String::RefCount() const {
    // A snapshot that other threads may change at once; 0 means empty, not unowned.
    return this->data ? this->data->refCount.load() : 0;
}

//------------------------------------------------------------------------------
int
String::compare(const char* rhs) const {
    // rhs must not be null; this string may be empty, as AsCStr then supplies "".
    return compareBytes(this->AsCStr(), rhs);
}

//------------------------------------------------------------------------------
bool
String::operator==(const String& rhs) const {
    // Shared blocks are equal without reading the text; two empty strings also end here, as both
    // pointers are null.
    if (this->data == rhs.data) {
        return true;
    }
    // Just one side is empty, and a block always holds text, so they differ.
    if ((nullptr == this->data) || (nullptr == rhs.data)) {
        return false;
    }
    return 0 == std::strcmp(this->strPtr, rhs.strPtr);
}
bool
String::operator!=(const String& rhs) const {
    return !(*this == rhs);
}
bool
String::operator<(const String& rhs) const {
    // A string is never less than one sharing its block, so the text is compared only for
    // different blocks.
    return (this->data != rhs.data) && (this->compare(rhs.AsCStr()) < 0);
}
bool
String::operator>(const String& rhs) const {
    return (this->data != rhs.data) && (this->compare(rhs.AsCStr()) > 0);
}
bool
String::operator<=(const String& rhs) const {
    return (this->data == rhs.data) || (this->compare(rhs.AsCStr()) <= 0);
}
bool
String::operator>=(const String& rhs) const {
    return (this->data == rhs.data) || (this->compare(rhs.AsCStr()) >= 0);
}

//------------------------------------------------------------------------------
#define ORYOL_STRING_CSTR_OP(OP) \
    bool String::operator OP(const char* s1) const { \
        o_assert(0 != s1); \
        return this->compare(s1) OP 0; \
    } \
    bool operator OP(const char* s0, const String& s1) { \
        o_assert(0 != s0); \
        return compareBytes(s0, s1.AsCStr()) OP 0; \
    }
// Each line defines a member for String OP text and a free function for text OP String. Both
// compare left with right and test the sign against 0, so "a" < s and s > "a" agree. A null text
// is asserted against.
ORYOL_STRING_CSTR_OP(==)
ORYOL_STRING_CSTR_OP(!=)
ORYOL_STRING_CSTR_OP(<)
ORYOL_STRING_CSTR_OP(>)
ORYOL_STRING_CSTR_OP(<=)
ORYOL_STRING_CSTR_OP(>=)
#undef ORYOL_STRING_CSTR_OP

#define ORYOL_STRING_ATOM_OP(OP) \
    bool String::operator OP(const StringAtom& a) const { \
        return this->compare(a.AsCStr()) OP 0; \
    } \
    bool operator OP(const StringAtom& a, const String& s) { \
        return compareBytes(a.AsCStr(), s.AsCStr()) OP 0; \
    }
ORYOL_STRING_ATOM_OP(==)
ORYOL_STRING_ATOM_OP(!=)
ORYOL_STRING_ATOM_OP(<)
ORYOL_STRING_ATOM_OP(>)
ORYOL_STRING_ATOM_OP(<=)
ORYOL_STRING_ATOM_OP(>=)
#undef ORYOL_STRING_ATOM_OP

} // namespace Oryol
