#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::stringAtomTable
    @brief the calling thread's table of interned texts (1024 sorted buckets)
*/
#include "Core/Containers/Set.h"
#include "Core/String/stringAtomBuffer.h"

namespace Oryol {

class stringAtomTable {
public:
    struct Entry {
        const stringAtomBuffer::Header* header;
        bool operator<(const Entry& rhs) const;
        bool operator==(const Entry& rhs) const;
    };
    static const int NumBuckets = 1024;

    /// the calling thread's table, created on first use
    static stringAtomTable* ThreadLocal();
    /// the calling thread's table or null when it has none yet
    static stringAtomTable* ThreadLocalIfExists();

    /// header of the text, or null
    const stringAtomBuffer::Header* Find(int32_t hash, const char* str) const;
    /// store the text, return its new header
    const stringAtomBuffer::Header* Add(int32_t hash, const char* str);
    /// number of texts stored
    int Count() const { return this->count; }

private:
    stringAtomBuffer buffer;
    int count = 0;
    Set<Entry> buckets[NumBuckets];
};

} // namespace Oryol
