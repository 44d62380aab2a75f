//------------------------------------------------------------------------------
//  Vertex value encodings.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Assets/Gfx/VertexWriter.h"

using namespace Oryol;

namespace {
// Copies n values, not n bytes, into a vector that gtest can compare and print as a whole. memcpy
// lets the source be a plain byte buffer with no alignment for T.
template<class T> std::vector<T>
read(const uint8_t* bytes, int n) {
    std::vector<T> v(n);
    std::memcpy(v.data(), bytes, n * sizeof(T));
    return v;
}
} // namespace

//------------------------------------------------------------------------------
TEST(VertexWriterTest, FloatFormats) {
    // Sixteen bytes hold the largest format used here, four floats. The buffer is reused, so each
    // check reads back only as many values as the call before it wrote.
    uint8_t buf[16] = {};
    EXPECT_EQ(buf + 4, VertexWriter::Write1(buf, VertexFormat::Float, 1.5f));
    // the one-value writer stores a float whatever the format says
    EXPECT_EQ(buf + 4, VertexWriter::Write1(buf, VertexFormat::UByte4N, -2.25f));
    // The value is stored as it is: UByte4N would have clamped -2.25 to 0.
    EXPECT_EQ(std::vector<float>({-2.25f}), read<float>(buf, 1));
    EXPECT_EQ(buf + 8, VertexWriter::Write2(buf, VertexFormat::Float2, 3.0f, -4.0f));
    EXPECT_EQ(std::vector<float>({3.0f, -4.0f}), read<float>(buf, 2));
    EXPECT_EQ(buf + 12, VertexWriter::Write3(buf, VertexFormat::Float3, 1e6f, 0.5f, -7.0f));
    // 1e6 comes back unchanged, since float formats are neither clamped nor scaled.
    EXPECT_EQ(std::vector<float>({1e6f, 0.5f, -7.0f}), read<float>(buf, 3));
    EXPECT_EQ(buf + 16, VertexWriter::Write4(buf, VertexFormat::Float4, 1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(std::vector<float>({1.0f, 2.0f, 3.0f, 4.0f}), read<float>(buf, 4));
    // three values into a four-value float format: w = 0
    EXPECT_EQ(buf + 16, VertexWriter::Write3(buf, VertexFormat::Float4, 5.0f, 6.0f, 7.0f));
    // The call before last left 4.0 in the fourth slot, so reading 0.0 there proves that w was
    // really written.
    EXPECT_EQ(std::vector<float>({5.0f, 6.0f, 7.0f, 0.0f}), read<float>(buf, 4));
}

//------------------------------------------------------------------------------
TEST(VertexWriterTest, ShortFormats) {
    // Rows for two-value formats fill only the first two entries of each array; the remaining ones
    // are zero and are not compared.
    struct Case {
        VertexFormat::Code fmt;
        float in[4];
        int16_t out[4];
    };
    // More worked values: 0.5 * 32767 = 16383.5 gives 16384, 0.25 * 32767 = 8191.75 gives 8192,
    // and -2 is clamped to -1 and gives -32767. Only the formats that are not normalised reach
    // -32768.
    const Case cases[] = {
        {VertexFormat::Short2N, {1.5f, -0.5f}, {32767, -16384}}, // -16383.5 goes away from zero
        {VertexFormat::Short2N, {0.5f, -2.0f}, {16384, -32767}},
        {VertexFormat::Short2, {40000.0f, -40000.0f}, {32767, -32768}},
        {VertexFormat::Short2, {2.9f, -2.9f}, {2, -2}}, // truncation toward zero
        {VertexFormat::Short4, {1.7f, -1.7f, 32767.9f, -32768.9f}, {1, -1, 32767, -32768}},
        {VertexFormat::Short4N, {0.25f, -0.25f, 1.0f, -1.0f}, {8192, -8192, 32767, -32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VertexFormat::ToString(c.fmt));
        uint8_t buf[8] = {};
        // The format decides which writer is called, because Write2 and Write4 each return null
        // for the other's formats.
        const bool two = (VertexFormat::Short2 == c.fmt) || (VertexFormat::Short2N == c.fmt);
        uint8_t* end = two ? VertexWriter::Write2(buf, c.fmt, c.in[0], c.in[1])
                           : VertexWriter::Write4(buf, c.fmt, c.in[0], c.in[1], c.in[2], c.in[3]);
        const int n = two ? 2 : 4;
        // Two bytes per component: the returned pointer is 4 bytes on for two values and 8 for
        // four.
        EXPECT_EQ(buf + 2 * n, end);
        EXPECT_EQ(std::vector<int16_t>(c.out, c.out + n), read<int16_t>(buf, n));
    }
}

//------------------------------------------------------------------------------
TEST(VertexWriterTest, ByteFormats) {
    // The expected values are ints so that one table can hold both ranges, -128 to 127 and 0 to
    // 255.
    struct Case {
        VertexFormat::Code fmt;
        float in[4];
        int out[4];
    };
    // Halves and near-halves are chosen on purpose: 0.5 * 255 = 127.5 gives 128, 0.1 * 255 = 25.5
    // gives 26, 0.002 * 255 = 0.51 gives 1, and 0.1 * 127 = 12.7 gives 13. The formats without N
    // cut the fraction off instead, so 12.9 gives 12.
    const Case cases[] = {
        {VertexFormat::UByte4N, {0.5f, 0.0f, 1.0f, 2.0f}, {128, 0, 255, 255}},
        {VertexFormat::UByte4N, {-1.0f, 0.1f, 0.9f, 0.002f}, {0, 26, 230, 1}},
        {VertexFormat::UByte4, {300.0f, -5.0f, 12.9f, 255.0f}, {255, 0, 12, 255}},
        {VertexFormat::Byte4, {200.0f, -200.0f, -3.7f, 3.7f}, {127, -128, -3, 3}},
        {VertexFormat::Byte4N, {1.0f, -1.0f, 0.5f, -0.5f}, {127, -127, 64, -64}}, // 63.5 rounds away from zero
        {VertexFormat::Byte4N, {3.0f, -3.0f, 0.0f, 0.1f}, {127, -127, 0, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VertexFormat::ToString(c.fmt));
        uint8_t buf[4] = {};
        EXPECT_EQ(buf + 4, VertexWriter::Write4(buf, c.fmt, c.in[0], c.in[1], c.in[2], c.in[3]));
        // The same byte reads differently by signedness: -127 is stored as 129, so signed formats
        // go through int8_t before the comparison.
        const bool isSigned = (VertexFormat::Byte4 == c.fmt) || (VertexFormat::Byte4N == c.fmt);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(c.out[i], isSigned ? int(int8_t(buf[i])) : int(buf[i])) << "component " << i;
        }
    }
    // three values: the fourth byte is 0
    uint8_t buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(buf + 4, VertexWriter::Write3(buf, VertexFormat::Byte4N, 1.0f, -1.0f, 0.5f));
    // The buffer was filled with 9, so a 0 here was written by the call and is not left over.
    EXPECT_EQ(0, buf[3]);
    EXPECT_EQ(127, int8_t(buf[0]));
}

//------------------------------------------------------------------------------
TEST(VertexWriterTest, Int10_2N) {
    uint8_t buf[4] = {};
    EXPECT_EQ(buf + 4, VertexWriter::Write4(buf, VertexFormat::Int10_2N, 1.0f, 0.0f, 0.5f, 1.0f));
    // x = 1 fills the low ten bits with 1023, z = 0.5 gives 511.5 and rounds to 512, and w = 1
    // gives 3. The u suffixes keep the shift into the top bits unsigned.
    EXPECT_EQ(std::vector<uint32_t>({1023u + (512u << 20) + (3u << 30)}), read<uint32_t>(buf, 1));
    EXPECT_EQ(buf + 4, VertexWriter::Write4(buf, VertexFormat::Int10_2N, 2.0f, 0.25f, -1.0f, 0.5f));
    // 2.0 is clamped to 1, 0.25 * 1023 = 255.75 gives 256, the negative z becomes 0, and w = 0.5
    // gives 1.5, which rounds to 2.
    EXPECT_EQ(std::vector<uint32_t>({1023u + (256u << 10) + (2u << 30)}), read<uint32_t>(buf, 1));
    EXPECT_EQ(buf + 4, VertexWriter::Write3(buf, VertexFormat::Int10_2N, 0.0f, 1.0f, 0.0f));
    // Write3 passes w = 0, so the top two bits stay clear and only the y field is set.
    EXPECT_EQ(std::vector<uint32_t>({1023u << 10}), read<uint32_t>(buf, 1));
}

//------------------------------------------------------------------------------
TEST(VertexWriterTest, FormatsThatDoNotFitWriteNothing) {
    // The buffer is filled with a known pattern and never reset, so the loop at the end catches a
    // stray write from any of the calls.
    uint8_t buf[16];
    std::memset(buf, 0xAB, sizeof(buf));
    // Wider formats are refused as well: Write2 does not pad missing values the way Write3 does.
    const VertexFormat::Code notTwo[] = {VertexFormat::Float,  VertexFormat::Float3, VertexFormat::Float4,
                                         VertexFormat::Byte4N, VertexFormat::Short4, VertexFormat::Int10_2N};
    for (VertexFormat::Code fmt : notTwo) {
        EXPECT_EQ(nullptr, VertexWriter::Write2(buf, fmt, 1.0f, 1.0f)) << VertexFormat::ToString(fmt);
    }
    const VertexFormat::Code notFour[] = {VertexFormat::Float, VertexFormat::Float2, VertexFormat::Float3, VertexFormat::Short2,
                                          VertexFormat::Short2N};
    for (VertexFormat::Code fmt : notFour) {
        EXPECT_EQ(nullptr, VertexWriter::Write4(buf, fmt, 1.0f, 1.0f, 1.0f, 1.0f)) << VertexFormat::ToString(fmt);
        // Float3 is the one format in this list that Write3 handles itself; it would write 12
        // bytes and spoil the pattern.
        if (VertexFormat::Float3 != fmt) {
            EXPECT_EQ(nullptr, VertexWriter::Write3(buf, fmt, 1.0f, 1.0f, 1.0f)) << VertexFormat::ToString(fmt);
        }
    }
    for (uint8_t b : buf) {
        EXPECT_EQ(0xAB, b);
    }
}
