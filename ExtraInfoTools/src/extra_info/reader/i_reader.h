#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "extra_info/io_source.h"
#include "extra_info/trailer_info.h"

namespace extra_info {

// Reads one trailer version. Borrows the source and the shared trailer state.
class IReader {
public:
    IReader(IOSource* source, TrailerInfo* state) : source_(source), state_(state) {}
    virtual ~IReader() = default;

    virtual int32_t Version() = 0;
    // Checks the trailer, fills version, total and base and indexes the frames.
    virtual int32_t Open() = 0;
    // Seeks `stream` to the absolute offset of the frame's payload.
    virtual int32_t ReadFrame(uint8_t type, std::istream& stream);
    // Reads `length` bytes that start `offset` bytes into the frame's payload.
    virtual int32_t ReadFrame(uint8_t type, void* buffer, int32_t length, int32_t offset);
    // Reads `length` bytes from the trailer's first byte.
    virtual int32_t ReadExtraInfo(void* buffer, uint8_t length) = 0;

protected:
    // Where a frame read starts, or why it cannot: the reader logs `error` and fails with -1.
    struct FramePosition {
        int64_t absolute = 0;
        std::string error;
    };
    FramePosition Locate(uint8_t type, int64_t length, int64_t offset) const;
    // Reads `length` bytes from the trailer's first byte once Open found one; -1 when the trailer
    // is shorter.
    int32_t ReadTrailerStart(void* buffer, uint8_t length);

    IOSource* source_;
    TrailerInfo* state_;
};

}  // namespace extra_info
