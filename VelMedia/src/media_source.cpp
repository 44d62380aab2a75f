/*
 * Forwards the public source calls to the implementation object and adds the settings dialog,
 * which it runs as a separate process. Media state lives behind impl_, while dialog_ holds the
 * last dialog launched.
 */
#include "media_source.h"

#include "dialog_process.h"
#include "media_source_impl.h"

namespace velmedia {

MediaSource::MediaSource(const std::string& path) : impl_(std::make_unique<MediaSourceImpl>(path)) {}

// Defaulted here, where both owned types are complete; the header only declares them. Members go
// in reverse order, so an open dialog is ended before the implementation closes.
MediaSource::~MediaSource() = default;

bool MediaSource::Prepare() { return impl_->Prepare(); }
void MediaSource::Close() { impl_->Close(); }
int32_t MediaSource::GetWidth() { return impl_->Width(); }
int32_t MediaSource::GetHeight() { return impl_->Height(); }
RatioPair MediaSource::GetFrameRateRatio() { return impl_->FrameRateRatio(); }
double MediaSource::GetFrameRate() { return impl_->FrameRate(); }
double MediaSource::GetDuration() { return impl_->Duration(); }
void MediaSource::SetOptions(const MediaOptions& options) { impl_->SetOptions(options); }
void MediaSource::SetMediaCase(int32_t mediaCase) { impl_->Options()->mediaCase = mediaCase; }
void MediaSource::SetStabilizationEnabled(bool enabled) { impl_->Options()->stabilizationOn = enabled ? 1 : 0; }
const SourceInfo* MediaSource::GetSourceInfo() { return impl_->Info(); }
const MediaOptions* MediaSource::GetOptions() { return impl_->Options(); }

void MediaSource::ShowSettingsDialog(MediaOptions* options, const std::string& path) {
    const SourceInfo info = *impl_->Info();
    if (options == nullptr) return;
    const std::string folder = ProgramFolder();
    // An unknown folder leaves the name empty, which Start refuses, so nothing is launched from
    // the current directory.
    const std::string program = folder.empty() ? std::string() : folder + "/ImporterDialog";
    // Destroying the old object kills and collects a dialog that is still open, so two never run
    // at once for this source.
    dialog_.reset();
    dialog_ = std::make_unique<DialogProcess>();
    // The answer comes back through the shared settings file, not through this call; a dialog
    // still open after the wait keeps running until the next launch or the source's end.
    if (dialog_->Start(program, SettingsDialogArguments(info, *options, path))) dialog_->WaitForFinished(30000);
}

bool MediaSource::HasVideo() { return impl_->HasVideo(); }
double MediaSource::GetAudioSampleRate() { return static_cast<double>(impl_->AudioSampleRate()); }
int32_t MediaSource::GetAudioChannels() { return impl_->AudioChannels(); }
RatioPair MediaSource::GetTimeBase() { return impl_->TimeBase(); }
int64_t MediaSource::GetAudioSampleCount() { return impl_->AudioSampleCount(); }
bool MediaSource::HasAudio() { return impl_->HasAudio(); }

int32_t MediaSource::GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels) {
    return impl_->GetVideoFrameBGRA(timeMs, pixels);
}

int32_t MediaSource::GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]) {
    return impl_->GetVideoFrameYUV420P(timeMs, planes, strides);
}

int32_t MediaSource::GetAudioFrame(int64_t position, int64_t count, float** channels) {
    return impl_->GetAudioFrame(position, count, channels);
}

std::string MediaSource::GetUrl() { return impl_->GetUrl(); }

}  // namespace velmedia
