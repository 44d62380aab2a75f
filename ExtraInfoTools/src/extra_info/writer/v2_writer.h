#pragma once

#include "extra_info/writer/i_writer.h"

namespace extra_info {

// Version 2: holds only a metadata frame (type 1) and a gyroscope frame (type 3), the
// gyroscope block always ahead of the metadata block.
class V2Writer : public IWriter {
public:
    using IWriter::IWriter;

    int32_t Version() override { return 2; }
    using IWriter::WriteFrame;
    int32_t WriteFrame(FrameInfo& info, const void* data, int32_t length) override;
    int32_t EraseFrame(uint8_t type) override;
    int32_t ReplaceFrame(FrameInfo& info, const void* data, int32_t length) override;

private:
    // Writes the frame's block (and, for the gyroscope, the metadata block after it) at
    // `start`, relative to the base, replacing everything from there to the end.
    int32_t WriteAt(int64_t start, FrameInfo& info, const void* data, int32_t length);
    // The metadata payload and its record, as they are in the source; empty without one.
    int32_t ReadMetadataBlock(std::vector<uint8_t>* block);
    // A reader finds a gyroscope block by the record just ahead of the metadata block; a
    // metadata block that starts the trailer at `start` must not follow bytes that look like one.
    bool LeadInReadsAsGyroRecord(int64_t start);
};

}  // namespace extra_info
