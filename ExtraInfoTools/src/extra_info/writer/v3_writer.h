#pragma once

#include "extra_info/writer/i_writer.h"

namespace extra_info {

// Version 3. Every change is one rewrite of the trailer's end: the moved frames, any new
// frame and the new tail are written first and the source is cut last, so a failed step
// leaves the old trailer with all its frames.
class V3Writer : public IWriter {
public:
    using IWriter::IWriter;

    int32_t Version() override { return 3; }
    using IWriter::WriteFrame;
    int32_t WriteFrame(FrameInfo& info, const void* data, int32_t length) override;
    int32_t EraseFrame(uint8_t type) override;
    int32_t ReplaceFrame(FrameInfo& info, const void* data, int32_t length) override;

private:
    // Drops the frame of `erase_type` (when `erase` is set and it is indexed) and appends
    // `data` as a new frame (when `info` is given).
    int32_t Rewrite(bool erase, uint8_t erase_type, FrameInfo* info, const void* data, int32_t length);
};

}  // namespace extra_info
