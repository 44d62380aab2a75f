//------------------------------------------------------------------------------
//  StringAtom.cc
//------------------------------------------------------------------------------
#include "Core/String/StringAtom.h"
#include "Core/String/String.h"
#include "Core/String/stringAtomTable.h"
#include "Core/Assertion.h"
#include "Core/Memory.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace Oryol {

namespace {
// Tables of ended threads, handed to the next new thread: a table lives as long as the process
// (atoms of an ended thread may still be read), but a program that starts and ends threads keeps
// only as many tables as it ever ran threads at once.
std::mutex&
spareTablesMutex() {
    // Allocated and never deleted, like the list below: thread-local destructors may still need
    // both while the process shuts down, when ordinary statics could already be gone.
    static std::mutex* m = new std::mutex();
    return *m;
}
std::vector<stringAtomTable*>&
spareTables() {
    static auto* tables = new std::vector<stringAtomTable*>();
    return *tables;
}

// Its destructor runs at thread end and passes the table on with all its atoms, so headers that
// other threads point to stay readable.
struct threadTableSlot {
    stringAtomTable* table = nullptr;
    ~threadTableSlot() {
        if (nullptr != this->table) {
            std::lock_guard<std::mutex> lock(spareTablesMutex());
            spareTables().push_back(this->table);
        }
    }
};
thread_local threadTableSlot threadTable;

int
compareText(const char* a, const char* b) {
    return std::strcmp(a, b); // strcmp compares as unsigned char
}
} // namespace

//------------------------------------------------------------------------------
//  stringAtomBuffer
//------------------------------------------------------------------------------
stringAtomBuffer::~stringAtomBuffer() {
    // Every header and text lies inside these chunks, so all atoms that point into this buffer end
    // with it.
    for (char* chunk : this->chunks) {
        Memory::Free(chunk);
    }
}

//------------------------------------------------------------------------------
void
stringAtomBuffer::allocChunk() {
    char* chunk = (char*) Memory::Alloc(chunkSize);
    this->chunks.Add(chunk);
    // The unused tail of the previous chunk is left behind; strings are never moved, so headers
    // keep their addresses.
    this->curPointer = chunk;
}

//------------------------------------------------------------------------------
const stringAtomBuffer::Header*
stringAtomBuffer::AddString(const stringAtomTable* table, int32_t hash, const char* str) {
    o_assert(nullptr != table);
    o_assert(nullptr != str);
    if (this->chunks.Empty()) {
        this->allocChunk();
    }
    const int len = int(std::strlen(str));
    // Header, text and terminating zero lie in one piece. The size must be below chunkSize, so
    // that a string always fits into a fresh chunk.
    const int requiredSize = len + int(sizeof(Header)) + 1;
    o_assert(requiredSize < this->chunkSize);
    if ((this->curPointer + requiredSize) >= (this->chunks.Back() + chunkSize)) {
        this->allocChunk();
    }
    Header* head = (Header*) this->curPointer;
    char* text = this->curPointer + sizeof(Header);
    head->table = table;
    head->hash = hash;
    head->length = len;
    head->str = text;
    // The terminating zero is copied too, as lookups and comparisons use strcmp.
    Memory::Copy(str, text, len + 1);
    const int res = std::strcmp(text, str);
    o_assert(0 == res);
    uintptr_t next = uintptr_t(text + len + 1);
    // Rounds up to a multiple of 16 so that the next Header is aligned: 0x1035 becomes 0x1040,
    // while 0x1040 stays.
    next = (next + 15) & ~uintptr_t(15);
    this->curPointer = (char*) next;
    return head;
}

//------------------------------------------------------------------------------
//  stringAtomTable
//------------------------------------------------------------------------------
bool
stringAtomTable::Entry::operator<(const Entry& rhs) const {
    // Orders a bucket by text; Find's binary search depends on the same order.
    return compareText(this->header->str, rhs.header->str) < 0;
}

//------------------------------------------------------------------------------
bool
stringAtomTable::Entry::operator==(const Entry& rhs) const {
    return 0 == compareText(this->header->str, rhs.header->str);
}

//------------------------------------------------------------------------------
stringAtomTable*
stringAtomTable::ThreadLocal() {
    // Only the first call on a thread gets past this test, so later calls take no lock.
    if (nullptr == threadTable.table) {
        {
            std::lock_guard<std::mutex> lock(spareTablesMutex());
            if (!spareTables().empty()) {
                // The reused table still holds the earlier thread's atoms, so texts already in it
                // are found rather than added again. Taking it off the list under the lock gives
                // it to one thread only.
                threadTable.table = spareTables().back();
                spareTables().pop_back();
                return threadTable.table;
            }
        }
        // kept for the life of the process: headers may be read by other threads
        void* mem = Memory::Alloc(int(sizeof(stringAtomTable)));
        Memory::Clear(mem, int(sizeof(stringAtomTable)));
        threadTable.table = new (mem) stringAtomTable();
    }
    return threadTable.table;
}

//------------------------------------------------------------------------------
stringAtomTable*
stringAtomTable::ThreadLocalIfExists() {
    // Creates nothing: a thread that has not interned any text gets null, which matches no
    // header's table.
    return threadTable.table;
}

