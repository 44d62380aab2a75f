// Runs on openal-soft's wave-file writer (configured by alsoft-wave.conf): what the render plays
// is compared with what the writer wrote.
#include "editor2/codec/ALAudioRender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "PollUntil.h"

namespace vel {
namespace {

constexpr int kRate = 48000;

// The samples of the "data" chunk of a 16-bit wave file.
std::vector<int16_t> WaveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[pos + 4], 4);
        if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            const size_t begin = pos + 8;
            const size_t end = bytes.size();  // the size field is written on close; trust the file
            std::vector<int16_t> samples((end - begin) / 2);
            std::memcpy(samples.data(), &bytes[begin], samples.size() * 2);
            return samples;
        }
        pos += 8 + size;
    }
    return {};
}

std::vector<int16_t> Tone(int frames, double frequency, double amplitude) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v =
            static_cast<int16_t>(std::lround(amplitude * 32767 * std::cos(2 * M_PI * frequency * i / kRate)));
        samples[2 * i] = v;
        samples[2 * i + 1] = v;
    }
    return samples;
}

double Energy(const std::vector<int16_t>& s, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return sum;
}

TEST(ALAudioRenderWaveTest, PlayedAudioReachesTheDeviceWithPaddedTail) {
    // openal-soft reads its configuration at its first call, which is below.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", VEL_AL_WAVE_CONF, 1);
    const char* path = VEL_AL_WAVE_FILE;
    std::remove(path);

    constexpr int kBlock = 4800;  // 100 ms
    const auto tone = Tone(kBlock * 5 + 1000, 1000, 0.5);
    ALAudioRender render;
    render.Configure(2, kRate);
    render.Play();
    for (int b = 0; b < 5; ++b)
        ASSERT_TRUE(render.Write(reinterpret_cast<const unsigned char*>(&tone[b * kBlock * 2]), kBlock * 4));
    // A short last block: queued as a full buffer whose tail is silence.
    ASSERT_TRUE(render.Write(reinterpret_cast<const unsigned char*>(&tone[5 * kBlock * 2]), 1000 * 4));
    ASSERT_TRUE(PollUntil([&] { return render.GetLantencyUs() == 0; }));
    // The writer keeps mixing (silence now) into the file: wait until the tone and its padded
    // tail have reached it.
    std::vector<int16_t> out;
    size_t start = 0;
    const size_t wanted = tone.size() + (kBlock - 1000) * 2;
    ASSERT_TRUE(PollUntil([&] {
        out = WaveSamples(path);
        start = 0;
        while (start < out.size() && out[start] == 0) ++start;
        start &= ~size_t(1);
        return start < out.size() && out.size() >= start + wanted;
    }));
    render.Stop();
    // Gain 1, same rate, no dither: the tone arrives sample for sample.
    int worst = 0;
    for (size_t i = 0; i < tone.size(); ++i) worst = std::max(worst, std::abs(int(out[start + i]) - int(tone[i])));
    EXPECT_LE(worst, 1);
    // After the short block: silence for the rest of its padded buffer.
    const size_t tail = start + tone.size();
    EXPECT_EQ(Energy(out, tail, tail + (kBlock - 1000) * 2), 0.0);
}

}  // namespace
}  // namespace vel
