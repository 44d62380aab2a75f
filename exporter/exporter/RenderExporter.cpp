/*
 * Runs an export as a chain of events on the job's dispatcher: prepare, then one process event per
 * unit read, then complete, cancel or error. Units go from the clip's reader to the render queue,
 * and the rendered outputs go on to the writer queue, where they get their final timestamps and
 * the music is mixed in. A budget per stage limits how many units are in flight. The workers store
 * their errors under a lock, and the event side picks them up at its next step. The reader, the
 * render component and clipHasAudio are shared with the workers and replaced only after both
 * queues have drained.
 */
#include "exporter/exporter/RenderExporter.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include "av_toolbox/demuxer.h"
#include "av_toolbox/ffmpeg_util.h"
#include "exporter/video/CoupleVideoReader.h"
#include "exporter/video/ImageToVideoReader.h"
#include "exporter/video/SingleVideoReader.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"

namespace vel {

const char kRenderExporterErrorDomain[] = "RenderExporter";

namespace {

constexpr int kJobSetupError = 223;
constexpr int kRenderSetupError = 224;
// Sound units a stage may hold per picture it may hold: a few kB each, and at 30 fps more than
// the sound read between two pictures.
constexpr int kSoundUnitsPerPicture = 8;

// Named values other than the reserved ones.
bool Usable(AVColorPrimaries primaries) {
    // FFmpeg has a name for the reserved values too, so they are ruled out one by one before the
    // name is asked for. Unspecified passes, which does no harm: the result is only written over a
    // value that is itself unspecified.
    return primaries != AVCOL_PRI_RESERVED0 && primaries != AVCOL_PRI_RESERVED &&
           av_color_primaries_name(primaries) != nullptr;
}
bool Usable(AVColorTransferCharacteristic transfer) {
    return transfer != AVCOL_TRC_RESERVED0 && transfer != AVCOL_TRC_RESERVED &&
           av_color_transfer_name(transfer) != nullptr;
}

// The rendered pictures keep the primaries and transfer of the source they are painted from: the
// first clip's video tags fill those the job leaves open.
void ReadSourceColors(const ExporterFileClip& clip, ExporterInfo& info) {
    const std::vector<std::string> files = clip.getFiles();
    // A clip made of a picture has no files; the colours then stay as the job gave them.
    if (files.empty()) return;
    Demuxer demuxer(files[0]);
    if (demuxer.Open() != 0) return;
    if (const AVStream* stream = demuxer.GetVideoStream()) {
        const AVCodecParameters* par = stream->codecpar;
        // Primaries and transfer are filled independently, and a value the job has set wins over
        // the file's tag.
        if (info.colorPrimaries == AVCOL_PRI_UNSPECIFIED && Usable(par->color_primaries)) {
            info.colorPrimaries = par->color_primaries;
        }
        if (info.colorTransfer == AVCOL_TRC_UNSPECIFIED && Usable(par->color_trc)) info.colorTransfer = par->color_trc;
    }
    demuxer.Close();
}

// Whether the clip's reader will hand out sound: the first file's audio, as the readers take it.
// A file that does not open counts as sounding; its reader reports the failure.
bool ClipHasSound(const ExporterFileClip& clip) {
    const std::vector<std::string> files = clip.getFiles();
    // A clip without files is a still picture and has no sound of its own.
    if (files.empty()) return false;
    Demuxer demuxer(files[0]);
    if (demuxer.OpenHeader() != 0) return true;
    const bool sound = demuxer.GetAudioStream() != nullptr;
    demuxer.Close();
    return sound;
}

}  // namespace

// Works out one consistent set of rate, time base and ticks per frame. An exact rate takes its
// numerator as the time scale: 30000/1001 gives fps 30, time base 1/30000 and 1001 ticks per
// frame. rate is only complete when null is returned.
std::shared_ptr<Error> ResolveExportVideoRate(const ExporterInfo& info, ExportVideoRate& rate) {
    if (info.frameRate) {
        const AVRational r = *info.frameRate;
        if (r.num <= 0 || r.den <= 0) return NewError(kJobSetupError, kRenderExporterErrorDomain, "invalid frame rate");
        rate.fps = static_cast<int>(static_cast<double>(r.num) / r.den + 0.5);
        // A positive rate below one half rounds to 0 here, for example 1/3 + 0.5 = 0.83, and is
        // refused as well.
        if (rate.fps <= 0) return NewError(kJobSetupError, kRenderExporterErrorDomain, "invalid frame rate");
        rate.frameRate = r;
        rate.timeBase = AVRational{1, r.num};
        rate.frameDuration = r.den;
        return nullptr;
    }
    if (info.fps <= 0) return NewError(kJobSetupError, kRenderExporterErrorDomain, "invalid frame rate");
    rate.fps = info.fps;
    rate.timeBase = AVRational{1, info.fps * 1000};
    // Whole-number settings other than 30 and 25 mean the 1000/1001 rates: 60 becomes 60000/1001,
    // about 59.94 fps, while 30 stays exactly 30000/1000.
    rate.frameDuration = (info.fps == 30 || info.fps == 25) ? 1000 : 1001;
    rate.frameRate = AVRational{info.fps * 1000, rate.frameDuration};
    return nullptr;
}

// Source frames per output frame: 60/1 into 30000/1001 gives 60 * 1001 / 30000 = 2.002, and 24/1
// into 30/1 gives 0.8, which repeats frames. An unknown rate on either side counts as equal rates.
// The casts come before the products, so large numerators do not overflow int.
double ExportFrameStep(AVRational sourceRate, AVRational exportRate) {
    if (sourceRate.num <= 0 || sourceRate.den <= 0 || exportRate.num <= 0 || exportRate.den <= 0) return 1.0;
    return (static_cast<double>(sourceRate.num) * exportRate.den) /
           (static_cast<double>(sourceRate.den) * exportRate.num);
}

// Lays the music out in order up to the first looping clip, which then fills the rest of the
// export; clips listed after it are not placed. The copies are the same shared object, not clones.
std::vector<std::shared_ptr<ExporterFileClip>> ExpandMusicClips(
    const std::vector<std::shared_ptr<ExporterFileClip>>& music, int64_t totalDuration) {
    std::vector<std::shared_ptr<ExporterFileClip>> expanded;
    for (const auto& clip : music) {
        if (!clip->loop) {
            expanded.push_back(clip);
            continue;
        }
        const int64_t length = clip->end - clip->start;
        // Checked before the division below, which a length of 0 would break.
        if (length <= 0) {
            LLOG(WARNING) << "looping music clip without length, placed once ~~~~";
            expanded.push_back(clip);
            break;
        }
        // Rounds up past the end and then adds a spare: 10000 ms of video and a 3000 ms loop give
        // n = 4 and five copies, 15000 ms of music.
        const int n = static_cast<int>(totalDuration / length + 1);
        expanded.insert(expanded.end(), static_cast<size_t>(n) + 1, clip);
        break;
    }
    return expanded;
}

RenderExporter::RenderExporter(const std::vector<std::shared_ptr<ExporterFileClip>>& clips,
                               const std::vector<std::shared_ptr<ExporterFileClip>>& musicClips, double musicWeight,
                               const std::shared_ptr<ExporterInfo>& info)
    : info(info), musicWeight(musicWeight), clips(clips) {
    // The sum has to be complete before ExpandMusicClips uses it to decide how often a loop
    // repeats.
    for (const auto& clip : clips) totalDuration += clip->getDuration();
    this->musicClips = ExpandMusicClips(musicClips, totalDuration);
    dispatcher = std::make_shared<EventDispatcher>();
    dispatcher->SetName("RenderExporter");
    dispatcher->Run();
    fpsLogger = std::make_shared<FPSLogger>("exporter");
}

RenderExporter::~RenderExporter() {
    // A render task may be waiting on a full writer queue: the render queue goes first.
    renderQueue.reset();
    writerQueue.reset();
}

void RenderExporter::start() { PostEvent(kEventPrepare); }

// Only raises a flag, which PerformProcess looks at before it reads the next unit. Once the
// complete event has been posted, a cancel no longer changes the end state.
void RenderExporter::cancel() { cancelRequested = true; }

void RenderExporter::Release() {
    // The reset makes a second call do nothing.
    if (dispatcher) {
        dispatcher->Stop();
        dispatcher->Release();
        dispatcher.reset();
    }
    LLOG(VERBOSE) << "RenderExporter release ~~~~";
}

// Bits per second times milliseconds, divided by 8000, gives bytes: 8,000,000 bit/s over 10,000 ms
// is 10,000,000 bytes. Only the video share gets the tenth on top.
int64_t RenderExporter::estimateSize() {
    const int64_t audio = static_cast<int64_t>(audioBitrate) * totalDuration / 8000;
    const int64_t video = static_cast<int64_t>(info->videoBitrate) * totalDuration / 8000;
    return audio + static_cast<int64_t>(static_cast<double>(video) * 1.1);
}

void RenderExporter::HandleEvent(const std::shared_ptr<Event>& event) {
    // A step that runs out of memory (or cannot start a thread) ends the job with that error; an
    // exception must not end the process with the output half written.
    try {
        switch (event->GetType()) {
            case kEventPrepare: return PerformPrepare();
            case kEventCancel: return PerformCancel();
            case kEventProcess: return PerformProcess();
            case kEventComplete: return PerformComplete();
            case kEventError: return PerformError();
            default: LLOG(VERBOSE) << "unknown event: " << event->GetType();
        }
    } catch (...) {
        lastError = ErrorOfException(std::current_exception(), "export");
        LLOG(ERROR) << "export step failed: " << *lastError;
        // The step may have thrown after its end state went out, for example from the caller's
        // callback; a second state must not follow.
        if (stateNotified_) return;
        // PerformError drains the queues and closes the writer, and may throw as well. The caller
        // still has to hear of the end, so the state is then reported directly.
        try {
            PerformError();
        } catch (...) {
            if (!stateNotified_) notifyEnd(kError, lastError);
        }
    }
}

void RenderExporter::notifyEnd(State state, const std::shared_ptr<Error>& error) {
    // Set before the callback runs, so an exception thrown out of it does not lead HandleEvent to
    // report again.
    stateNotified_ = true;
    notifyState(state, error);
}

void RenderExporter::PostEvent(int type) {
    // The event holds a shared pointer to the job, so the exporter has to be owned by a shared_ptr
    // before start is called.
    std::shared_ptr<EventHandler> self = shared_from_this();
    NewEvent(type, self, dispatcher)->Post();
}

std::shared_ptr<Error> RenderExporter::RenderError() {
    // The pointer is copied under the lock, so the caller can go on using the error after a worker
    // has stored its own.
    std::lock_guard<std::mutex> lock(errorMutex_);
    return renderError;
}

std::shared_ptr<Error> RenderExporter::WriterError() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return writerError;
}

