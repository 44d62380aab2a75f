/*
 * Runs the live preview of a project: a player decodes the project's tracks and hands each group
 * of video samples to OnVideoSampleGroup, which queues it on the source a render thread draws
 * from. The render, its delegate and its source are built first and outlast any one player, so
 * players can be stopped, recreated or suspended without touching them. A suspended player leaves
 * its position and volume behind, and ActivePlayer builds a new one from them on demand. The
 * player pointer is read with atomic loads because the player's notices and the host's calls can
 * meet on it; null means there is none at the moment.
 */
#include "project/rendering/ProjectPreviewer.h"

#include <cmath>
#include <future>
#include <new>
#include <system_error>

#include "CameraModel/CameraController.h"
#include "Core/GLTurn.h"
#include "Core/PlatformData.h"
#include "Core/private/qt/OryolWidget.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/HybridRender.h"
#include "Source/SequenceSource.h"
#include "app/StudioApplication.h"
#include "editor2/MediaSample.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/RenderTrack.h"
#include "editor2/utils/SettingKeys.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"
#include "models/ProjectSettings.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/load_cuda_context.h"
#include "utilities/metadata_cache.h"

namespace studio {

namespace {

StudioApplication* App() { return qobject_cast<StudioApplication*>(QCoreApplication::instance()); }

// Null without a StudioApplication or a current project; callers then leave project-dependent
// state at its defaults.
std::shared_ptr<ProjectSettings> CurrentSettings() {
    StudioApplication* app = App();
    return app ? app->currentProject() : nullptr;
}

// One hook for the process, made on first use. It is empty until a test sets it, and StartPlayer
// consults it only on a resume.
std::function<bool()>& ResumeFailure() {
    static std::function<bool()> fail;
    return fail;
}

}  // namespace

void ProjectPreviewer::SetResumeFailureForTesting(std::function<bool()> fail) { ResumeFailure() = std::move(fail); }

ProjectPreviewer::ProjectPreviewer(std::shared_ptr<Project> project, Oryol::OryolWidget* widget)
    : project(std::move(project)), widget(widget), cudaContext(std::make_shared<CudaContext>()) {
    // Queued delivery looks argument types up by their registered name, so both spellings of the
    // type are registered before CreateRender makes its queued connection.
    qRegisterMetaType<SphericalRenderInfo>("SphericalRenderInfo");
    qRegisterMetaType<SphericalRenderInfo>("studio::SphericalRenderInfo");
    qRegisterMetaType<std::string>("std::string");
}

ProjectPreviewer::~ProjectPreviewer() { Release(); }

// The render comes first: once it returns, the source is prepared and can take the player's first
// samples.
void ProjectPreviewer::Prepare() {
    CreateRender();
    CreatePreviwer();
}

// Gives the delegate a fresh snapshot of the workspace and project settings. Without a current
// project only the workspace values are filled in and hasProject keeps its default. Callers run it
// before asking for an update, so that the drawing finds the current values.
void ProjectPreviewer::UpdateDelegateState() {
    if (!delegate) return;
    ProjectRenderDelegate::ProjectState state;
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    state.lastPreviewPanoMode = settings->lastPreviewPanoMode();
    state.logoSize = settings->defaultLogoSize();
    if (const std::shared_ptr<ProjectSettings> current = CurrentSettings()) {
        state.hasProject = true;
        state.stabilization = current->stitching().stabilization();
        state.directionLock = current->stitching().directionalLock();
        state.shellType = current->stitching().shellType();
        const TransitionKeyFrame point0 = current->timeline().recording().keyframe("point0");
        if (const sp<KeyFrame> frame = point0.keyFrame()) {
            // Held over both reads, so that the field of view and the distance belong to the same
            // edit of the keyframe.
            std::lock_guard<std::mutex> values(KeyFrame::valuesMutex());
            state.point0Fov = frame->info.fov;
            state.point0Distance = frame->info.distance;
        }
    }
    delegate->SetProjectState(state);
}

void ProjectPreviewer::CreateRender() {
    {
        // Cleared before the new render can report, so that the wait at the end cannot be
        // satisfied by notices from an earlier one.
        std::lock_guard<std::mutex> lock(startMutex_);
        started_ = false;
        sourcePrepared_ = false;
    }
    render = std::make_shared<kelrender::HybridRender>(Oryol::Create<Oryol::PlatformData>());
    render->SetNotifyCallback(
        [this](kelrender::HybridRender::NotifyType type, int, int, const kelrender::HybridRender::State&) {
            // The delegate outlives the render thread: its models must go while the engine's graphics
            // module can still free their render objects' resources.
            if (type == kelrender::HybridRender::PRE_CLEANUP) {
                // Handled apart from the start notices below: it neither sets a flag nor wakes the
                // waiting thread.
                if (delegate) delegate->ReleaseModels();
                return;
            }
            // Frames queued before the source is prepared are dropped: a still's only frame would be.
            if (type != kelrender::HybridRender::INITED && type != kelrender::HybridRender::SOURCE_PREPARED) return;
            std::lock_guard<std::mutex> lock(startMutex_);
            (type == kelrender::HybridRender::INITED ? started_ : sourcePrepared_) = true;
            startCondition_.notify_all();
        });
    render->SetFrameRate(30);
    render->SetRootRenderModel(std::make_shared<kelrender::SphereRenderModel>(
        kelrender::RenderModelType(kelrender::RenderModelType::SPHERE_EQUIRECTANGULAR),
        kelrender::CameraControllerFactory::GetDefault()));
    // Delegate, options and source are all in place before Start, since the render thread begins
    // to use them from there on.
    delegate = std::make_shared<ProjectRenderDelegate>(project, render);
    UpdateDelegateState();

    StitchingOptions logo;
    logo.logoEnabledChanged = true;
    logo.logoEnabled = WorkspaceSettings::instance()->defaultLogoEnabled();
    logo.logoPathChanged = true;
    logo.logoPath = WorkspaceSettings::instance()->defaultLogoPath().toLocal8Bit().constData();
    delegate->UpdateStitchingOptions(QVariant::fromValue(logo));

    sequenceSource = std::make_shared<kelrender::SequenceSource>(1);
    sequenceSource->SetUpdateListener(delegate.get());
    render->SetSource(sequenceSource);
    render->Start();
    if (widget) widget->SetRenderer(render.get());
    // Queued, so the slot runs on this object's thread with its own copy of the keyframe,
    // whichever thread the delegate emits from.
    connect(delegate.get(), &ProjectRenderDelegate::cameraTransformChanged, this,
            &ProjectPreviewer::onCameraTransformChanged, Qt::QueuedConnection);

    // The render thread prepares the source in the GL turn.
    const Oryol::GLTurn::Suspended free;
    // Declared after the suspension, so the mutex is released before the suspension ends. The
    // predicate needs both notices, in either order, and also accepts those that came before the
    // wait began.
    std::unique_lock<std::mutex> lock(startMutex_);
    startCondition_.wait(lock, [this] { return started_ && sourcePrepared_; });
}

// Does nothing while a player exists, so a caller who wants a new one must empty the pointer
// first. Only a resume turns exceptions into a reported failure; on a first start they reach the
// caller.
void ProjectPreviewer::CreatePreviwer(int64_t startMs, bool resume) {
    if (std::atomic_load(&player)) return;
    if (!resume) {
        StartPlayer(startMs, false);
        return;
    }
    // Memory an export took meanwhile can fail the start: the file itself opened before.
    try {
        // The exceptions can come from this thread, from std::async failing to start its thread,
        // or from the sound's build, whose exception is rethrown when its result is fetched.
        StartPlayer(startMs, true);
    } catch (const std::bad_alloc&) {
        FailResume();
    } catch (const std::system_error&) {
        FailResume();
    }
}

// Takes the half-started player out of the shared pointer before releasing it, so later loads find
// null. The position hold stays on: a player let go at 4200 ms that cannot return still reads
// 4200, not 0.
void ProjectPreviewer::FailResume() {
    LLOG(ERROR) << "The player let go could not come back";
    resuming_ = false;
    if (const std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) {
        std::atomic_store(&player, std::shared_ptr<vel::Previewer2>());
        current->Release();
    }
    emit preparedError(kResumeFailedError);
}

void ProjectPreviewer::StartPlayer(int64_t startMs, bool resume) {
    // Set before the notifier is installed, since the PREPARE notice uses it to tell a resume from
    // a first start.
    resuming_ = resume;
    std::atomic_store(&player, std::make_shared<vel::Previewer2>());
    player->SetNotifier([this](vel::Previewer2*, vel::PreviewerNotifyType type, int value, int, const std::string&,
                               const std::string& desc, const vel::any&) {
        switch (type) {
            // A value of 0 is success. The exchange uses the resume mark up, so it silences one
            // notice and a later PREPARE is reported in full.
            case vel::PREPARE:
                // Back where it was let go: the canvas already has the file, its range and its state.
                if (resuming_.exchange(false)) {
                    LLOG(INFO) << (value == 0 ? "player resumed" : "player failed to resume");
                    if (value != 0) emit preparedError(kResumeFailedError);
                    break;
                }
                if (value == 0) {
                    if (delegate) delegate->PreloadStabilizer();
                    emit prepared();
                    LLOG(INFO) << "Succeed to prepare player";
                } else {
                    emit preparedError(value);
                    LLOG(VERBOSE) << "Faield to prepare player";
                }
                break;
            case vel::COMPLETE:
                emit playCompleted();
                playing = false;
                // Each pass of a loop has already emitted playCompleted. With a range start of
                // 2000 the player seeks there and plays on; playing turns true again only if a
                // player is still present.
                if (looping) {
                    SeekTo(playRangeStart);
                    if (std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) {
                        current->Play();
                        playing = true;
                    }
                }
                break;
            case vel::SEEK: emit seekCompleted(); break;
            case vel::FAIL:
                LLOG(VERBOSE) << "player error occurred";
                emit playError(value, desc);
                playing = false;
                break;
            default: break;
        }
    });
    if (!project) return;
    // Each track opens the file for itself: the sound's open runs beside the picture's.
    const std::shared_ptr<ProjectSource> source = project->GetSource();
    // The lambda holds its own reference to the source, and the async policy forces a separate
    // thread. If the picture's build throws, the future's destructor still waits for the sound's
    // build to end.
    std::future<std::shared_ptr<vel::RenderTrack>> audioBuild =
        std::async(std::launch::async, [source] { return source->BuildAudioTrack(); });
    std::shared_ptr<vel::RenderTrack> video = source->BuildVideoTrack();
    std::shared_ptr<vel::RenderTrack> audio = audioBuild.get();
    // Takes the same path as a video track that could not be built.
    if (resume && ResumeFailure() && ResumeFailure()()) video = nullptr;
    if (!video) {
        if (resume) {
            FailResume();
        } else {
            emit preparedError(1);
        }
        return;
    }
    std::vector<std::shared_ptr<vel::RenderTrack>> tracks;
    // Tracks without clips are left out of the player. With no video clips videoTrack is null too,
    // and SeekTo then passes its time on unmapped.
    if (video->GetClipCount() > 0) tracks.push_back(video);
    if (audio->GetClipCount() > 0) tracks.push_back(audio);
    {
        std::lock_guard<std::mutex> lock(trackMutex_);
        videoTrack = video->GetClipCount() > 0 ? video : nullptr;
    }
    player->SetSource(tracks);
    player->SetVideoRender([this](const std::shared_ptr<vel::VideoSampleGroup>& group) { OnVideoSampleGroup(group); });

    player->SetOutputSettings(DecoderSettings());
    // A first start plays at 0.4; a resumed player gets the volume it had, or the one set while it
    // was suspended.
    player->SetVolume(resume ? suspendedVolume_ : 0.4);
    player->SetPlayRate(1.0);
    player->PrepareAsync(startMs);
    // Sent on a first start only, matching prepared, which a resume does not emit either.
    if (!resume) emit prepareStarted();
}

// Lets an idle player go to free its memory, remembering where it stood. It refuses while playing,
// when already suspended or without a player. Position and volume are stored before suspended_ is
// set, because readers answer from them as soon as they see the flag.
void ProjectPreviewer::SuspendPlayer() {
    const std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player);
    if (!current || playing || suspended_) return;
    // A player brought back that has not presented yet reads 0: where it was let go holds.
    suspendedAtMs_ = PlayPositionMs();
    suspendedVolume_ = current->GetVolume();
    suspended_ = true;
    // The pointer is emptied first, so that no new caller picks up a player being released; the
    // local reference keeps it alive until Release returns.
    std::atomic_store(&player, std::shared_ptr<vel::Previewer2>());
    current->Release();
    // The decoder's smaller buffers stay in its threads' arenas, where no other thread takes them.
    StudioApplication::giveBackFreedMemory();
    LLOG(INFO) << "player suspended at " << suspendedAtMs_ << " ms";
}

