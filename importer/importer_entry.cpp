// The plug-in's only ways in: the entry point and its resource record.
#include "handlers.h"

namespace importer {

namespace {

// What a handler that threw answers.
int32_t FailureCode(int32_t selector) {
    // Selectors without a code of their own, the frame and sound reads among them, share
    // kCannotOpen. No branch returns kNoError, so a handler that threw is not reported as a
    // success.
    switch (selector) {
        case kInit: return kInitFailed;
        case kGetInfo: return kNotOpen;
        case kSaveFile: return kSaveFailed;
        case kDeleteFile: return kDeleteFailed;
        case kCalcSize: return kSizeQueryFailed;
        case kTrimFile: return kTrimFailed;
        default: return kCannotOpen;
    }
}

// The selector alone decides what the two untyped parameters point to, and nothing here can check
// it: a wrong cast would compile and read foreign memory. The record's place differs by selector;
// kSaveFile has it in param1, kImportImage in param2.
int32_t Dispatch(int32_t selector, StdParms* stdParms, void* param1, void* param2) {
    switch (selector) {
        case kInit: return Initialize(stdParms, static_cast<ImporterInfoRec*>(param1));
        case kShutdown: return Shutdown();
        // Accepted without any work; left to the default they would answer kUnsupported instead.
        case kAcknowledged23:
        case kAcknowledged24:
        case kAcknowledged43: return kNoError;
        case kCanSupplyMetadata: return kCanSupplyMetadataAnswer;
        case kOpenFile: return OpenFile(stdParms, static_cast<FileRef*>(param1), static_cast<FileOpenRec*>(param2));
        case kGetInfo: return GetFileInfo(stdParms, static_cast<FileRef*>(param1), static_cast<FileInfoRec*>(param2));
        case kSuspendFile: return SuspendFile(stdParms, static_cast<FileRef*>(param1), static_cast<Handle>(param2));
        case kCloseFile: return CloseFile(stdParms, static_cast<FileRef*>(param1), static_cast<Handle>(param2));
        case kAnalysis: return GetAnalysis(static_cast<AnalysisRec*>(param2));
        case kDescribeFrames: return DescribeFrames(static_cast<FrameTableRec*>(param2));
        // Here param1 carries a number in the pointer itself, so it is converted and must not be
        // dereferenced: a host passing 2 gives the handler the integer 2. kPixelFormat does the
        // same.
        case kFileTypes: return DescribeFileType(reinterpret_cast<intptr_t>(param1), static_cast<FileTypeRec*>(param2));
        case kPixelFormat:
            return GetPixelFormat(reinterpret_cast<intptr_t>(param1), static_cast<PixelFormatRec*>(param2));
        case kPreferredFrameSize: return GetPreferredFrameSize(static_cast<PreferredFrameSizeRec*>(param1));
        case kGetTimeInfo: return GetTimeInfo(static_cast<TimeInfoRec*>(param2));
        case kSetTimeInfo: return SetTimeInfo(static_cast<TimeInfoRec*>(param2));
        case kImportImage: return ImportFrame(stdParms, static_cast<ImportImageRec*>(param2));
        case kImportAudio: return ImportAudio(stdParms, static_cast<ImportAudioRec*>(param2));
        case kPreferences: return HandlePrefs(static_cast<FileAccessRec*>(param1), static_cast<PrefsRec*>(param2));
        case kSaveFile: return SaveFile(static_cast<SaveFileRec*>(param1));
        case kDeleteFile: return DeleteFile(static_cast<DeleteFileRec*>(param1));
        // The file access record comes second here but first in kTrimFile, so the casts of these
        // two cases cannot be copied from one another.
        case kCalcSize: return CalcFileSize(static_cast<CalcSizeRec*>(param1), static_cast<FileAccessRec*>(param2));
        case kTrimFile: return TrimFile(static_cast<FileAccessRec*>(param1), static_cast<TrimFileRec*>(param2));
        default: return kUnsupported;
    }
}

}  // namespace
}  // namespace importer

extern "C" {

// Two zero bytes, then the importer code, little-endian.
__attribute__((visibility("default"))) extern const unsigned char VelmoraImporterIMPT[6];
// A const object at namespace scope has internal linkage in C++; the extern declaration before
// this definition is what lets the symbol be exported.
const unsigned char VelmoraImporterIMPT[6] = {0, 0, 0x5F, 0x4B, 0x44, 0x53};

__attribute__((visibility("default"))) int32_t xImportEntry(int32_t selector, importer::StdParms* stdParms,
                                                            void* param1, void* param2) {
    // Nothing is thrown into the host.
    try {
        return importer::Dispatch(selector, stdParms, param1, param2);
    } catch (...) {
        // The selector is all that is left to choose an answer by, as the exception's type and
        // text are dropped.
        return importer::FailureCode(selector);
    }
}

}  // extern "C"
