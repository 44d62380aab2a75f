// The file services the plug-in offers the host: moving, copying and deleting camera files, the
// size of a trimmed copy, and writing one (the clip header, frames each followed by "++++", then
// one block of samples per channel).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "handlers.h"
#include "importer_util.h"

namespace importer {

namespace {

// Moves, copies, deletes and trims camera files and works out the size of a trimmed copy. Copies
// and trims write through NewFile, which removes the destination again unless Keep succeeds, so
// their early returns need no cleanup of the output. WriteAll takes explicit offsets, which lets
// TrimFile fill the separate channel blocks piece by piece. TrimFile draws frames and samples from
// the open source, but turns a request for the whole clip into a plain file copy. CalcFileSize and
// TrimFile rely on the same layout constants, so a change of layout has to reach both.
constexpr char kFrameSeparator[4] = {'+', '+', '+', '+'};
constexpr int32_t kBytesPerPixel = 4;
constexpr int32_t kBytesPerSample = 4;

// The code is not itself a count: code 3 stands for six channels. An unknown code gives 0, which
// adds no audio bytes in CalcFileSize and no channel blocks in TrimFile.
int32_t ChannelCountFromCode(int32_t code) {
    switch (code) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 6;
        default: return 0;
    }
}

// pwrite may take less than it was given, so the loop goes on with the rest: if 60 of 100 bytes at
// offset 0 are taken, the next call writes 40 at offset 60. The descriptor's own position is
// neither used nor moved.
bool WriteAll(int fd, const void* data, size_t length, off_t offset) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = pwrite(fd, p, length, offset);
        // A signal arrived before any byte was written, so the same call is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // a full file system or a file-size limit
        p += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

// A file created for writing that is removed again unless it was completed.
class NewFile {
public:
    // An empty path or a failed open leaves fd_ at -1, so callers must check ok() before using
    // fd() or Keep().
    explicit NewFile(const std::string& path, mode_t mode = 0644) : path_(path) {
        // Exclusively: neither an existing file nor a planted link is written through.
        if (!path.empty()) fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    // The file is removed only if this object created it. After a failed open, for instance
    // because the path already exists, fd_ is -1 and closed_ is false, so the existing file is
    // left alone.
    ~NewFile() {
        if (fd_ >= 0) close(fd_);
        if (fd_ >= 0 || closed_) {
            if (!kept_) unlink(path_.c_str());
        }
    }
    // A copy would close the same descriptor and unlink the same path a second time.
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the file and keeps it when everything reached it.
    bool Keep() {
        const int fd = fd_;
        // Cleared before close, so the destructor cannot close the same number again even if close
        // fails. closed_ then records that a file was created.
        fd_ = -1;
        closed_ = true;
        // close can report a write error that was delayed until now. kept_ then stays false and
        // the destructor deletes the file.
        if (close(fd) != 0) return false;
        kept_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool closed_ = false;
    bool kept_ = false;
};

// Copies a regular file to a destination that must not exist yet; nothing is left on failure.
bool CopyFileExclusive(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    // The check uses the open descriptor rather than the path, so the file tested is the file that
    // is read.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    // Carries over the read, write and execute bits, less the process umask; set-id and sticky
    // bits are dropped.
    NewFile out(to, info.st_mode & 0777);
    bool ok = out.ok();
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    // End of file leaves ok true, a read error sets it false, and a failed write ends the loop
    // through its condition. An empty source gives an empty destination.
    while (ok) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = WriteAll(out.fd(), buffer.data(), size_t(n), offset);
        offset += n;
    }
    close(in);
    // Keep runs only when every step succeeded; otherwise the destructor of out removes the
    // partial copy.
    return ok && out.Keep();
}

bool MoveFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    // Like a move on the host's own system, an existing destination is not replaced.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a move between file systems falls back to copying. Any other error, such as an existing
    // destination, fails with the source untouched.
    if (errno != EXDEV) return false;
    if (!CopyFileExclusive(from, to)) return false;
    // The source is deleted only after the copy has been closed and kept.
    if (unlink(from.c_str()) == 0) return true;
    // The source stays: one file, not two.
    unlink(to.c_str());
    return false;
}

// Both a null reference and the NoFileRef marker mean there is no holder in the access record, so
// the one in the private data is used. The result can be null, and the marker must not be cast.
SourceHolder* HolderOf(FileAccessRec* access, FilePrivateData* data) {
    if (access != nullptr && access->fileRef != nullptr && access->fileRef != NoFileRef()) {
        return static_cast<SourceHolder*>(access->fileRef);
    }
    return data != nullptr ? data->holder : nullptr;
}

}  // namespace

