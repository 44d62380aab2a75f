#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "extra_info/io_source.h"
#include "extra_info/trailer_info.h"

namespace extra_info {

// Writes one trailer version. Borrows the source and the shared trailer state and keeps
// the state in step with every change it makes to the source.
class IWriter {
public:
    // A state without a base gets the source's length, so a new trailer goes at the end.
    IWriter(IOSource* source, TrailerInfo* state);
    virtual ~IWriter() = default;

    virtual int32_t Version() = 0;
    // Writing from a stream is not supported: -1.
    virtual int32_t WriteFrame(FrameInfo& info, std::istream& stream);
    // Appends a frame of info.type and info.aux; sets info.offset and info.size.
    virtual int32_t WriteFrame(FrameInfo& info, const void* data, int32_t length) = 0;
    // Removes the indexed frame of the type; 0 when there is none.
    virtual int32_t EraseFrame(uint8_t type) = 0;
    // Puts `data` in place of the indexed frame of info.type in one rewrite, so a failure
    // leaves the old frame in place; a length of 0 only erases.
    virtual int32_t ReplaceFrame(FrameInfo& info, const void* data, int32_t length) = 0;

protected:
    // Writes `bytes` at `position` (absolute) over the end of the trailer, then cuts the
    // source after them when it was longer. When a step fails, the overwritten bytes are put
    // back and the source's old length restored, and the step's code is returned.
    int32_t RewriteFrom(int64_t position, const std::vector<uint8_t>& bytes);
    // Reads `length` trailer bytes that start `offset` bytes after the base.
    int32_t ReadTrailer(int64_t offset, int64_t length, std::vector<uint8_t>* bytes);
    // The end of the source as the state knows it; for a source without a trailer its length now.
    int64_t TrailerEnd();

    IOSource* source_;
    TrailerInfo* state_;
};

}  // namespace extra_info