void RenderExporter::StoreRenderError(const std::shared_ptr<Error>& error) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    // The first error is kept, as later ones are often its consequences. Passing null on success
    // changes nothing, so callers can hand in a step's result unchecked.
    if (!renderError) renderError = error;
}

void RenderExporter::StoreWriterError(const std::shared_ptr<Error>& error) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (!writerError) writerError = error;
}

void RenderExporter::PerformPrepare() {
    InitFFmpeg();
    if (clips.empty()) {
        lastError = NewError(kJobSetupError, kRenderExporterErrorDomain, "no clips");
        return PostEvent(kEventError);
    }
    ExportVideoRate rate;
    lastError = ResolveExportVideoRate(*info, rate);
    if (lastError) return PostEvent(kEventError);
    // Written back into the job's settings, because the picture reader and the render component
    // take the whole-number rate from there.
    info->fps = rate.fps;
    videoTimeBase = rate.timeBase;
    AVRational frameRate = rate.frameRate;
    videoFrameRate_ = rate.frameRate;

    // Software encoding gets NV12 pictures in memory, hardware encoding VideoToolbox frames.
    AVPixelFormat pixelFormat = info->softwareEncoding ? AV_PIX_FMT_NV12 : AV_PIX_FMT_VIDEOTOOLBOX;
    if (pixelFormatCallback_) pixelFormatCallback_(pixelFormat);

    // The writer's copy takes the source's colours; the job's own settings stay as given.
    auto writerInfo = std::make_shared<ExporterInfo>(*info);
    ReadSourceColors(*clips.front(), *writerInfo);
    writer = std::make_shared<VideoWriter>(writerInfo);
    writer->SetVideoInputSettingsCallback(videoInputSettingsCallback_);
    writer->SetWriterSettingsCallback(writerSettingsCallback_);
    writer->SetupVideoInput(pixelFormat, !info->softwareEncoding, &videoTimeBase, &frameRate);

    audioFrameSamples = 1024;
    audioSampleRate = 48000;
    // One tick per sample: a frame of 1024 samples lasts 1024 ticks, about 21.3 ms.
    audioTimeBase = AVRational{1, 48000};
    // Once one clip or the music sounds, the silent clips keep the track as long as the video.
    outputHasAudio_ = info->silentAudioTrack || !musicClips.empty() ||
                      std::any_of(clips.begin(), clips.end(), [](const auto& clip) { return ClipHasSound(*clip); });
    if (outputHasAudio_) {
        writer->SetupAudioInput(AV_SAMPLE_FMT_FLTP, audioSampleRate, AV_CH_LAYOUT_STEREO, audioBitrate, &audioTimeBase);
    }

    // Pictures and sound have separate limits: a queue length of 3 allows 3 pictures and 24 sound
    // units. The lower bound of 1 keeps room for sound whatever the setting is.
    writerBudget = std::make_unique<UnitBudget>(info->writerQueueLength,
                                                kSoundUnitsPerPicture * std::max(1, info->writerQueueLength));
    writerQueue = std::make_shared<knife::DispatchQueue>(0);
    lastError = writer->Start();
    if (lastError) {
        LLOG(VERBOSE) << "start writing failed ~~~~";
        // Dropped so that PerformError does not try to finish a writer that never started.
        writer.reset();
        return PostEvent(kEventError);
    }

    musicMixer = std::make_shared<BgmMixer>(AV_SAMPLE_FMT_FLTP, audioSampleRate, AV_CH_LAYOUT_STEREO, &audioTimeBase);
    musicMixer->SetExportFadeOut(totalDuration);
    lastError = musicMixer->Init(musicClips, musicWeight);
    if (lastError) return PostEvent(kEventError);

    ptsManager = std::make_shared<PtsManager>(rate.frameDuration, &videoTimeBase, audioFrameSamples, &audioTimeBase);
    renderBudget = std::make_unique<UnitBudget>(info->renderQueueLength,
                                                kSoundUnitsPerPicture * std::max(1, info->renderQueueLength));
    renderQueue = std::make_shared<knife::DispatchQueue>(0);

    // Set before the first clip is opened, since the callbacks called from InitNextFileClip are
    // given this index.
    clipIndex = 0;
    lastError = InitNextFileClip(clips.front());
    PostEvent(lastError ? kEventError : kEventProcess);
}

