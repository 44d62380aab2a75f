// Gyroscope samples as a damaged file may hold them, straight into the sequence stabiliser (the
// sample check of the file readers bypassed): loading and look-ups at any time stay inside the
// stabiliser's queues. The first byte picks the filter, the feed and the smoothing mode; the rest
// are 56-byte samples.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Stabilization/RawData.h"
#include "Stabilization/SequenceStabilizer.h"
#include "extra_info/serializer/gyro_data_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    // The readers' check must judge any bytes without reading past them.
    extra_info::GyroSampleFault(bytes.data(), bytes.size());
    // A few thousand samples reach every search path; more only slow the run.
    if (bytes.size() > 4096 * sizeof(kelrender::RawGyroItem)) return 0;

    const int type = (choice & 1) != 0 ? 6 : 8;
    auto gyro = std::make_shared<kelrender::FixedGyroRawData>(
        (choice >> 1) & 3, 0, std::make_shared<kelrender::MemoryBuffer<kelrender::RawGyroItem>>(bytes));
    // Modes 0 to 5 as the creators set them, 6 and 7 as a damaged project might.
    const int mode = (choice >> 5) & 7;
    kelrender::SequenceStabilizer stabilizer(gyro, nullptr, nullptr, mode, type);
    if ((choice & 8) != 0) stabilizer.SetBatchSize(64);
    stabilizer.SetBackwardPass((choice & 16) != 0 ? 1 : 0);
    stabilizer.LoadData();

    // Look-ups at the samples' own times (forward, then back), between them and far outside.
    std::vector<double> times = {0.0, -1e300, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
    const size_t n = bytes.size() / sizeof(kelrender::RawGyroItem);
    for (size_t i = 0; i < n && times.size() < 64; i += 1 + n / 32) {
        int64_t t = 0;
        std::memcpy(&t, bytes.data() + i * sizeof(kelrender::RawGyroItem), sizeof(t));
        times.push_back(static_cast<double>(t));
        times.push_back(static_cast<double>(t) + 0.5);
    }
    for (double t : times) stabilizer.GetRotation(t);
    for (auto it = times.rbegin(); it != times.rend(); ++it) stabilizer.GetRotation(*it);
    // Another mode smooths the loaded span again.
    stabilizer.SetMode((mode + 1) % 6);
    for (double t : times) stabilizer.GetRotation(t);
    return 0;
}