int32_t SaveFile(SaveFileRec* save) {
    if (save == nullptr) return kSaveFailed;
    const std::string from = Utf8FromHostPath(save->sourcePath);
    const std::string to = Utf8FromHostPath(save->destinationPath);
    const bool ok = save->move != 0 ? MoveFile(from, to) : CopyFileExclusive(from, to);
    return ok ? kNoError : kSaveFailed;
}

int32_t DeleteFile(DeleteFileRec* remove) {
    if (remove == nullptr) return kDeleteFailed;
    const std::string path = Utf8FromHostPath(remove->path);
    // The empty-path test comes first, so unlink runs only with a real path.
    return !path.empty() && unlink(path.c_str()) == 0 ? kNoError : kDeleteFailed;
}

int32_t CalcFileSize(CalcSizeRec* size, FileAccessRec* access) {
    if (size == nullptr) return kSizeQueryFailed;
    // A duration of 0 asks for the size of the file on disk. Any other duration is answered from
    // the clip header, without reading the source.
    if (size->duration == 0) {
        const std::string path = access != nullptr ? Utf8FromHostPath(access->path) : std::string();
        struct stat info {};
        if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kSizeQueryFailed;
        size->size = int64_t(info.st_size);
        return kNoError;
    }
    const FilePrivateData* data = PrivateData(size->privateData);
    if (data == nullptr || size->sampleSize <= 0) return kSizeQueryFailed;
    const ClipHeader& header = data->header;
    int64_t bytes = int64_t(sizeof(ClipHeader));
    if (header.hasVideo != 0) {
        const int32_t frameBytes = kBytesPerPixel * header.width * header.height + int32_t(sizeof(kFrameSeparator));
        // Multiplying before dividing avoids rounding the frame count first. A duration of 3000
        // with a sampleSize of 1000 counts three frames, each with its separator.
        bytes += int64_t(frameBytes) * size->duration / size->sampleSize;
    }
    if (header.hasAudio != 0) {
        int64_t samples = size->duration;
        // With video present the duration is in timeScale units and has to be converted: 48000 at
        // a timeScale of 24000 is two seconds, or 96000 samples at 48000 Hz. Without video it
        // already counts samples.
        if (header.hasVideo != 0) {
            if (size->timeScale <= 0) return kSizeQueryFailed;
            samples = int64_t(double(size->duration) * header.audioSampleRate / double(size->timeScale));
        }
        bytes += samples * ChannelCountFromCode(header.channelLayout) * kBytesPerSample;
    }
    size->size = bytes;
    return kNoError;
}