std::shared_ptr<Error> RenderExporter::InitNextFileClip(const std::shared_ptr<ExporterFileClip>& clip) {
    // Tasks still queued use the old reader, component and clipHasAudio without a lock, so they
    // have to be done before these are replaced. The start time below also needs the previous
    // clip's last frame to be stamped.
    WaitQueuesEmpty();

    const std::vector<std::string> files = clip->getFiles();
    // Two files are read together, one alone, and a clip without files becomes a run of still
    // pictures at the job's whole-number rate.
    if (files.size() >= 2) {
        reader = std::make_shared<CoupleVideoReader>(files[0], files[1], clip->start, clip->end, true);
    } else if (files.size() == 1) {
        reader = std::make_shared<SingleVideoReader>(files[0], clip->start, clip->end, true);
    } else {
        reader = std::make_shared<ImageToVideoReader>(info->width, info->height, info->fps, clip->end);
    }
    // Installed before Init. The machine's thread count goes in first, so the caller's callback
    // can replace it.
    reader->SetOutputSettingCallback([this](OutputSettings& settings) {
        settings[OutputSettingKey::kDecodeThreads] = knife::MachineBudget::Current().ExportDecodeThreads();
        if (outputSettingsCallback_) outputSettingsCallback_(clipIndex, settings);
    });
    if (auto error = reader->Init(info->softwareDecoding)) return error;
    // Kept for WriteUnit, which fills in silence for a clip without a sound track.
    clipHasAudio = reader->GetAudioTrack() != nullptr;

    std::shared_ptr<FrameRender> render;
    // A missing callback, a refusal and an answer without a renderer all end the job in the same
    // way.
    if (!renderSetupCallback_ || !renderSetupCallback_(clipIndex, render) || !render) {
        LLOG(INFO) << "can not configuration render ~~~~";
        return NewError(kRenderSetupError, kRenderComponentErrorDomain, "configuration render failed!");
    }

    const auto track = reader->GetVideoTrack();
    // Without a track the rate is 0/0, which ExportFrameStep turns into a step of 1.
    const AVRational sourceRate = track ? track->frameRate : AVRational{0, 0};
    const double frameStep = ExportFrameStep(sourceRate, videoFrameRate_);
    const double source = sourceRate.den != 0 ? static_cast<double>(sourceRate.num) / sourceRate.den : 0.0;
    LLOG(INFO) << "exporter fps :" << source << "    to new fps:" << info->fps;

    auto component = std::make_shared<RenderComponent>(clip, render, info);
    component->InitVideoRebuild(&videoTimeBase, frameStep, videoFrameRate_);
    if (reader->GetAudioTrack()) {
        // A muted clip still counts as having audio, so WriteUnit adds no silence for it. The
        // component's silent units have to carry the sound track instead.
        component->InitAudioRebuild(audioFrameSamples, audioSampleRate, &audioTimeBase, clip->muteAudio);
    }
    if (auto error = component->Init()) return error;

    // The first clip starts at 0. A later one starts one step after the time already reached: 967
    // ms and a step of 33 give 1000, so its first frame does not share a time with the last one
    // written.
    int64_t startMs = ptsManager->VideoTimeMs();
    if (startMs != 0) startMs += ptsManager->VideoStepMs();
    component->SetStartTime(startMs);
    renderComponent = component;
    // Queued ahead of the clip's first unit, as units are only dispatched after this function
    // returns. The capture keeps the renderer alive until then.
    renderQueue->Dispatch([render] { render->PrepareOnRenderThread(); });
    return nullptr;
}

