// Raw DNG photos of other directory layouts than the plain fixture's: the raw image in IFD0 or in
// a sub-IFD beside a reduced preview, with a chained thumbnail, and with maker data and a private
// tag that hold offsets into the file. A rewriter that carries any of these over into a new file
// points into data the new file does not hold.
#pragma once

#include <string>

#include "footage/RawDng.h"

namespace vel_testing {

struct RawDngStructure {
    // IFD0 an 8-bit preview with two sub-IFDs: the raw image and a half-size RGB preview.
    // Otherwise the raw image is IFD0 and the file has no sub-IFDs.
    bool subImages = true;
    // A small RGB thumbnail as the second IFD of the chain.
    bool thumbnail = false;
    // An Exif maker note and DNG private data, both with offsets into the source, and a private
    // IFD0 tag of an offset and a length.
    bool makerData = false;
};

// The private IFD0 tag of `makerData`.
constexpr int kPrivateOffsetTag = 65000;

// `stored` as the raw image of a DNG of that structure, with the camera and colour tags, Exif and
// GPS IFDs of WriteRawDng's files.
bool WriteStructuredRawDng(const std::string& path, const RawMosaic& stored, const RawDngOptions& options,
                           const RawDngStructure& structure, const std::string& model, std::string* error);

// MakeRawDngPhoto's photo and DNG, the DNG of that structure and without a trailer (the offset is
// the result's offsetText).
bool MakeStructuredRawDngPhoto(const FootageGenerator& generator, const std::string& folder,
                               const RawDngOptions& options, const RawDngStructure& structure, RawDngResult* result,
                               std::string* error);

}  // namespace vel_testing