double ProjectPreviewer::Volume() const {
    if (suspended_) return suspendedVolume_;
    const std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player);
    return current ? current->GetVolume() : suspendedVolume_;
}

void ProjectPreviewer::SetVolume(double volume) {
    if (suspended_) {
        // Kept for the next player: a volume of 0.7 set now is what the resume applies in
        // StartPlayer.
        suspendedVolume_ = volume;
        return;
    }
    if (const std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) current->SetVolume(volume);
}

// Returns the player, first bringing back a suspended one; the exchange lets just one of several
// callers rebuild it. The result may still be preparing, and is null when there is no player or
// the resume failed.
std::shared_ptr<vel::Previewer2> ProjectPreviewer::ActivePlayer() {
    // Held before the suspension ends: a reader in between would find neither and read 0.
    if (suspended_) {
        holdPosition_ = true;
        if (suspended_.exchange(false)) CreatePreviwer(suspendedAtMs_, true);
    }
    return std::atomic_load(&player);
}

int64_t ProjectPreviewer::PlayPositionMs() {
    if (suspended_) return suspendedAtMs_;
    const std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player);
    if (!current) return holdPosition_ ? suspendedAtMs_.load() : 0;
    const vel::Previewer2::PlayPosition position = current->GetPlayPosition();
    // Let go at 5000 ms, the new player reads 0 with no tracks at first and 5000 is answered. Its
    // first real position, say 5033, ends the hold and is returned as it is.
    if (holdPosition_) {
        // Its picture is handed to the render before the player records it: until the player's
        // own position says what it presented (or sounded), it reads 0, not where it stands.
        if (position.tracks.empty() && position.position == 0) return suspendedAtMs_;
        holdPosition_ = false;
    }
    return position.position;
}