// Handles one unit and then posts itself again, so a cancel or a worker's error is noticed between
// any two units.
void RenderExporter::PerformProcess() {
    if (cancelRequested) return PostEvent(kEventCancel);
    // Each assignment is also the test: the writer's error is only looked up when the renderer has
    // none.
    if ((lastError = RenderError()) || (lastError = WriterError())) return PostEvent(kEventError);

    std::shared_ptr<MediaUnit> unit;
    lastError = reader->NextUnit(unit);
    if (lastError) return PostEvent(kEventError);

    // No unit and no error means that the clip has been read to its end.
    if (unit) {
        if (unit->type == MediaUnit::kVideo) {
            for (const auto& sample : unit->samples) {
                // Attached before the unit is dispatched, as the render side reads it. mediaTimeMs
                // begins as the source time and is replaced by the output time before the
                // renderer's update.
                auto meta = std::make_shared<MediaSampleMeta>();
                meta->clipIndex = clipIndex;
                meta->fileIndex = clipIndex;
                meta->fileCount = static_cast<int32_t>(unit->samples.size());
                meta->sourceTimeMs = unit->time;
                meta->mediaTimeMs = unit->time;
                sample->SetMeta(meta);
            }
        }
        const bool video = unit->type == MediaUnit::kVideo;
        // Taken here and given back by the render task, which is how reading is kept from running
        // far ahead of rendering.
        renderBudget->Take(video);
        // The unit goes before its budget comes back, so the pictures held never exceed it.
        renderQueue->Dispatch([this, unit, video]() mutable {
            RenderTask(unit);
            unit.reset();
            // Reached after a failure as well, since RenderTask catches what its step throws.
            // Otherwise the reading side could wait for a place that never comes back.
            renderBudget->Give(video);
        });
    } else {
        // Has to come before the index moves on, because the task must report the clip that has
        // just ended.
        DispatchClipFinished();
        ++clipIndex;
        if (clipIndex >= static_cast<int>(clips.size())) {
            setProgress(1.0);
            return PostEvent(kEventComplete);
        }
        lastError = InitNextFileClip(clips[static_cast<size_t>(clipIndex)]);
        if (lastError) return PostEvent(kEventError);
    }

    // Nothing to measure against in an export of no length: stay at 0 until the end.
    const double done =
        totalDuration > 0 ? static_cast<double>(ptsManager->VideoTimeMs()) / static_cast<double>(totalDuration) : 0.0;
    // Measured by the timeline the writer has reached, not by what has been read. The cap covers a
    // last frame that ends up beyond the summed clip length.
    setProgress(std::min(1.0, done));
    PostEvent(kEventProcess);
}

