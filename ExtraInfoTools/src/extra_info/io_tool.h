#pragma once

#include <cstdint>
#include <istream>
#include <memory>

#include "extra_info/io_source.h"
#include "extra_info/reader/i_reader.h"
#include "extra_info/trailer_info.h"
#include "extra_info/writer/i_writer.h"

namespace extra_info {

// Reads and rewrites the frames of a camera file's trailer. Results: 0, -1 for failures
// it logs, kNoTrailer when the source holds no trailer, or a code passed up from the
// source, reader or writer. The source is borrowed and must outlive the tool.
class IOTool {
public:
    explicit IOTool(IOSource* source);
    virtual ~IOTool();
    IOTool(const IOTool&) = delete;
    IOTool& operator=(const IOTool&) = delete;

    int32_t GetVersion() const { return state_.version; }
    int64_t GetBaseOffset() const { return state_.base; }
    int32_t GetTotalLength() const { return state_.total; }

    // Recognises the trailer version (3 first, then 2) and indexes the frames.
    int32_t SetupReader();
    int32_t ReadFrameInfo(uint8_t type, FrameInfo& info);
    // Reads `length` bytes that start `offset` bytes into the frame's payload.
    int32_t ReadFrame(uint8_t type, void* buffer, int32_t length, int32_t offset);
    // Seeks the caller's stream to the frame's payload.
    int32_t ReadFrame(uint8_t type, std::istream& stream);
    // Replaces the frame of info.type by `data` through a writer of `version`; the new frame
    // goes last and `info` then describes it. A length of 0 only erases.
    int32_t WriteFrame(FrameInfo& info, const void* data, int32_t length, int32_t version);
    int32_t WriteFrameCurrentVersion(FrameInfo& info, const void* data, int32_t length);
    // Not supported by any writer: -1.
    int32_t WriteFrame(FrameInfo& info, std::istream& stream, int32_t version);
    int32_t EraseFrame(uint8_t type);
    int32_t SetupWriter(int32_t version);
    int32_t SetupReaderForVersion(int32_t version);

private:
    IOSource* source_;
    std::unique_ptr<IReader> reader_;
    std::unique_ptr<IWriter> writer_;
    TrailerInfo state_;
};

}  // namespace extra_info
