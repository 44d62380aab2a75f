#pragma once

#include <string>

#include "extra_info/io_source.h"

namespace extra_info {

// A local file. No handle is kept between calls, so other readers may use the file meanwhile.
// Failed opens, short reads and failed writes give 1; a failed truncation gives -1.
class FileSource : public IOSource {
public:
    explicit FileSource(std::string path);

    int32_t Open(uint64_t* size) override;
    int32_t Read(void* buffer, int32_t length, int64_t offset) override;
    int32_t Write(const void* buffer, int32_t length, int64_t offset) override;
    int32_t Truncate(int64_t length) override;

private:
    std::string path_;
};

}  // namespace extra_info
