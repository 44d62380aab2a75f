/*
 * Builds broken copies of a camera file for tests, leaving the source file untouched. WriteDamaged
 * loads the whole source into memory, locates the metadata frame and the raw copies of the offset
 * text while the layout is still intact, applies one kind of damage to the bytes and writes them
 * to the target. The offset-text rewrite is the exception: it goes through the extra_info reader
 * and writer, so it runs last, on the target already on disk. TrailerDamageSeeds supplies the
 * cases, and WriteUpToMovieEnd separately makes a file that ends at its moov box. Failures are
 * reported by a false return and a reason in *error.
 */
#include "TrailerDamage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "TempDir.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/serializer/cpp_json_serializer.h"
#include "extra_info/serializer/cpp_pb_serializer.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/trailer_layout.h"

namespace vel_testing {
namespace {

constexpr uint8_t kMetadataFrame = 1;
const std::string kLetters = "Thequickbrownfoxjumpsoverthelazydog";

// Keeps empty fields, so Join restores the text exactly: "2__7" gives "2", "" and "7", and an
// empty text gives one empty part.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t bar = text.find('_', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out = parts.empty() ? std::string() : parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out += "_" + parts[i];
    return out;
}

// Where the copies of the text lie in the bytes, first first.
std::vector<size_t> CopiesOf(const std::vector<uint8_t>& bytes, const std::string& text) {
    std::vector<size_t> at;
    auto from = bytes.begin();
    while (true) {
        const auto found = std::search(from, bytes.end(), text.begin(), text.end());
        if (found == bytes.end()) return at;
        at.push_back(size_t(found - bytes.begin()));
        // Resumes one byte after the start of the match, not after its end, so overlapping copies
        // count too: "aa" in "aaa" is found at 0 and 1.
        from = found + 1;
    }
}

struct MetadataFrame {
    int64_t headerAt = 0;  // the frame's 6-byte header in the file
    extra_info::FrameInfo info;
};

bool FindMetadataFrame(const std::string& path, MetadataFrame* frame, std::string* error) {
    extra_info::FileSource source(path);
    extra_info::IOTool tool(&source);
    // SetupReader has to succeed before the version or a frame can be asked for; the short-circuit
    // keeps that order. Version 3 is required because WriteDamaged patches the header at that
    // version's byte positions.
    if (tool.SetupReader() != 0 || tool.GetVersion() != 3 || tool.ReadFrameInfo(kMetadataFrame, frame->info) != 0) {
        *error = "no version-3 metadata frame in " + path;
        return false;
    }
    // A version 3 frame stores its payload first and its header after it, so the header starts
    // where the payload ends.
    frame->headerAt = tool.GetBaseOffset() + frame->info.offset + frame->info.size;
    return true;
}

bool RewriteOffset(const std::string& path, const std::string& text, std::string* error) {
    extra_info::FileSource source(path);
    extra_info::IOTool tool(&source);
    extra_info::FrameInfo info;
    if (tool.SetupReader() != 0 || tool.ReadFrameInfo(kMetadataFrame, info) != 0) {
        *error = "no metadata frame in " + path;
        return false;
    }
    std::string payload(size_t(info.size), '\0');
    if (tool.ReadFrame(kMetadataFrame, payload.data(), info.size, 0) != 0) {
        *error = "cannot read the metadata of " + path;
        return false;
    }
    std::shared_ptr<extra_info::MetadataSerializer> serializer;
    // The frame's aux byte tells how the metadata is encoded: 1 is protobuf, anything else is
    // treated as JSON. The same serializer decodes and encodes, so the frame keeps its encoding.
    if (info.aux == 1) {
        serializer = std::make_shared<extra_info::CppPbSerializer>();
    } else {
        serializer = std::make_shared<extra_info::CppJsonSerializer>();
    }
    extra_info::MetadataContainer metadata(serializer);
    if (!metadata.Deserialize(payload)) {
        *error = "the metadata of " + path + " does not decode";
        return false;
    }
    metadata.Set("offset", extra_info::MetadataValue(text));
    metadata.Set("original_offset", extra_info::MetadataValue(text));
    // The payload string is reused as output, so its new length, which may differ from info.size,
    // is what goes to WriteFrame.
    if (!metadata.Serialize(&payload) ||
        tool.WriteFrame(info, payload.data(), int32_t(payload.size()), tool.GetVersion()) != 0) {
        *error = "cannot write the metadata of " + path;
        return false;
    }
    return true;
}

}  // namespace

std::string OffsetWithNumber(const std::string& offset, size_t k, const std::string& value) {
    std::vector<std::string> parts = Split(offset);
    // Part 0 is the lens count, hence the shift by one: k = 7 replaces parts[8]. A k past the last
    // number leaves the text unchanged.
    if (k + 1 < parts.size()) parts[k + 1] = value;
    return Join(parts);
}

