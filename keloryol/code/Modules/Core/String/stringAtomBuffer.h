#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::stringAtomBuffer
    @brief packs interned texts with their headers into 16 KB chunks

    Headers never move and are never freed, so they may be read from any
    thread while the owning thread keeps adding.
*/
#include <cstdint>
#include "Core/Containers/Array.h"

namespace Oryol {

class stringAtomTable;

class stringAtomBuffer {
public:
    /// header written in place in a chunk, followed by the text and its NUL
    struct Header {
        const stringAtomTable* table;
        int32_t hash;
        int32_t length;
        const char* str;
    };
    static_assert(sizeof(Header) == 24, "atom header must be 24 bytes");
    static const int chunkSize = 16384;

    stringAtomBuffer() = default;
    stringAtomBuffer(const stringAtomBuffer&) = delete;
    stringAtomBuffer& operator=(const stringAtomBuffer&) = delete;
    ~stringAtomBuffer();

    /// store a text, return its header
    const Header* AddString(const stringAtomTable* table, int32_t hash, const char* str);
    /// number of chunks allocated
    int NumChunks() const { return this->chunks.Size(); }

private:
    void allocChunk();

    Array<char*> chunks;
    char* curPointer = nullptr;
};

} // namespace Oryol
