// Free helpers of the media library around opening a recording: the log file's place, the files
// that make up a recording, which names are videos, and the lens offset a file renders with.
// No state of their own; any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kelrender {
class Asset;
class CudaFunctionSlots;
}

namespace velmedia {

// ~/velmora/velplugin.log (the folder is made when missing); empty when the system has no
// application-data location.
std::string LogFilePath();

// The files of the recording the path belongs to: the path alone, or for a two-file recording
// whose companion exists, the lens "00" file first and the lens "10" file second. The path keeps
// its spelling. Empty only for an empty path.
std::vector<std::string> ResolveSourceUrls(const std::string& path);

// Whether the path names a video file (".velv" or ".mp4", case-sensitive, after at least one
// character).
bool IsSupportedSourceName(const std::string& path);

// The offset text a file renders with: re-expressed for the sensor's window crop (by its crop
// entry, a 100 fps rate or the firmware) when the asset is a video with a crop entry; otherwise
// the text as given. The asset's camera metadata must be loaded.
std::string ResolveRenderOffset(const std::string& offset, const std::shared_ptr<kelrender::Asset>& asset);

// The CUDA driver and run-time tables the library decodes and uploads with: those of the render
// core's CUDA frame loader, so that a process loads (and logs "load cuda result: " and
// "load cuda runtime result: ") once. LoadCudaOnce fills them on its first call.
const kelrender::CudaFunctionSlots& CudaSlots();
void LoadCudaOnce();

// Before a render worker builds its engine environment: the log file (opened once per process) and,
// once per process, the line "platform setup".
void InitOryol();

}  // namespace velmedia