std::vector<TrailerDamage> TrailerDamageSeeds(const std::string& offset) {
    using Kind = TrailerDamage::Kind;
    // The lens count seeds replace everything before the first underscore, so the offset must
    // contain one; otherwise substr throws std::out_of_range.
    std::vector<TrailerDamage> seeds = {
        {"offset text overwritten with letters", Kind::kOffsetLetters, "", 0},
        {"offset text cut", Kind::kOffsetCut, "", 0},
        {"offset text shifted", Kind::kOffsetShifted, "", 0},
        {"lens 0 radius 99999999", Kind::kOffsetText, OffsetWithNumber(offset, 0, "99999999"), 0},
        {"lens 1 centre x -5000", Kind::kOffsetText, OffsetWithNumber(offset, 7, "-5000"), 0},
        {"lens 1 roll 99999999", Kind::kOffsetText, OffsetWithNumber(offset, 11, "99999999"), 0},
        {"lens height 2147483647", Kind::kOffsetText, OffsetWithNumber(offset, 13, "2147483647"), 0},
        {"lens count 0", Kind::kOffsetText, "0" + offset.substr(offset.find('_')), 0},
        {"lens count -2", Kind::kOffsetText, "-2" + offset.substr(offset.find('_')), 0},
        {"lens count 3", Kind::kOffsetText, "3" + offset.substr(offset.find('_')), 0},
        {"lens count 99999999", Kind::kOffsetText, "99999999" + offset.substr(offset.find('_')), 0},
        {"frame index: unknown metadata type", Kind::kMetadataType, "", 0},
        {"block size of gigabytes", Kind::kMetadataSize, "", 0x7ffffff0},
        {"block size 0", Kind::kMetadataSize, "", 0},
        {"negative block size", Kind::kMetadataSize, "", 0xffffff00},
        {"block overlapping its neighbour", Kind::kMetadataSizeBy, "", 24},
    };
    return seeds;
}

bool WriteDamaged(const std::string& source, const std::string& offset, const TrailerDamage& damage,
                  const std::string& target, std::string* error) {
    using Kind = TrailerDamage::Kind;
    std::vector<uint8_t> bytes = ReadFileBytes(source);
    if (bytes.empty()) {
        *error = "cannot read " + source;
        return false;
    }
    MetadataFrame frame;
    // Needed for every kind, even those that only touch the text, so a source without a version 3
    // metadata frame is always refused.
    if (!FindMetadataFrame(source, &frame, error)) return false;
    const std::vector<size_t> copies = CopiesOf(bytes, offset);
    const bool textDamage =
        damage.kind == Kind::kOffsetLetters || damage.kind == Kind::kOffsetCut || damage.kind == Kind::kOffsetShifted;
    // These three kinds patch the raw bytes and need the text to appear literally in the file. The
    // check also guards copies.front() below, which must not be called on an empty list.
    if (textDamage && copies.empty()) {
        *error = "the offset text is not in " + source;
        return false;
    }
    switch (damage.kind) {
        case Kind::kOffsetLetters:
            for (const size_t at : copies) {
                // The 35 letters repeat over longer texts and contain no underscore, so no field
                // separator survives.
                for (size_t i = 0; i < offset.size(); ++i) bytes[at + i] = uint8_t(kLetters[i % kLetters.size()]);
            }
            break;
        case Kind::kOffsetCut: {
            // With an odd length the larger part goes: of 101 characters, 50 stay and 51 are
            // erased. The file shrinks, so whatever follows moves towards the start.
            const size_t at = copies.front() + offset.size() / 2;
            bytes.erase(bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(copies.front() + offset.size()));
            break;
        }
        case Kind::kOffsetShifted:
            for (const size_t at : copies) {
                // Rotates left within the copy, so the first four characters wrap to its end:
                // "ABCDEFGH" becomes "EFGHABCD". The text must be at least four characters long.
                std::rotate(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4),
                            bytes.begin() + std::ptrdiff_t(at + offset.size()));
            }
            break;
        case Kind::kOffsetText: break;
        // The header is aux, type, then a 32-bit size, so the type is at byte 1 and the size
        // starts at byte 2.
        case Kind::kMetadataType: bytes[size_t(frame.headerAt) + 1] = 0x71; break;
        case Kind::kMetadataSize:
            // Only the low 32 bits are stored: 0xffffff00 reads back as -256 when taken as signed.
            extra_info::layout::PutU32(bytes.data() + frame.headerAt + 2, uint32_t(damage.size));
            break;
        case Kind::kMetadataSizeBy:
            // A 1000-byte payload with damage.size 24 is stated as 1024 bytes, while the payload
            // itself stays as it was.
            extra_info::layout::PutU32(bytes.data() + frame.headerAt + 2, uint32_t(frame.info.size + damage.size));
            break;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    WriteFileBytes(target, bytes);
    if (damage.kind == Kind::kOffsetText) return RewriteOffset(target, damage.text, error);
    return true;
}

bool WriteUpToMovieEnd(const std::string& source, const std::string& target, std::string* error) {
    std::ifstream in(source, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    // The cast to uint8_t comes before widening; where char is signed, a byte such as 0xf0 would
    // otherwise turn into a huge value.
    const auto byteAt = [&data](uint64_t at) { return uint64_t(uint8_t(data[size_t(at)])); };
    uint64_t at = 0;
    uint64_t movieEnd = 0;
    while (at + 8 <= data.size()) {
        // Box sizes are big-endian and include the 8-byte header: bytes 00 00 00 18 mean 24.
        uint64_t size = (byteAt(at) << 24) | (byteAt(at + 1) << 16) | (byteAt(at + 2) << 8) | byteAt(at + 3);
        // A size of 1 announces a 64-bit size in the eight bytes after the box type.
        if (size == 1 && at + 16 <= data.size()) {
            size = 0;
            for (uint64_t i = 8; i < 16; ++i) size = (size << 8) | byteAt(at + i);
        }
        // Ends the walk at the first thing that is not a complete box, such as trailer bytes.
        // Comparing with the bytes left, rather than adding size to at, cannot overflow, and the
        // lower bound of 8 guarantees progress.
        if (size < 8 || size > data.size() - at) break;
        // With several moov boxes the last one reached sets the end.
        if (data.compare(size_t(at + 4), 4, "moov") == 0) movieEnd = at + size;
        at += size;
    }
    if (movieEnd == 0) {
        *error = "no moov box in " + source;
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(data.data(), std::streamsize(movieEnd));
    if (!out) *error = "cannot write " + target;
    return bool(out);
}

}  // namespace vel_testing
