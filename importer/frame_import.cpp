// Frames and sound of an open file, through its media source.
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <cstring>
#include <vector>

#include "handlers.h"
#include "importer_util.h"

namespace importer {

namespace {

// Delivers frames and sound of an open file into the host's buffers. ImportFrame settles the frame
// size, has the host create a frame, exchanges options with the source and asks the host's cache;
// on a miss it renders through RenderYuv or RenderBgra and caches the result. Both renderers write
// straight into the target at the clip's own size, and otherwise render a full frame and scale it.
// Options come before the cache lookup, because changed options make cached frames stale.
// ImportAudio uses the same holder and keeps its read position in the private data.
int32_t RenderBgra(Source& source, int64_t timeMs, const ClipHeader& header, uint8_t* pixels, int width, int height) {
    if (width == header.width && height == header.height) return source.GetVideoFrameBGRA(timeMs, pixels);
    // The library renders the clip's size only; hosts ask for smaller frames.
    std::vector<uint8_t> full(size_t(header.width) * header.height * 4);
    const int32_t result = source.GetVideoFrameBGRA(timeMs, full.data());
    if (result != 0) return result;
    libyuv::ARGBScale(full.data(), header.width * 4, header.width, header.height, pixels, width * 4, width, height,
                      libyuv::kFilterBox);
    return 0;
}

int32_t RenderYuv(Source& source, int64_t timeMs, const ClipHeader& header, uint8_t* planes[3], int32_t strides[3],
                  int width, int height) {
    if (width == header.width && height == header.height) return source.GetVideoFrameYUV420P(timeMs, planes, strides);
    const int w = header.width;
    const int h = header.height;
    // Chroma sizes round up, so an odd width of 5 gets 3 samples per row; rounding down would
    // leave the last column without chroma.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    // One block holds the Y, U and V planes in that order. A 4 by 4 frame takes 16 + 4 + 4 bytes,
    // with U at 16 and V at 20.
    std::vector<uint8_t> full(size_t(w) * h + 2 * size_t(cw) * ch);
    uint8_t* fullPlanes[3] = {full.data(), full.data() + size_t(w) * h, full.data() + size_t(w) * h + size_t(cw) * ch};
    int32_t fullStrides[3] = {w, cw, cw};
    const int32_t result = source.GetVideoFrameYUV420P(timeMs, fullPlanes, fullStrides);
    // On an error the source's code is passed on before anything is scaled into the target.
    if (result != 0) return result;
    libyuv::I420Scale(fullPlanes[0], w, fullPlanes[1], cw, fullPlanes[2], cw, w, h, planes[0], strides[0], planes[1],
                      strides[1], planes[2], strides[2], width, height, libyuv::kFilterBox);
    return 0;
}

}  // namespace

// ImportFrame and TrimFile both use this, so the same frame index asks the source for the same
// time. Milliseconds are cut off, not rounded: frame 1 at 24 frames per second gives 41. A rate of
// 0 or less gives 0.
int64_t FrameSourceTimeMs(const FilePrivateData& data, Source& source, int64_t frameIndex) {
    if (data.fileType == kFileTypeImage) return 0;
    const double rate = source.GetFrameRate();
    return rate > 0 ? int32_t(double(int32_t(frameIndex)) / rate * 1000.0) : 0;
}

int32_t ImportFrame(StdParms* stdParms, ImportImageRec* request) {
    (void)stdParms;
    if (request == nullptr || request->format == nullptr) return kCannotOpen;
    FilePrivateData* data = PrivateData(request->privateData);
    if (data == nullptr) return kCannotOpen;
    const ClipHeader& header = data->header;
    FrameFormat& format = *request->format;
    // Only when both are 0 is the clip's size filled in, and it is written back into the host's
    // record. If just one is 0, the later size check refuses the request.
    if (format.width == 0 && format.height == 0) {
        format.width = header.width;
        format.height = header.height;
    }
    FrameHandle scratch = nullptr;
    // From here on slot itself is not null, so later checks need to look only at the frame it
    // holds.
    FrameHandle* slot = request->frameSlot != nullptr ? request->frameSlot : &scratch;
    if (data->creatorSuite != nullptr) {
        const Rect bounds{0, 0, format.width, format.height};
        data->creatorSuite->createPPix(slot, kAccessReadWrite, format.pixelFormat, &bounds);
    }
    // A clip header of a file never described has no frame duration: everything is frame 0.
    const int64_t frameIndex = header.ticksPerFrame > 0 ? request->frameTime / header.ticksPerFrame : 0;

    SourceHolder* holder = data->holder;
    if (holder == nullptr || !holder->source) return kCannotOpen;

    // Only a whole options record is read or written.
    const bool hasPrefs = request->prefs != nullptr && request->prefsLength >= int32_t(sizeof(MediaOptions));
    if (hasPrefs) {
        auto* options = static_cast<MediaOptions*>(request->prefs);
        // The changed flag gives the direction: 0 fills the host's record from the source,
        // anything else applies the record to the source.
        if (options->changed == 0) {
            std::memcpy(options, holder->source->GetOptions(), sizeof(MediaOptions));
        } else {
            holder->source->SetOptions(*options);
            // Frames in the cache were rendered with the previous options.
            if (data->cacheSuite != nullptr) data->cacheSuite->flushCache();
            // Without this, the next request with the same record would apply the options and
            // flush the cache again.
            options->changed = 0;
        }
    }
    // The lookup passes the options record along with the frame index and format, so that record
    // has to be up to date by now. A result of 0 is a hit and ends the request without rendering.
    if (data->cacheSuite != nullptr &&
        data->cacheSuite->getFrameFromCache(data->importerId, 0, int32_t(frameIndex), 1, &format, slot, request->prefs,
                                            request->prefsLength) == 0) {
        return kNoError;
    }

    // Holds the source for the rest of the call, independently of the holder.
    const std::shared_ptr<Source> source = holder->source;
    const int64_t timeMs = FrameSourceTimeMs(*data, *source, frameIndex);
    // Without a creator suite nothing may have filled the slot, and rendering needs a frame and a
    // positive size.
    if (*slot == nullptr || format.width <= 0 || format.height <= 0) return -1;

    int32_t result = -1;
    if (format.pixelFormat == kPixelFormatYuv420) {
        // Acquired on the first planar frame and kept in the holder, so later frames skip this
        // step.
        if (holder->planarSuite == nullptr && data->basicSuite != nullptr) {
            const void* suite = nullptr;
            if (data->basicSuite->acquireSuite(kPlanarSuiteName, kPlanarSuiteVersion, &suite) == 0) {
                holder->planarSuite = static_cast<const PlanarSuite*>(suite);
            }
        }
        if (holder->planarSuite == nullptr) return -1;
        char* y = nullptr;
        char* u = nullptr;
        char* v = nullptr;
        int32_t strides[3] = {0, 0, 0};
        holder->planarSuite->getYuv420Planes(*slot, kAccessReadWrite, &y, &strides[0], &u, &strides[1], &v,
                                             &strides[2]);
        // The pointers start out null, so planes the suite did not provide are caught here before
        // any pixel is written.
        if (y == nullptr || u == nullptr || v == nullptr) return -1;
        uint8_t* planes[3] = {reinterpret_cast<uint8_t*>(y), reinterpret_cast<uint8_t*>(u),
                              reinterpret_cast<uint8_t*>(v)};
        result = RenderYuv(*source, timeMs, header, planes, strides, format.width, format.height);
    } else {
        if (data->pixelSuite == nullptr) return -1;
        char* pixels = nullptr;
        data->pixelSuite->getPixels(*slot, kAccessReadWrite, &pixels);
        if (pixels == nullptr) return -1;
        result = RenderBgra(*source, timeMs, header, reinterpret_cast<uint8_t*>(pixels), format.width, format.height);
    }
    // Returning here keeps a failed frame out of the cache.
    if (result != 0) return result;
    if (data->cacheSuite != nullptr) {
        data->cacheSuite->addFrameToCache(data->importerId, 0, *slot, int32_t(frameIndex), request->prefs,
                                          request->prefsLength);
    }
    return kNoError;
}

int32_t ImportAudio(StdParms* stdParms, ImportAudioRec* request) {
    (void)stdParms;
    if (request == nullptr) return kCannotOpen;
    FilePrivateData* data = PrivateData(request->privateData);
    if (data == nullptr) return kCannotOpen;
    // Anything but a video succeeds at once, with the audio buffers untouched.
    if (data->fileType != kFileTypeVideo) return kNoError;
    // The stored position is passed by address, and this runs before the source checks; moving it
    // below them would change which requests can update that position.
    const AudioRange range =
        NextAudioRange(request->position, request->size, data->header.audioSamples, &data->nextAudioPosition);
    SourceHolder* holder = data->holder;
    if (holder == nullptr || !holder->source) return kCannotOpen;
    if (!holder->source->HasAudio()) return kNoError;
    // An empty range counts as success, and the source is not asked for samples.
    if (range.count == 0) return kNoError;
    return holder->source->GetAudioFrame(range.start, range.count, request->buffers);
}

}  // namespace importer
