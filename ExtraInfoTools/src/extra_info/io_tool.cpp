/*
 * Picks the reader or writer that matches a trailer's version and forwards frame operations to it.
 * SetupReader comes first: it detects the version and lets the reader fill state_ with version,
 * base, total length and frame index. Readers and writers are handed the same source and a pointer
 * to that state, so they work from one index. Later calls take the version from the state, except
 * where the caller of WriteFrame or a setup method names one.
 */
#include "extra_info/io_tool.h"

#include "extra_info/reader/v2_reader.h"
#include "extra_info/reader/v3_reader.h"
#include "extra_info/writer/v2_writer.h"
#include "extra_info/writer/v3_writer.h"
#include "llog/llog.h"

namespace extra_info {
namespace {

// Keeps the reader or writer in `slot` when it serves `version`; otherwise the old one goes
// before one of that version is made over the source and the state. -1 for other versions.
template <class V2, class V3, class Base>
int32_t UseVersion(std::unique_ptr<Base>* slot, int32_t version, IOSource* source, TrailerInfo* state) {
    // Repeated calls for one version reuse the object, so this is cheap enough to run before each
    // operation.
    if (*slot && (*slot)->Version() == version) return 0;
    slot->reset();
    if (version == 2) {
        *slot = std::make_unique<V2>(source, state);
    } else if (version == 3) {
        *slot = std::make_unique<V3>(source, state);
    } else {
        // The slot is already empty here, so callers must not use the reader or writer after a -1.
        return -1;
    }
    return 0;
}

}  // namespace

IOTool::IOTool(IOSource* source) : source_(source) {}

IOTool::~IOTool() = default;

int32_t IOTool::SetupReader() {
    int32_t version = 3;
    // Any nonzero answer, including a source error, moves on to the version 2 check, and it is
    // that check's code the caller gets when both fail.
    if (IsV3Trailer(source_) != 0) {
        if (int32_t rc = IsV2Trailer(source_)) return rc;
        version = 2;
    }
    if (SetupReaderForVersion(version) != 0) return -1;
    // Choosing the reader does not index anything; the frames become known through this call.
    return reader_->Open();
}

int32_t IOTool::SetupReaderForVersion(int32_t version) {
    return UseVersion<V2Reader, V3Reader>(&reader_, version, source_, &state_);
}

int32_t IOTool::SetupWriter(int32_t version) {
    return UseVersion<V2Writer, V3Writer>(&writer_, version, source_, &state_);
}

int32_t IOTool::ReadFrameInfo(uint8_t type, FrameInfo& info) {
    // Answers from the index alone, without touching the source. On a miss info is left unchanged.
    auto it = state_.frames.find(type);
    if (it == state_.frames.end()) {
        LLOG(INFO) << "cannot find frame. type=" << int(type);
        return -1;
    }
    info = it->second;
    return 0;
}

int32_t IOTool::ReadFrame(uint8_t type, void* buffer, int32_t length, int32_t offset) {
    // Looks up the version again on every read, so the reader is swapped if the shared state has
    // come to name another version.
    if (SetupReaderForVersion(state_.version) != 0) {
        LLOG(ERROR) << "cannot setup reader. ver=" << state_.version;
        return -1;
    }
    return reader_->ReadFrame(type, buffer, length, offset);
}

int32_t IOTool::ReadFrame(uint8_t type, std::istream& stream) {
    if (SetupReaderForVersion(state_.version) != 0) {
        LLOG(ERROR) << "cannot setup reader. ver=" << state_.version;
        return -1;
    }
    return reader_->ReadFrame(type, stream);
}

int32_t IOTool::WriteFrame(FrameInfo& info, const void* data, int32_t length, int32_t version) {
    if (SetupWriter(version) != 0) {
        LLOG(ERROR) << "cannot setup writer. ver=" << state_.version;
        return -1;
    }
    // Erasing the old occurrence and appending the new one is a single rewrite, so a failure
    // cannot leave the file without the frame.
    return writer_->ReplaceFrame(info, data, length);
}

int32_t IOTool::WriteFrameCurrentVersion(FrameInfo& info, const void* data, int32_t length) {
    // Relies on the state naming version 2 or 3; with another value WriteFrame returns -1 before
    // any writer is called.
    return WriteFrame(info, data, length, state_.version);
}

int32_t IOTool::WriteFrame(FrameInfo& info, std::istream& stream, int32_t version) {
    if (SetupWriter(version) != 0) {
        LLOG(ERROR) << "cannot setup writer. ver=" << state_.version;
        return -1;
    }
    return writer_->WriteFrame(info, stream);
}

int32_t IOTool::EraseFrame(uint8_t type) {
    if (SetupWriter(state_.version) != 0) {
        LLOG(ERROR) << "cannot setup writer. ver=" << state_.version;
        return -1;
    }
    return writer_->EraseFrame(type);
}

}  // namespace extra_info