vel::OutputSettings ProjectPreviewer::DecoderSettings() const {
    vel::OutputSettings settings;
    settings[vel::OutputSettingKey::kEnableVideoHwaccel] = WorkspaceSettings::instance()->hardwareDecodingPreview();
    // FFmpeg's automatic count (a thread a core) holds a picture per thread, for a paused picture.
    settings[vel::OutputSettingKey::kDecodeThreads] = knife::MachineBudget::Current().PreviewDecodeThreads();
    if (cudaContext && cudaContext->context() && WorkspaceSettings::instance()->cudaAccel()) {
        // A bare pointer goes into the settings, so cudaContext has to stay alive for as long as a
        // decoder uses it.
        settings[vel::OutputSettingKey::kVideoHwaccelContext] = static_cast<void*>(cudaContext->context());
    }
    return settings;
}

// Tags the group's first sample with the asset found at its media time, then queues the group for
// drawing. A group without a first sample, its meta or a matching asset is dropped.
void ProjectPreviewer::OnVideoSampleGroup(const std::shared_ptr<vel::VideoSampleGroup>& group) {
    const std::vector<std::shared_ptr<vel::MediaSample>> samples =
        group ? group->GetSamples() : std::vector<std::shared_ptr<vel::MediaSample>>{};
    if (samples.empty() || !samples.front()) return;
    std::shared_ptr<vel::MediaSampleMeta> meta = samples.front()->GetMeta();
    if (!meta) return;
    const std::shared_ptr<kelrender::Asset> asset = project->GetSource()->GetItemAssetAt(meta->mediaTimeMs);
    if (!asset) return;
    meta->extras.emplace("asset", vel::any(asset));
    if (sequenceSource) sequenceSource->QueueSampleGroup(group);
}

