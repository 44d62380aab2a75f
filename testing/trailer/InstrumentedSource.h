#pragma once

// A byte source wrapper for tests: counts calls and bytes, and fails the Nth write or
// truncation on purpose (optionally after writing part of the bytes, as a full disk would).

#include <cstdint>

#include "extra_info/io_source.h"

namespace vel_testing {

class InstrumentedSource : public extra_info::IOSource {
public:
    static constexpr int32_t kInjectedWriteError = 1;
    static constexpr int32_t kInjectedTruncateError = -1;

    explicit InstrumentedSource(extra_info::IOSource* inner) : inner_(inner) {}

    // 1-based index of the write / truncation that fails; 0 never fails.
    void FailWriteAt(int n, bool partial = false) {
        fail_write_at_ = n;
        partial_ = partial;
    }
    void FailTruncateAt(int n) { fail_truncate_at_ = n; }

    int reads() const { return reads_; }
    int failed_reads() const { return failed_reads_; }
    int64_t bytes_read() const { return bytes_read_; }
    // Smallest offset of a successful read; INT64_MAX before the first one.
    int64_t lowest_read_offset() const { return lowest_read_offset_; }
    int writes() const { return writes_; }
    int truncates() const { return truncates_; }
    void ResetCounts() {
        reads_ = failed_reads_ = writes_ = truncates_ = 0;
        bytes_read_ = 0;
        lowest_read_offset_ = INT64_MAX;
    }

    int32_t Open(uint64_t* size) override { return inner_->Open(size); }
    int32_t Read(void* buffer, int32_t length, int64_t offset) override;
    int32_t Write(const void* buffer, int32_t length, int64_t offset) override;
    int32_t Truncate(int64_t length) override;

private:
    extra_info::IOSource* inner_;
    int fail_write_at_ = 0;
    int fail_truncate_at_ = 0;
    bool partial_ = false;
    int reads_ = 0;
    int failed_reads_ = 0;
    int64_t bytes_read_ = 0;
    int64_t lowest_read_offset_ = INT64_MAX;
    int writes_ = 0;
    int truncates_ = 0;
};

}  // namespace vel_testing
