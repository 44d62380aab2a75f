// Opening, describing, suspending and closing files.
#include <cstring>

#include "handlers.h"
#include "importer_util.h"

namespace importer {

namespace {

// Rejects a missing slot, a null reference and the all-bits-set "none", so after it succeeds
// *fileRef can be cast to SourceHolder.
bool IsFileRef(FileRef* fileRef) { return fileRef != nullptr && *fileRef != nullptr && *fileRef != NoFileRef(); }

// A zeroed block from the host; nullptr when the host has none.
Handle NewPrivateData(StdParms* stdParms) {
    if (stdParms == nullptr || stdParms->memory == nullptr) return nullptr;
    Handle handle = stdParms->memory->newHandle(int32_t(sizeof(FilePrivateData)));
    if (handle == nullptr || *handle == nullptr) return nullptr;
    // No constructor runs on this block. The zeroes are what make the later tests for a null
    // holder or basicSuite, and for hasVideo or hasAudio equal to 0, meaningful.
    std::memset(*handle, 0, sizeof(FilePrivateData));
    return handle;
}

const void* Acquire(BasicSuite* basic, const char* name, int32_t version) {
    const void* suite = nullptr;
    // A suite the host lacks becomes null and the open goes on, so each suite pointer has to be
    // tested before use, as FillVideoInfo does with timeSuite.
    if (basic->acquireSuite(name, version, &suite) != 0) return nullptr;
    return suite;
}

void ReleaseSource(SourceHolder* holder) {
    if (holder->source) {
        // Close is called explicitly because reset only drops this reference, and another
        // shared_ptr may keep the object alive. Emptying the pointer makes a second call do
        // nothing, which CloseFile relies on.
        holder->source->Close();
        holder->source.reset();
    }
}

// Copies the header that GetFileInfo has just filled into the host's record, and writes
// ticksPerFrame back into the header.
void FillVideoInfo(FilePrivateData* data, FileInfoRec* info, Source& source) {
    ClipHeader& header = data->header;
    const bool image = data->fileType == kFileTypeImage;
    if (!image && header.hasVideo == 0) {
        info->hasVideo = 0;
        info->width = 0;
        info->height = 0;
        return;
    }
    info->hasVideo = 1;
    info->subType = header.videoSubtype;
    info->width = header.width;
    info->height = header.height;
    info->depth = int16_t(header.depth);
    info->fieldType = uint8_t(header.fieldCode & 0xFF);
    info->alphaType = header.depth == 32 ? 1 : 5;
    info->pixelAspectNum = header.aspectNum;
    info->pixelAspectDen = header.aspectDen;
    // Stays 0 without a time suite, which makes ticksPerFrame 0 as well.
    int64_t ticksPerSecond = 0;
    if (data->timeSuite != nullptr) data->timeSuite->getTicksPerSecond(&ticksPerSecond);
    if (image) {
        info->isStill = 1;
        info->noDuration = 2;
        // A still counts as one frame lasting one second, in line with the 1/1 time scale and the
        // duration of 1 below.
        header.ticksPerFrame = ticksPerSecond;
        info->timeScale = 1;
        info->sampleSize = 1;
        info->duration = 1;
        return;
    }
    // The pair is in the reverse of the usual order: for 30000/1001, first is 1001 and second is
    // 30000.
    const RatioPair rate = source.GetFrameRateRatio();  // denominator, numerator
    info->timeScale = rate.second;
    info->sampleSize = rate.first;
    const double frameRate = source.GetFrameRate();
    // The fraction is cut off: 1000000 ticks per second at 30 frames per second gives 33333. The
    // test keeps a zero rate from dividing.
    header.ticksPerFrame = frameRate > 0 ? int64_t(double(ticksPerSecond) / frameRate) : 0;
    info->duration = header.frameCount * info->sampleSize;
}

}  // namespace

std::shared_ptr<Source> CreateSource(const std::string& path) {
    const MediaLibrary& library = Library();
    if (library.allocate == nullptr || library.destroy == nullptr) return nullptr;
    Source* source = library.allocate(path);
    if (source == nullptr) return nullptr;
    const MediaSourceDeleterFunc destroy = library.destroy;
    // The library that allocated the source also has to destroy it, so the pointer carries the
    // library's function instead of using delete. The function is captured by value, and the
    // deleter does not need the library table later.
    return std::shared_ptr<Source>(source, [destroy](Source* s) { destroy(s); });
}

// Serves both the first open and a reopen after SuspendFile. The first creates the private block
// and the holder; a reopen finds both and only puts a new source into the holder.
int32_t OpenFile(StdParms* stdParms, FileRef* fileRef, FileOpenRec* open) {
    if (fileRef == nullptr || open == nullptr) return kCannotOpen;
    if (open->privateData == nullptr) {
        open->privateData = NewPrivateData(stdParms);
        FilePrivateData* fresh = PrivateData(open->privateData);
        if (fresh == nullptr) return kCannotOpen;
        fresh->importerId = open->importerId;
        fresh->fileType = open->fileType;
    }
    FilePrivateData* data = PrivateData(open->privateData);
    if (data == nullptr) return kCannotOpen;
    SourceHolder* holder = IsFileRef(fileRef) ? static_cast<SourceHolder*>(*fileRef) : nullptr;
    if (holder == nullptr) {
        holder = new SourceHolder;
        *fileRef = holder;
    }
    // Set before the source is tried. After a failed open the holder therefore stays reachable
    // through both the private data and *fileRef, and CloseFile can free it.
    data->holder = holder;

    const std::string path = Utf8FromHostPath(open->path);
    std::shared_ptr<Source> source = path.empty() ? nullptr : CreateSource(path);
    if (!source || !source->Prepare()) return kCannotOpen;  // the deleter releases the new source
    // Reached only once Prepare has succeeded, so a failed reopen does not replace a source the
    // holder still has.
    holder->source = std::move(source);
    data->header.headerCode = 5;
    open->fileRef = holder;
    return kNoError;
}

int32_t GetFileInfo(StdParms* stdParms, FileRef* fileRef, FileInfoRec* info) {
    (void)fileRef;
    if (info == nullptr) return kNotOpen;
    const int32_t version = stdParms != nullptr ? stdParms->interfaceVersion : 0;
    info->interfaceFlag = version >= 6 ? 4 : 0;
    info->reserved50Value = 0;
    info->reserved54Value = 1;
    info->byte214 = 1;
    // Full-sphere footage: 360 degrees across, 180 up and down.
    info->vrProjection = 1;
    info->vrLayout = 0;
    info->vrHorizontalView = 360;
    info->vrVerticalView = 180;

    if (info->privateData == nullptr) info->privateData = NewPrivateData(stdParms);
    FilePrivateData* data = PrivateData(info->privateData);
    // After SuspendFile the holder exists but its source is empty, so a request for information
    // then gets kNotOpen until the file is opened again.
    if (data == nullptr || data->holder == nullptr || !data->holder->source) return kNotOpen;
    // A copy of the shared pointer keeps the source alive to the end of this function.
    const std::shared_ptr<Source> source = data->holder->source;
    ClipHeader& header = data->header;
    if (data->fileType == kFileTypeImage) {
        header.hasVideo = 1;
        header.videoSubtype = kSubtypeRle;
        header.width = source->GetWidth();
        header.height = source->GetHeight();
        header.depth = 32;
        header.pixelFormat = kPixelFormatBgra;
        header.frameCount = 1;
        header.aspectNum = 1;
        header.aspectDen = 1;
        header.fieldCode = 0;
    } else if (source->HasVideo()) {
        header.hasVideo = 1;
        header.videoSubtype = kSubtypeRle;
        header.width = source->GetWidth();
        header.height = source->GetHeight();
        header.depth = 32;
        header.pixelFormat = kHeaderPixelFormatVideo;
        // Cut to whole frames: 2.5 seconds at 25 frames per second is 62.5 and counts as 62.
        header.frameCount = int32_t(source->GetDuration() * source->GetFrameRate());
        header.aspectNum = 1;
        header.aspectDen = 1;
        header.fieldCode = 0;
        if (source->HasAudio()) {
            header.hasAudio = 1;
            header.audioSubtype = kSubtypeRle;
            header.audioSampleRate = source->GetAudioSampleRate();
            header.channelLayout = 1;
            header.audioSamples = source->GetAudioSampleCount();
        }
    }

    BasicSuite* basic = stdParms != nullptr && stdParms->utilities != nullptr && stdParms->utilities->getBasicSuite
                            ? stdParms->utilities->getBasicSuite()
                            : nullptr;
    // Described again (after a reopen): the suites it holds stay, so each is released once on close.
    if (basic != nullptr && data->basicSuite == nullptr) {
        data->basicSuite = basic;
        data->creatorSuite = static_cast<const CreatorSuite*>(Acquire(basic, kCreatorSuiteName, kCreatorSuiteVersion));
        data->cacheSuite = static_cast<const CacheSuite*>(Acquire(basic, kCacheSuiteName, kCacheSuiteVersion));
        data->pixelSuite = static_cast<const PixelSuite*>(Acquire(basic, kPixelSuiteName, kPixelSuiteVersion));
        data->timeSuite = static_cast<const TimeSuite*>(Acquire(basic, kTimeSuiteName, kTimeSuiteVersion));
        // This suite pointer goes into the holder, not the private block, so the holder has to
        // exist by now; the check above ensures it.
        data->holder->audioSuite = static_cast<const AudioSuite*>(Acquire(basic, kAudioSuiteName, kAudioSuiteVersion));
    }
    data->importerId = info->importerId;
    data->nextAudioPosition = 0;

    // Has to come after the header is filled and the suites are acquired, because it reads both.
    FillVideoInfo(data, info, *source);

    if (data->fileType == kFileTypeVideo && header.hasAudio != 0) {
        info->hasAudio = 1;
        info->audioChannels = source->GetAudioChannels();
        info->audioSampleRate = float(header.audioSampleRate);
        info->audioSampleType = kAudioFloat32;
        info->audioSamples = header.audioSamples;
    } else {
        info->hasAudio = 0;
    }
    return kNoError;
}

// Closes the source but keeps the holder, the private block and the suites, which lets OpenFile
// carry on with the same file reference.
int32_t SuspendFile(StdParms* stdParms, FileRef* fileRef, Handle privateData) {
    (void)stdParms;
    if (!IsFileRef(fileRef)) return kNoError;
    FilePrivateData* data = PrivateData(privateData);
    if (data != nullptr && data->holder != nullptr) ReleaseSource(data->holder);
    return kNoError;
}

int32_t CloseFile(StdParms* stdParms, FileRef* fileRef, Handle privateData) {
    if (IsFileRef(fileRef)) SuspendFile(stdParms, fileRef, privateData);
    FilePrivateData* data = PrivateData(privateData);
    if (data != nullptr && data->basicSuite != nullptr) {
        BasicSuite* basic = data->basicSuite;
        basic->releaseSuite(kCreatorSuiteName, kCreatorSuiteVersion);
        basic->releaseSuite(kCacheSuiteName, kCacheSuiteVersion);
        basic->releaseSuite(kPixelSuiteName, kPixelSuiteVersion);
        basic->releaseSuite(kTimeSuiteName, kTimeSuiteVersion);
        basic->releaseSuite(kAudioSuiteName, kAudioSuiteVersion);
    }
    if (IsFileRef(fileRef)) {
        auto* holder = static_cast<SourceHolder*>(*fileRef);
        // SuspendFile reaches the holder through the private data, this call through the file
        // reference. It closes the source when there is no private data, and does nothing if the
        // source is already gone.
        ReleaseSource(holder);
        delete holder;
        // Clears the pointer to the deleted holder, but only if the private data refers to that
        // same one.
        if (data != nullptr && data->holder == holder) data->holder = nullptr;
        *fileRef = NoFileRef();
    }
    if (privateData != nullptr && stdParms != nullptr && stdParms->memory != nullptr) {
        // Comes last because data points into this block, and the steps above still read the
        // suites and the holder from it.
        stdParms->memory->disposeHandle(privateData);
    }
    return kNoError;
}

}  // namespace importer
