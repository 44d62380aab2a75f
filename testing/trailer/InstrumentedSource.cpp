/*
 * Passes calls on to the inner source while counting them, and can make one chosen write or
 * truncation fail.
 */
#include "InstrumentedSource.h"

namespace vel_testing {

int32_t InstrumentedSource::Read(void* buffer, int32_t length, int64_t offset) {
    ++reads_;
    int32_t rc = inner_->Read(buffer, length, offset);
    if (rc == 0) {
        bytes_read_ += length;
        if (offset < lowest_read_offset_) lowest_read_offset_ = offset;
    } else {
        ++failed_reads_;
    }
    return rc;
}

int32_t InstrumentedSource::Write(const void* buffer, int32_t length, int64_t offset) {
    // Counted before comparing, so the first write is 1 and 0 never matches. A partial failure of
    // 9 bytes still writes 4.
    if (++writes_ == fail_write_at_) {
        if (partial_ && length > 1) inner_->Write(buffer, length / 2, offset);
        return kInjectedWriteError;
    }
    return inner_->Write(buffer, length, offset);
}

int32_t InstrumentedSource::Truncate(int64_t length) {
    if (++truncates_ == fail_truncate_at_) return kInjectedTruncateError;
    return inner_->Truncate(length);
}

}  // namespace vel_testing