// Refusals based on the request, the range or the source all come before NewFile creates the
// destination. Later failures return early and let its destructor delete the partial file.
int32_t TrimFile(FileAccessRec* access, TrimFileRec* trim) {
    if (access == nullptr || trim == nullptr) return kTrimFailed;
    FilePrivateData* data = PrivateData(trim->privateData);
    if (data == nullptr || trim->sampleSize <= 0 || trim->start < 0 || trim->duration < 0) return kTrimFailed;
    const ClipHeader& clip = data->header;
    const bool clipVideo = clip.hasVideo != 0;
    const bool clipAudio = clip.hasAudio != 0;
    const bool keepVideo = trim->keepVideo != 0 && clipVideo;
    const bool keepAudio = trim->keepAudio != 0 && clipAudio;
    const std::string destination = Utf8FromHostPath(trim->destinationPath);
    if (destination.empty()) return kTrimFailed;

    const int64_t total = int64_t(clip.frameCount) * trim->sampleSize;
    // Nothing is dropped when each stream is either wanted or absent. With 100 frames of 1001
    // units the total is 100100: that duration leads to the file copy, a longer one fails.
    if (int64_t(trim->duration) >= total && (trim->keepVideo != 0 || !clipVideo) &&
        (trim->keepAudio != 0 || !clipAudio)) {
        if (int64_t(trim->duration) > total) return kTrimFailed;
        // The whole clip: a copy of its file.
        return CopyFileExclusive(Utf8FromHostPath(access->path), destination) ? kNoError : kTrimFailed;
    }

    // The range, checked before anything is created.
    ClipHeader header = clip;
    // Division rounds down to the frame that contains the start: 2500 with a sampleSize of 1001
    // gives frame 2.
    const int64_t firstFrame = trim->start / trim->sampleSize;
    const int64_t frameCount = trim->duration / trim->sampleSize;
    const int64_t rate = int64_t(clip.audioSampleRate);
    int64_t firstSample = trim->start;
    int64_t sampleCount = trim->duration;
    // Only when both streams are kept are the times converted to samples; otherwise start and
    // duration serve as sample numbers directly. At a timeScale of 24000 and 48000 Hz, a start of
    // 24000 becomes sample 48000.
    if (keepVideo && keepAudio) {
        if (trim->timeScale <= 0) return kTrimFailed;
        firstSample = int64_t(trim->start) * rate / trim->timeScale;
        sampleCount = rate * trim->duration / trim->timeScale;
    }
    if (keepVideo) {
        // The range may end exactly at the clip's end: of 100 frames, 10 from frame 90 pass, 10
        // from frame 91 do not.
        if (firstFrame + frameCount > clip.frameCount) return kTrimFailed;
        header.frameCount = int32_t(frameCount);
        // The header must describe what is written, so the fields of a dropped stream are cleared.
        if (!keepAudio) {
            header.hasAudio = 0;
            header.audioSamples = 0;
        }
    }
    if (keepAudio) {
        // The rate is also the buffer length and the step of the audio loop below, which could not
        // advance with a rate of 0.
        if (rate <= 0 || firstSample + sampleCount > clip.audioSamples) return kTrimFailed;
        header.audioSamples = sampleCount;
        if (!keepVideo) {
            header.hasVideo = 0;
            header.frameCount = 0;
        }
    }
    SourceHolder* holder = HolderOf(access, data);
    // This shared pointer keeps the source alive for the whole trim, even if the holder lets go of
    // it.
    const std::shared_ptr<Source> source = holder != nullptr ? holder->source : nullptr;
    if ((keepVideo || keepAudio) && !source) return kTrimFailed;

    NewFile out(destination);
    if (!out.ok()) return kTrimFailed;
    if (!WriteAll(out.fd(), &header, sizeof(header), 0)) return kTrimFailed;
    off_t offset = off_t(sizeof(header));

    if (keepVideo) {
        const size_t frameBytes = size_t(kBytesPerPixel) * size_t(clip.width) * size_t(clip.height);
        std::vector<uint8_t> frame(frameBytes);
        // As many frames as the header counts, from the first frame of the range on.
        for (int64_t i = 0; i < frameCount; ++i) {
            if (source->GetVideoFrameBGRA(FrameSourceTimeMs(*data, *source, firstFrame + i), frame.data()) != 0 ||
                !WriteAll(out.fd(), frame.data(), frameBytes, offset) ||
                !WriteAll(out.fd(), kFrameSeparator, sizeof(kFrameSeparator), offset + off_t(frameBytes))) {
                return kTrimFailed;
            }
            offset += off_t(frameBytes + sizeof(kFrameSeparator));
            // A callback result of 0 cancels the trim. Frames cover the first half of the scale:
            // frame 50 of 100 reports 25.
            if (trim->progress != nullptr &&
                trim->progress(int32_t(50 * i / frameCount), 100, trim->progressContext) == 0) {
                return kTrimFailed;
            }
        }
    }

    if (keepAudio) {
        // One second at a time, every channel of the source read at once; each channel's block
        // of the file gets its piece.
        const int32_t channels = ChannelCountFromCode(clip.channelLayout);
        // The source may deliver more channels than the layout names. Each gets a buffer, but only
        // the first ones, up to the layout's count, are written.
        const int32_t sourceChannels = std::max(channels, source->GetAudioChannels());
        std::vector<std::vector<float>> buffers(static_cast<size_t>(sourceChannels),
                                                std::vector<float>(static_cast<size_t>(rate)));
        std::vector<float*> pointers;
        for (auto& buffer : buffers) pointers.push_back(buffer.data());
        for (int64_t done = 0; done < sampleCount;) {
            // The last piece may be shorter: 100000 samples at 48000 Hz are read as 48000, 48000
            // and 4000.
            const int64_t piece = std::min<int64_t>(rate, sampleCount - done);
            if (source->GetAudioFrame(firstSample + done, piece, pointers.data()) != 0) return kTrimFailed;
            for (int32_t c = 0; c < channels; ++c) {
                // Each channel's block is sampleCount samples long. With 96000 samples and 48000
                // done, channel 1 continues 576000 bytes after the start of the audio.
                const off_t at = offset + off_t((c * sampleCount + done) * kBytesPerSample);
                if (!WriteAll(out.fd(), buffers[size_t(c)].data(), size_t(piece) * kBytesPerSample, at)) {
                    return kTrimFailed;
                }
                // The value stays at 50 here, but the call still gives the host a chance to cancel
                // after each channel's piece.
                if (trim->progress != nullptr && trim->progress(50, 100, trim->progressContext) == 0) {
                    return kTrimFailed;
                }
            }
            done += piece;
        }
    }
    return out.Keep() ? kNoError : kTrimFailed;
}

}  // namespace importer