// Takes a project time and turns it into the player's media time through the item it falls in. If
// the item's offset maps to 11999.6, the seek goes to 12000. When the mapping fails, the time is
// used unchanged.
void ProjectPreviewer::SeekTo(int64_t ms) {
    std::shared_ptr<vel::RenderTrack> track;
    {
        // Only the copy is made under the lock; the mapping runs on the copied reference, so
        // StartPlayer can replace the member meanwhile.
        std::lock_guard<std::mutex> lock(trackMutex_);
        track = videoTrack;
    }
    if (track) {
        const ItemLocation location = project->GetSource()->LocateItem(ms);
        double media = 0;
        if (track->AccurateMapSrcTimeToMediaTime(location.index, double(location.offset), &media)) {
            ms = static_cast<int64_t>(std::llround(media));
        }
    }
    if (std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) current->Seek(ms);
    // The seek's target is what the player reads now.
    holdPosition_ = false;
}

void ProjectPreviewer::StopPlayer() {
    // Both marks go first: with no player left, PlayPositionMs then reads 0 and not the old point
    // of suspension.
    suspended_ = false;
    holdPosition_ = false;
    if (std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) {
        current->Pause();
        current->Release();
        std::atomic_store(&player, std::shared_ptr<vel::Previewer2>());
        playing = false;
    }
}

