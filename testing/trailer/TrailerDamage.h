// Damage of a camera file's trailer outside its gyroscope block, field by field, as a bad card, a
// careless tool or a hand edit makes it: the lens offset text overwritten, cut or shifted, one of
// its numbers or its lens count replaced, the frame index or a block size broken. The media before
// the trailer stays whole. A small table of seeds that the tests of every path share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel_testing {

struct TrailerDamage {
    enum class Kind {
        kOffsetLetters,   // every copy of the offset text overwritten with letters, length kept
        kOffsetCut,       // the second half of the first copy of the offset text cut out of the file
        kOffsetShifted,   // every copy of the offset text shifted along by four characters
        kOffsetText,      // "offset" and "original_offset" rewritten as `text` through the trailer writer
        kMetadataType,    // the metadata frame's type in the frame index changed to an unknown one
        kMetadataSize,    // the metadata frame's header states `size` bytes
        kMetadataSizeBy,  // the metadata frame's header states `size` bytes more than it holds
    };
    std::string name;
    Kind kind = Kind::kOffsetLetters;
    std::string text;  // kOffsetText
    int64_t size = 0;  // kMetadataSize (as the header's 32 bits), kMetadataSizeBy
};

// The seeds: every field damaged once, a lens number at 99999999 and -5000, the lens count at 0, -2,
// 3 and 99999999. `offset` is the file's own offset text (two lenses).
std::vector<TrailerDamage> TrailerDamageSeeds(const std::string& offset);

// The offset text with its number k (counted from 0 after the lens count) replaced by `value`.
std::string OffsetWithNumber(const std::string& offset, size_t k, const std::string& value);

// Writes `source` damaged as said to `target`; false (with a reason) when the source does not
// carry what the damage needs.
bool WriteDamaged(const std::string& source, const std::string& offset, const TrailerDamage& damage,
                  const std::string& target, std::string* error);

// Writes the file's MP4 boxes up to the end of its moov box to `target`, as a copy that has not
// reached the camera trailer yet; false (with a reason) when the file holds no moov box.
bool WriteUpToMovieEnd(const std::string& source, const std::string& target, std::string* error);

}  // namespace vel_testing