//------------------------------------------------------------------------------
const stringAtomBuffer::Header*
stringAtomTable::Find(int32_t hash, const char* str) const {
    // The mask serves as a modulo and needs NumBuckets to be a power of two; a negative hash still
    // gives an index from 0 up.
    const Set<Entry>& bucket = this->buckets[hash & (NumBuckets - 1)];
    const Entry* first = bucket.begin();
    const Entry* last = bucket.end();
    if (first == last) {
        return nullptr;
    }
    // Finds the first entry whose text is not less than str; it is a match only if the text is
    // equal, hence the test below.
    const Entry* it = std::lower_bound(first, last, str,
                                       [](const Entry& e, const char* s) { return compareText(e.header->str, s) < 0; });
    // The end must be ruled out before the entry is read; comparing the hashes first saves most
    // needless text comparisons.
    if ((it != last) && (it->header->hash == hash) && (0 == compareText(it->header->str, str))) {
        return it->header;
    }
    return nullptr;
}

//------------------------------------------------------------------------------
const stringAtomBuffer::Header*
stringAtomTable::Add(int32_t hash, const char* str) {
    // Does not look for an existing entry: the caller must have had no result from Find, as intern
    // does. One header per text and table is what StringAtom::operator== builds on.
    const stringAtomBuffer::Header* head = this->buffer.AddString(this, hash, str);
    this->count++;
    this->buckets[hash & (NumBuckets - 1)].Add(Entry{head});
    return head;
}

//------------------------------------------------------------------------------
//  StringAtom
//------------------------------------------------------------------------------
int32_t
StringAtom::HashForString(const char* str) {
    // Unsigned, so that overflow wraps around instead of being undefined.
    uint32_t h = 0;
    for (const signed char* p = (const signed char*) str; *p; p++) {
        // Bytes are taken as signed on every platform: 0xE9 counts as -23 and adds 0xFFFFFFE9. For
        // "a" the loop yields 97, then 99425, then 98928.
        h += uint32_t(int32_t(*p));
        h += (h << 10);
        h ^= (h >> 6);
    }
    h += (h << 3);
    h ^= (h >> 11);
    h += (h << 15);
    return int32_t(h);
}

//------------------------------------------------------------------------------
void
StringAtom::intern(const char* str) {
    // Null and "" both become the null header, so all empty atoms are equal by pointer and never
    // touch a table.
    if ((nullptr == str) || (0 == str[0])) {
        this->header = nullptr;
        return;
    }
    stringAtomTable* table = stringAtomTable::ThreadLocal();
    const int32_t hash = HashForString(str);
    const stringAtomBuffer::Header* head = table->Find(hash, str);
    if (nullptr == head) {
        head = table->Add(hash, str);
    }
    this->header = head;
}

//------------------------------------------------------------------------------
StringAtom::StringAtom(const char* str) {
    this->intern(str);
}

//------------------------------------------------------------------------------
StringAtom::StringAtom(const String& str) {
    this->intern(str.AsCStr());
}

//------------------------------------------------------------------------------
StringAtom::StringAtom(const StringAtom& rhs) {
    // An atom of this thread's table, or an empty one, is copied as a pointer. One from another
    // thread is interned anew here, so the copy belongs to the copying thread and compares quickly
    // with its other atoms.
    if ((nullptr == rhs.header) || (rhs.header->table == stringAtomTable::ThreadLocalIfExists())) {
        this->header = rhs.header;
    } else {
        this->intern(rhs.header->str);
    }
}

//------------------------------------------------------------------------------
StringAtom&
StringAtom::operator=(const StringAtom& rhs) {
    if (&rhs != this) {
        // Same rule as in the copy constructor: the header is shared only within the calling
        // thread's table.
        if ((nullptr == rhs.header) || (rhs.header->table == stringAtomTable::ThreadLocalIfExists())) {
            this->header = rhs.header;
        } else {
            this->intern(rhs.header->str);
        }
    }
    return *this;
}

//------------------------------------------------------------------------------
StringAtom&
StringAtom::operator=(const char* str) {
    this->intern(str);
    return *this;
}

//------------------------------------------------------------------------------
StringAtom&
StringAtom::operator=(const String& str) {
    this->intern(str.AsCStr());
    return *this;
}

//------------------------------------------------------------------------------
const char*
StringAtom::AsCStr() const {
    return this->header ? this->header->str : "";
}

//------------------------------------------------------------------------------
String
StringAtom::AsString() const {
    // Makes a full copy in a String block of its own, which can be used apart from the atom table.
    return this->header ? String(this->header->str) : String();
}

//------------------------------------------------------------------------------
int
StringAtom::Length() const {
    return this->header ? this->header->length : 0;
}

//------------------------------------------------------------------------------
bool
StringAtom::operator==(const StringAtom& rhs) const {
    if (this->header == rhs.header) {
        return true;
    }
    if ((nullptr == this->header) || (nullptr == rhs.header)) {
        return false;
    }
    // A table keeps one header per text, so two different headers of the same table mean different
    // texts.
    if (this->header->table == rhs.header->table) {
        return false;
    }
    // Across tables the stored hashes can prove a difference cheaply; equal hashes may still be a
    // collision, so the text decides.
    if (this->header->hash != rhs.header->hash) {
        return false;
    }
    return 0 == compareText(this->header->str, rhs.header->str);
}

//------------------------------------------------------------------------------
bool
StringAtom::operator<(const StringAtom& rhs) const {
    if (this->header == rhs.header) {
        return false;
    }
    // Orders by text, not by address, so the result is the same for atoms of any thread; the empty
    // atom sorts first.
    return compareText(this->AsCStr(), rhs.AsCStr()) < 0;
}

//------------------------------------------------------------------------------
bool
StringAtom::operator==(const char* rhs) const {
    if (nullptr == this->header) {
        // The empty atom equals both null and "", matching what intern makes of them.
        return (nullptr == rhs) || (0 == rhs[0]);
    }
    if (nullptr == rhs) {
        return false;
    }
    return 0 == compareText(this->header->str, rhs);
}

} // namespace Oryol
