// The selector handlers and the process-wide bindings to the media library that they share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FilePrivateData.h"
#include "HostInterface.h"
#include "source.h"

namespace importer {

// Written by selectors 0 and 1 only.
struct MediaLibrary {
    void* handle = nullptr;
    MediaSourceAllocatorFunc allocate = nullptr;
    MediaSourceDeleterFunc destroy = nullptr;
};
MediaLibrary& Library();

bool LoadMediaLibrary();

int32_t Initialize(StdParms* stdParms, ImporterInfoRec* info);
int32_t Shutdown();

int32_t OpenFile(StdParms* stdParms, FileRef* fileRef, FileOpenRec* open);
int32_t GetFileInfo(StdParms* stdParms, FileRef* fileRef, FileInfoRec* info);
int32_t SuspendFile(StdParms* stdParms, FileRef* fileRef, Handle privateData);
int32_t CloseFile(StdParms* stdParms, FileRef* fileRef, Handle privateData);

int32_t ImportFrame(StdParms* stdParms, ImportImageRec* request);
// The source time of a frame of the clip: 0 for an image.
int64_t FrameSourceTimeMs(const FilePrivateData& data, Source& source, int64_t frameIndex);
int32_t ImportAudio(StdParms* stdParms, ImportAudioRec* request);

int32_t DescribeFileType(intptr_t index, FileTypeRec* type);
int32_t GetPixelFormat(intptr_t index, PixelFormatRec* format);
int32_t GetAnalysis(AnalysisRec* analysis);
int32_t DescribeFrames(FrameTableRec* frames);
int32_t GetPreferredFrameSize(PreferredFrameSizeRec* size);
int32_t GetTimeInfo(TimeInfoRec* time);
int32_t SetTimeInfo(TimeInfoRec* time);

int32_t HandlePrefs(FileAccessRec* access, PrefsRec* prefs);
// ~/velmora/plugin.share, where the settings dialog leaves its answer; empty without a home folder.
std::string SharedSettingsPath();
// Applies a well-formed answer to *options and deletes the file, whatever it held.
void ReadSharedSettings(MediaOptions* options);

int32_t SaveFile(SaveFileRec* save);
int32_t DeleteFile(DeleteFileRec* remove);
int32_t CalcFileSize(CalcSizeRec* size, FileAccessRec* access);
int32_t TrimFile(FileAccessRec* access, TrimFileRec* trim);

// A source of the loaded library for a UTF-8 path, deleted through the library; empty on failure.
std::shared_ptr<Source> CreateSource(const std::string& path);

}  // namespace importer