void RenderExporter::PerformComplete() {
    setProgress(1.0);
    WaitQueuesEmpty();
    // Errors the workers stored after the last read are still errors.
    if ((lastError = RenderError()) || (lastError = WriterError())) return PostEvent(kEventError);
    // The tail uses the mixer and the writer, so it runs on the writer queue like all other
    // appends. An earlier error skips it.
    writerQueue->Dispatch([this] {
        try {
            StoreWriterError(WriterError() ? nullptr : WriteAudioTail());
        } catch (...) {
            StoreWriterError(ErrorOfException(std::current_exception(), "write"));
        }
    });
    // The result is only known once the task has run; the error is read after that and before the
    // output is closed.
    writerQueue->WaitEmpty();
    if ((lastError = WriterError())) return PostEvent(kEventError);
    if (writer) {
        lastError = writer->Finish();
        if (lastError) {
            LLOG(INFO) << "writer finish error";
            return PostEvent(kEventError);
        }
    }
    LLOG(INFO) << "finish..";
    notifyEnd(kFinished, nullptr);
}

void RenderExporter::EndClipAndDrain() {
    // The queues are missing when preparation failed early. Otherwise the clip is ended properly,
    // so a picture still held is handed on and the clip's callback runs on cancel and error too.
    if (renderQueue) {
        DispatchClipFinished();
        renderQueue->WaitEmpty();
    }
    if (writerQueue) writerQueue->WaitEmpty();
}

