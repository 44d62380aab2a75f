#pragma once

#include <cstdint>
#include <string>

#include "extra_info/io_source.h"

namespace extra_info {

// Read-only bytes of an http or https URL, one request per call, no connection kept.
// Results: 0, a libcurl code when the transfer fails, the HTTP status when it is not 2xx,
// and -1 for an answer that does not hold exactly the asked bytes, for a server that
// reports no length, and for Write and Truncate.
class HttpSource : public IOSource {
public:
    struct Timeouts {
        int64_t connect_ms = 15000;
        // A transfer that moves no byte for this long is abandoned.
        int64_t stall_s = 30;
    };

    explicit HttpSource(std::string url);
    HttpSource(std::string url, Timeouts timeouts);

    int32_t Open(uint64_t* size) override;
    int32_t Read(void* buffer, int32_t length, int64_t offset) override;
    int32_t Write(const void* buffer, int32_t length, int64_t offset) override;
    int32_t Truncate(int64_t length) override;

private:
    std::string url_;
    Timeouts timeouts_;
};

}  // namespace extra_info
