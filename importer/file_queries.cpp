// The small per-file questions, answered from the clip header, and the fixed file-type list.
#include <cstring>

#include "handlers.h"
#include "importer_util.h"

namespace importer {

namespace {

// Answers the host's questions about the supported file types and about one open file. The type
// list comes from a fixed table, while the other handlers find the open file's private data
// through the request record and work on the clip header stored there. SetTimeInfo changes that
// header and GetTimeInfo reads the same fields back. A null record or missing private data is
// refused before anything is written.
struct FileType {
    int32_t code;
    const char* name;
    const char* extension;
};
// The row number is the index that DescribeFileType takes, so reordering rows changes which type
// an index yields.
const FileType kTypeTable[] = {
    {kFileTypeVideo, "Velmora Video File", "velv"},
    {kFileTypeImage, "Velmora Image File", "velp"},
};

}  // namespace

int32_t DescribeFileType(intptr_t index, FileTypeRec* type) {
    // The index is signed, so negative values need their own test. With two rows, 0 and 1 pass
    // while -1 and 2 give kBadIndex.
    if (index < 0 || index >= intptr_t(sizeof(kTypeTable) / sizeof(kTypeTable[0]))) return kBadIndex;
    if (type == nullptr) return kBadIndex;
    const FileType& entry = kTypeTable[index];
    type->code = entry.code;
    type->flags = 0;
    CopyText(type->formatName, sizeof(type->formatName), entry.name);
    CopyText(type->shortName, sizeof(type->shortName), entry.name);
    CopyText(type->extensions, sizeof(type->extensions), entry.extension);
    return kNoError;
}

int32_t GetPixelFormat(intptr_t index, PixelFormatRec* format) {
    if (index != 0) return kBadIndex;
    if (format == nullptr) return kBadIndex;
    const FilePrivateData* data = PrivateData(format->privateData);
    if (data == nullptr) return kNotOpen;
    // This choice decides the path in ImportFrame: planar YUV frames go through RenderYuv, BGRA
    // frames through RenderBgra.
    format->pixelFormat = data->fileType == kFileTypeVideo ? kPixelFormatYuv420 : kPixelFormatBgra;
    return kNoError;
}

int32_t GetAnalysis(AnalysisRec* analysis) {
    if (analysis == nullptr) return kNotOpen;
    const FilePrivateData* data = PrivateData(analysis->privateData);
    if (data == nullptr) return kNotOpen;
    // This text stays for any subtype other than the two tested below.
    const char* text = "RLE Compressed 8-bit RGB";
    if (data->header.videoSubtype == kSubtypeRaw) text = "Uncompressed 8-bit RGB";
    if (data->header.videoSubtype == kSubtypeV410) text = "Uncompressed 10-bit YUV (v410)";
    // A missing or empty buffer is not an error; the call succeeds and writes nothing.
    if (analysis->buffer != nullptr && analysis->bufferSize > 0) {
        CopyText(analysis->buffer, size_t(analysis->bufferSize), text);
    }
    return kNoError;
}

// Works in two calls: with a null table it reports the bytes needed, and with a table it fills the
// entries.
int32_t DescribeFrames(FrameTableRec* frames) {
    if (frames == nullptr) return kNotOpen;
    const FilePrivateData* data = PrivateData(frames->privateData);
    if (data == nullptr) return kNotOpen;
    const ClipHeader& header = data->header;
    // A negative count is treated as 0, so the reported size cannot turn negative because of it.
    const int32_t frameCount = header.frameCount > 0 ? header.frameCount : 0;
    if (frames->table == nullptr) {
        frames->tableSize = frameCount * int32_t(sizeof(FrameTableEntry));
        return kNoError;
    }
    frames->field28 = 0;
    int32_t scale = 0;
    int32_t sampleSize = 0;
    ScaleFromTicksPerFrame(data->timeSuite, header.ticksPerFrame, &scale, &sampleSize);
    // Never past the table the host sized.
    const int32_t capacity = frames->tableSize > 0 ? frames->tableSize / int32_t(sizeof(FrameTableEntry)) : 0;
    // With 100 frames and room for 60 entries, 60 are written. Entries beyond the clip's last
    // frame are left as they were.
    const int32_t count = frameCount < capacity ? frameCount : capacity;
    const uint32_t frameBytes = uint32_t(4) * uint32_t(header.width) * uint32_t(header.height);
    for (int32_t i = 0; i < count; ++i) {
        // The added constant sets the top bit, so a sample size of 1001 is stored as 0x800003E9.
        frames->table[i].sampleSize = uint32_t(sampleSize) + 0x80000000u;
        frames->table[i].frameBytes = frameBytes;
    }
    return kNoError;
}

int32_t GetPreferredFrameSize(PreferredFrameSizeRec* size) {
    if (size == nullptr) return kNotOpen;
    // Tested before the private data, so a nonzero index gives kBadFrameSizeIndex even when no
    // file is open.
    if (size->index != 0) return kBadFrameSizeIndex;
    const FilePrivateData* data = PrivateData(size->privateData);
    if (data == nullptr) return kNotOpen;
    size->width = data->header.width;
    size->height = data->header.height;
    return kNoError;
}

int32_t GetTimeInfo(TimeInfoRec* time) {
    if (time == nullptr) return kNotOpen;
    const FilePrivateData* data = PrivateData(time->privateData);
    if (data == nullptr) return kNotOpen;
    const ClipHeader& h = data->header;
    CopyText(time->timecode1, sizeof(time->timecode1), h.timecode1);
    CopyText(time->timecode2, sizeof(time->timecode2), h.timecode2);
    CopyText(time->reel1, sizeof(time->reel1), h.reel1);
    CopyText(time->reel2, sizeof(time->reel2), h.reel2);
    CopyText(time->comment, sizeof(time->comment), h.comment);
    return kNoError;
}

int32_t SetTimeInfo(TimeInfoRec* time) {
    if (time == nullptr) return kNotOpen;
    FilePrivateData* data = PrivateData(time->privateData);
    if (data == nullptr) return kNotOpen;
    // Kept with the open file only: the file reference is no file, and the camera file is never
    // written.
    ClipHeader& h = data->header;
    // The limits are now the sizes of the header's fields, not the record's. TrimFile starts from
    // a copy of this header, so text set here also ends up in a trimmed file.
    CopyText(h.timecode1, sizeof(h.timecode1), time->timecode1);
    CopyText(h.timecode2, sizeof(h.timecode2), time->timecode2);
    CopyText(h.reel1, sizeof(h.reel1), time->reel1);
    CopyText(h.reel2, sizeof(h.reel2), time->reel2);
    CopyText(h.comment, sizeof(h.comment), time->comment);
    return kNoError;
}

}  // namespace importer
