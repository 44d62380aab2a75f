/*
 * Builds camera file trailers byte by byte in two layouts, version 2 and version 3, both read from
 * the end of the file backwards. Small builders make the records, V2Trailer and V3Trailer join
 * them into whole trailers, and DamagedFile puts wrong sizes into the same records to make files
 * that a reader must cope with.
 */
#include "TrailerBuilder.h"

#include <cstring>

namespace vel_testing {
namespace {

const char kMarker[] = "8db42d694ccc418790edff439fe026bf";
const char kGyroMarker[] = "9c792b1ac55c40418d36ffb0d1d16b58";

// Little-endian whatever the host; the four bytes must already exist in `out`.
void PutLE32(Bytes* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies the 32 marker characters without the closing zero.
void PutText(Bytes* out, size_t at, const char* text) { std::memcpy(out->data() + at, text, 32); }

const Bytes kMedia = PatternBytes(300, 99);

}  // namespace

// A fixed generator with wrapping arithmetic: the same size and seed give the same bytes on any
// platform.
Bytes PatternBytes(size_t size, uint32_t seed) {
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The header follows its payload, so a reader going backwards meets the size first.
Bytes V3Header(uint8_t aux, uint8_t type, uint32_t size) {
    Bytes out(6, 0);
    out[0] = aux;
    out[1] = type;
    PutLE32(&out, 2, size);
    return out;
}

// 72 bytes: 32 zeros, the total at 32, the version at 36 and the marker from 40 to the end.
Bytes V3Tail(uint32_t total, uint32_t version) {
    Bytes out(72, 0);
    PutLE32(&out, 32, total);
    PutLE32(&out, 36, version);
    PutText(&out, 40, kMarker);
    return out;
}

Bytes V3Trailer(const std::vector<TestFrame>& frames) {
    Bytes out;
    for (const auto& frame : frames) {
        out = Concat(out, frame.payload);
        out = Concat(out, V3Header(frame.aux, frame.type, static_cast<uint32_t>(frame.payload.size())));
    }
    // The total includes the tail itself: payloads of 20 and 30 bytes give 20 + 6 + 30 + 6 + 72 =
    // 134.
    return Concat(out, V3Tail(static_cast<uint32_t>(out.size() + 72)));
}

Bytes V2MetaRecord(uint32_t size, uint32_t version) {
    Bytes out(40, 0);
    PutLE32(&out, 0, size);
    PutLE32(&out, 4, version);
    PutText(&out, 8, kMarker);
    return out;
}

Bytes V2GyroRecord(uint32_t size) {
    Bytes out(44, 0);
    PutLE32(&out, 0, size);
    PutText(&out, 12, kGyroMarker);
    return out;
}

// A null `gyro` leaves out both the block and its record; the metadata record comes last either
// way.
Bytes V2Trailer(const Bytes& metadata, const Bytes* gyro) {
    Bytes out;
    if (gyro) out = Concat(*gyro, V2GyroRecord(static_cast<uint32_t>(gyro->size())));
    out = Concat(out, metadata);
    return Concat(out, V2MetaRecord(static_cast<uint32_t>(metadata.size())));
}

// Gives an empty result where the damage does not apply to the layout. Any version but 3 is built
// as version 2.
Bytes DamagedFile(int version, Damage damage) {
    const Bytes meta = PatternBytes(20, 1);
    const Bytes gyro = PatternBytes(30, 2);
    if (version == 3) {
        switch (damage) {
            case Damage::kFrameSizePastStart: {
                // Two frames; the older one's header claims more bytes than lie before it in the trailer.
                Bytes t = Concat(Concat(meta, V3Header(1, 1, 20 + 500)), Concat(gyro, V3Header(0, 3, 30)));
                return Concat(kMedia, Concat(t, V3Tail(static_cast<uint32_t>(t.size() + 72))));
            }
            case Damage::kNegativeFrameSize: {
                // As a signed 32-bit number this size is -16.
                Bytes t = Concat(meta, V3Header(1, 1, 0xFFFFFFF0u));
                return Concat(kMedia, Concat(t, V3Tail(static_cast<uint32_t>(t.size() + 72))));
            }
            case Damage::kTotalLargerThanFile: {
                Bytes t = Concat(meta, V3Header(1, 1, 20));
                // The file has only 300 + 26 + 72 = 398 bytes.
                return Concat(kMedia, Concat(t, V3Tail(100000)));
            }
            case Damage::kTotalBelowTail: return Concat(kMedia, Concat(Concat(meta, V3Header(1, 1, 20)), V3Tail(30)));
            case Damage::kShorterThanTail: {
                const Bytes tail = V3Tail(72);
                return Bytes(tail.begin() + 10, tail.end());  // 62 bytes: cut off at the front
            }
            case Damage::kGyroSizePastStart: break;
        }
    } else {
        switch (damage) {
            case Damage::kFrameSizePastStart:
            // One size covers both cases, as this layout stores no separate total.
            case Damage::kTotalLargerThanFile: return Concat(kMedia, Concat(meta, V2MetaRecord(5000)));
            case Damage::kNegativeFrameSize: return Concat(kMedia, Concat(meta, V2MetaRecord(0xFFFFFF00u)));
            case Damage::kGyroSizePastStart:
                // The metadata size is right, so a reader gets as far as the gyroscope record,
                // whose 4000 bytes exceed the 330 before it.
                return Concat(kMedia, Concat(Concat(gyro, V2GyroRecord(4000)), Concat(meta, V2MetaRecord(20))));
            case Damage::kShorterThanTail: {
                const Bytes record = V2MetaRecord(20);
                return Bytes(record.begin() + 5, record.end());  // 35 bytes
            }
            case Damage::kTotalBelowTail: break;
        }
    }
    return Bytes();
}

std::string DamageName(Damage damage) {
    switch (damage) {
        case Damage::kFrameSizePastStart: return "FrameSizePastStart";
        case Damage::kNegativeFrameSize: return "NegativeFrameSize";
        case Damage::kTotalLargerThanFile: return "TotalLargerThanFile";
        case Damage::kTotalBelowTail: return "TotalBelowTail";
        case Damage::kShorterThanTail: return "ShorterThanTail";
        case Damage::kGyroSizePastStart: return "GyroSizePastStart";
    }
    return "?";
}

}  // namespace vel_testing