void RenderExporter::PerformCancel() {
    EndClipAndDrain();
    if (writer) {
        // A cancelled export still closes its output. If that fails, the job ends as an error and
        // not as cancelled.
        lastError = writer->Finish();
        if (lastError) {
            LLOG(INFO) << "writer finish error";
            return notifyEnd(kError, lastError);
        }
    }
    LLOG(INFO) << "cancel..";
    notifyEnd(kCancelled, nullptr);
}

void RenderExporter::PerformError() {
    EndClipAndDrain();
    // The result is not looked at: lastError already holds the cause and must reach the caller
    // unchanged.
    if (writer) writer->Finish();
    LLOG(INFO) << "error..";
    notifyEnd(kError, lastError);
}

void RenderExporter::DispatchClipFinished() {
    // Copied, together with the component, because the event side may move on to the next clip
    // before this task runs.
    const int index = clipIndex;
    renderQueue->Dispatch([this, index, component = renderComponent] {
        // The clip's last picture may still be held by a renderer that draws in two steps.
        if (component && !RenderError()) {
            try {
                std::vector<std::shared_ptr<MediaUnit>> outputs;
                if (auto error = component->EndClip(outputs)) {
                    StoreRenderError(error);
                } else {
                    DispatchOutputs(outputs);
                }
            } catch (...) {
                StoreRenderError(ErrorOfException(std::current_exception(), "render"));
            }
        }
        if (clipFinishedCallback_) clipFinishedCallback_(index);
    });
}