// Swaps the player for the project's present source while the render and delegate stay. StopPlayer
// has to come first, as CreatePreviwer returns early when it finds a player. The new one may still
// be preparing when previewerRecreated goes out.
void ProjectPreviewer::RecreatePreviewer() {
    StopPlayer();
    // Before the new player: its first frame must find the new file's settings, not the last one's.
    if (delegate) {
        delegate->ResetStabilizer();
        delegate->SetPreviewMode(false);
        UpdateDelegateState();
    }
    CreatePreviwer();
    emit previewerRecreated();
}

// The player goes first because its callback feeds sequenceSource, and the widget lets go of its
// bare render pointer before the render is destroyed. The destructor calls this again after an
// explicit call; members already reset are skipped.
void ProjectPreviewer::Release() {
    suspended_ = false;
    holdPosition_ = false;
    if (std::shared_ptr<vel::Previewer2> current = std::atomic_load(&player)) {
        current->Release();
        std::atomic_store(&player, std::shared_ptr<vel::Previewer2>());
    }
    if (widget) widget->RemoveRenderer();
    // The host calls into the delegate until its render thread has ended.
    if (render) {
        render->StopMainLoop();
        render.reset();
    }
    delegate.reset();
    sequenceSource.reset();
}

void ProjectPreviewer::TakeScreenshot(const QString& path) {
    if (delegate) delegate->TakeScreenshot(path);
}

sp<KeyFrame> ProjectPreviewer::CreateKeyFrame(int64_t time) {
    return delegate ? delegate->CurrentKeyFrame(time) : nullptr;
}

void ProjectPreviewer::onStitchingOptionsChanged(QVariant var) {
    if (!delegate) return;
    // The project state is refreshed first, so that the options are applied against current
    // settings.
    UpdateDelegateState();
    delegate->UpdateStitchingOptions(var);
}

void ProjectPreviewer::onPreviewerModeChanged() {
    StudioApplication* app = App();
    // Without an application the mode counts as 0. Modes other than 0 and 1 change nothing here.
    const int mode = app ? app->previewerMode() : 0;
    if (mode == 0) {
        project->GetRender()->Clear();
        if (!delegate) return;
        UpdateDelegateState();
        delegate->SetPreviewMode(false);
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(app ? app->currentFile() : QString());
        // Bullet-time files get mode 0 whatever was saved: with a saved mode of 2, such a file
        // gets 0 and another file gets 2.
        delegate->panoMode = meta.isBulletTime ? 0 : WorkspaceSettings::instance()->lastPreviewPanoMode();
        delegate->viewModePending = true;
        delegate->RequestUpdate();
    } else if (mode == 1) {
        if (const std::shared_ptr<ProjectSettings> settings = CurrentSettings()) {
            // The aliasing pointer refers to the recording inside the settings but shares
            // ownership of the settings, so the recording cannot outlive its owner.
            util::Helpers::applyRecording(project,
                                          std::shared_ptr<RecordingModel>(settings, &settings->timeline().recording()));
        }
        if (!delegate) return;
        UpdateDelegateState();
        delegate->panoMode = 0;
        delegate->viewModePending = true;
        delegate->RequestUpdate();
        delegate->SetPreviewMode(true);
    }
}

void ProjectPreviewer::onKeyframesChanged() {
    // Cleared before the recording is applied again, so that the new keyframes are not laid over
    // the earlier ones. Without a current project it stays cleared.
    project->GetRender()->Clear();
    if (const std::shared_ptr<ProjectSettings> settings = CurrentSettings()) {
        util::Helpers::applyRecording(project,
                                      std::shared_ptr<RecordingModel>(settings, &settings->timeline().recording()));
    }
    if (!delegate) return;
    UpdateDelegateState();
    delegate->RequestUpdate();
}

void ProjectPreviewer::onCameraTransformChanged(SphericalRenderInfo keyframe) {
    StudioApplication* app = App();
    const QString selected = app ? app->selectedKeyframe() : QString();
    // A camera move is passed on only while paused and with a selected id that has no hyphen:
    // "point0" passes, "point0-point1" does not.
    if (selected.isEmpty() || selected.contains('-') || playing) return;
    emit cameraTransformChanged(keyframe);
}

}  // namespace studio
