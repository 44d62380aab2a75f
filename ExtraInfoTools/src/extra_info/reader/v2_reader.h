#pragma once

#include "extra_info/reader/i_reader.h"

namespace extra_info {

// Version 2: an optional gyroscope block, then the metadata payload and its 40-byte record.
class V2Reader : public IReader {
public:
    using IReader::IReader;

    int32_t Version() override { return 2; }
    // kNoTrailer when the record is missing or its size cannot fit the file; -1 when the
    // gyroscope record's size runs past the start of the source.
    int32_t Open() override;
    int32_t ReadExtraInfo(void* buffer, uint8_t length) override;
};

}  // namespace extra_info
