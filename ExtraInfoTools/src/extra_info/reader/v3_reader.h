#pragma once

#include "extra_info/reader/i_reader.h"

namespace extra_info {

// Version 3: a chain of {payload, 6-byte header} frames closed by a 72-byte tail.
class V3Reader : public IReader {
public:
    using IReader::IReader;

    int32_t Version() override { return 3; }
    // kNoTrailer when the tail is missing or its total cannot fit the file; -1 when a frame
    // header points outside the trailer or the chain holds more than 4096 frames. The state is
    // changed only by a successful walk.
    int32_t Open() override;
    int32_t ReadExtraInfo(void* buffer, uint8_t length) override;
};

}  // namespace extra_info