void RenderExporter::WaitQueuesEmpty() {
    // The render queue goes first, since its tasks add work to the writer queue; the other way
    // round, the writer could get new units after it was found empty.
    if (renderQueue) renderQueue->WaitEmpty();
    if (writerQueue) writerQueue->WaitEmpty();
}

void RenderExporter::RenderTask(const std::shared_ptr<MediaUnit>& unit) {
    // After the first error the remaining units are passed over quickly, so the queue still drains
    // and the budget comes back.
    if (RenderError()) return;
    try {
        // ActionUnit takes the pointer by reference and may replace it, so it works on a local
        // copy.
        std::shared_ptr<MediaUnit> input = unit;
        std::vector<std::shared_ptr<MediaUnit>> outputs;
        if (auto error = renderComponent->ActionUnit(input, outputs)) return StoreRenderError(error);
        DispatchOutputs(outputs);
    } catch (...) {
        StoreRenderError(ErrorOfException(std::current_exception(), "render"));
    }
}

void RenderExporter::DispatchOutputs(const std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    for (const auto& output : outputs) {
        const bool video = output->type == MediaUnit::kVideo;
        // Runs on the render side, which waits here while the writer is behind; this in turn slows
        // down reading.
        writerBudget->Take(video);
        writerQueue->Dispatch([this, unit = output, video]() mutable {
            WriterTask(unit);
            unit.reset();
            writerBudget->Give(video);
        });
    }
}

void RenderExporter::WriterTask(const std::shared_ptr<MediaUnit>& unit) {
    if (WriterError()) return;
    try {
        StoreWriterError(WriteUnit(unit));
    } catch (...) {
        StoreWriterError(ErrorOfException(std::current_exception(), "write"));
    }
}

std::shared_ptr<Error> RenderExporter::AppendMixedAudio() {
    std::vector<std::shared_ptr<MediaSample>> mixed;
    // One unit does not have to give one mixed frame, so whatever the mixer has ready is appended,
    // in order.
    musicMixer->TakeFrames(mixed);
    for (const auto& frame : mixed) {
        if (auto error = writer->AppendAudio(frame)) return error;
    }
    return nullptr;
}

std::shared_ptr<Error> RenderExporter::WriteUnit(const std::shared_ptr<MediaUnit>& unit) {
    if (unit->type == MediaUnit::kVideo) {
        for (const auto& sample : unit->samples) {
            fpsLogger->Inc();
            // The component's stamps start again at 0 with each clip. This one runs on across
            // clips and is what the output file gets.
            sample->GetFrame()->pts = ptsManager->NextVideoPts();
            if (auto error = writer->AppendVideo(sample)) return error;
            // A clip without sound still needs an audio track as long as its video.
            while (outputHasAudio_ && !clipHasAudio && ptsManager->AudioTimeMs() < ptsManager->VideoTimeMs()) {
                ptsManager->NextAudioPts();
                if (auto error = musicMixer->MixSilence(ptsManager->AudioTimeMs())) return error;
                if (auto error = AppendMixedAudio()) return error;
            }
        }
    } else if (unit->type == MediaUnit::kAudio) {
        // Reading this from the writer side is possible because the reader is replaced only after
        // the writer queue has drained.
        const auto track = reader->GetAudioTrack();
        for (const auto& sample : unit->samples) {
            AVFrame* frame = sample->GetFrame().get();
            frame->pts = ptsManager->NextAudioPts();
            const int64_t timeMs = ptsManager->AudioTimeMs();
            if (track) frame->pts = av_rescale_q(frame->pts, track->timeBase, audioTimeBase);
            if (auto error = musicMixer->Mix(timeMs, sample)) return error;
            if (auto error = AppendMixedAudio()) return error;
        }
    }
    return nullptr;
}

std::shared_ptr<Error> RenderExporter::WriteAudioTail() {
    // Without a sound track no audio input was set up on the writer, so nothing may be appended.
    if (!outputHasAudio_) return nullptr;
    // No clip sound is left at this point; the mixer is called without a sample, and the frames it
    // then hands out close the track.
    if (auto error = musicMixer->Mix(ptsManager->AudioTimeMs(), nullptr)) return error;
    return AppendMixedAudio();
}

}  // namespace vel
