/*
 * Runs a project export and draws its frames. ProjectExporter hooks callbacks into the encoding
 * engine and hands it one ProjectExportRender; Start then blocks until the engine reports an end
 * state. For a frame the render loads the samples in UpdateUnit, draws in SubmitUnit and gives the
 * picture out in TakeSubmitted, in that order. Its GL objects are built by Init on first need,
 * dropped by Release when a clip is finished and built again if more units follow. GL work is done
 * while holding a GLTurn, which other renders in the process share.
 */
#include "project/rendering/ProjectExporter.h"

#include <chrono>
#include <ctime>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "Core/AppContext.h"
#include "Core/GLTurn.h"
#include "Gfx/OffscreenEnv.h"
#include "Renderer/OffscreenRender.h"
#include "Source/Asset.h"
#include "Source/SequenceSource.h"
#include "av_toolbox/demuxer.h"
#include "av_toolbox/frame_util.h"
#include "av_toolbox/video_frame_pool.h"
#include "editor2/MediaSample.h"
#include "exporter/exporter/RenderExporter.h"
#include "exporter/util/ExporterInfo.h"
#include "exporter/video/MediaUnit.h"
#include "llog/llog.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/rendering/ExporterRenderDelegate.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/load_cuda_context.h"
#include "utilities/metadata_cache.h"

namespace studio {

namespace {

// The codes under this domain tell the causes apart: -1 no context, -2 no model, -3 failed
// read-back, -4 nothing drawn.
constexpr char kRenderDomain[] = "ProjectExportRender";

// Needs the wrapper, a native context inside it and the user's setting, which is read afresh on
// each call.
bool CudaUsable(const std::shared_ptr<CudaContext>& context) {
    return context && context->context() && WorkspaceSettings::instance()->cudaAccel();
}

// The first of the wanted formats that the renderer's read-back supports.
int ChoosePixelFormat(kelrender::OffscreenRender& render) {
    const std::vector<int> wanted = WorkspaceSettings::instance()->hardwareEncodingExport()
                                        ? std::vector<int>{AV_PIX_FMT_VIDEOTOOLBOX, AV_PIX_FMT_CUDA, AV_PIX_FMT_NV12}
                                        : std::vector<int>{AV_PIX_FMT_YUV420P};
    return render.ResolvePixelFormat(wanted);
}

}  // namespace

ProjectExportRender::ProjectExportRender(std::shared_ptr<Project> project,
                                         std::shared_ptr<PersistentExportParam> params,
                                         std::shared_ptr<CudaContext> cudaContext)
    : project_(std::move(project)), params_(std::move(params)), cudaContext_(std::move(cudaContext)) {}

ProjectExportRender::~ProjectExportRender() { Release(); }

bool ProjectExportRender::Init() {
    const Oryol::GLTurn turn;
    const vel::ExporterInfo& info = *params_->exporterInfo;
    env_ = std::make_shared<Oryol::OffscreenEnv>();
    if (!env_->IsValid()) {
        LLOG(ERROR) << "no offscreen GL context for the export";
        // Dropping the environment leaves the object as it was, so the next call to Init starts
        // over.
        env_.reset();
        return false;
    }
    offscreen_ = std::make_shared<kelrender::OffscreenRender>(info.width, info.height, true);
    if (CudaUsable(cudaContext_)) {
        offscreen_->Init(env_->appContext, cudaContext_->context());
        LLOG(INFO) << "use cuda accel context to init app context ~~~~";
    } else {
        offscreen_->Init(env_->appContext, nullptr);
        LLOG(INFO) << "disable cuda accel context ~~~~";
    }
    pixelFormat_ = ChoosePixelFormat(*offscreen_);
    delegate_ = std::make_shared<ExporterRenderDelegate>(project_, offscreen_, params_);
    // Set before the source is configured, since its conversion and upload settings below depend
    // on whether the mode is 4.
    if (params_->captureMode) delegate_->panoMode = 0;
    delegate_->SetUpdateEachFrame(true);
    delegate_->PreloadStabilizer();
    source_ = std::make_shared<kelrender::SequenceSource>(0);
    source_->appContext = env_->appContext;
    // The equirectangular picture samples the whole source; the views draw straight from its planes.
    source_->SetCpuConversion(delegate_->panoMode == 4);
    // Each picture is read back after the next one has loaded.
    source_->SetKeepsDrawnPicture(true);
    // On a software rasterizer the flat stitch is drawn on the CPU straight from the decoded picture.
    source_->SetDeferredUpload(delegate_->panoMode == 4);
    source_->Prepare();
    // The source is given a bare pointer to the delegate, so the delegate has to outlive it;
    // Release keeps to that order.
    source_->SetUpdateListener(delegate_.get());
    initialised_ = true;
    return true;
}

// The order matters: the source goes before the delegate it points to, and the renderer before the
// GL environment it draws in. Empty pointers are skipped, so a second call, or one after a failed
// Init, does no harm.
void ProjectExportRender::Release() {
    const Oryol::GLTurn turn;
    if (source_) {
        source_->ReleaseResources();
        source_.reset();
    }
    delegate_.reset();
    // Added up before the renderer goes, because the count lives in it: 40 from released renderers
    // and 10 from a live one make GetCpuStitchCount return 50.
    if (offscreen_) releasedCpuStitches_ += offscreen_->GetCpuStitchCount();
    offscreen_.reset();
    env_.reset();
    framePool_.reset();
    initialised_ = false;
    submitted_ = false;
}

int64_t ProjectExportRender::GetCpuStitchCount() const {
    return releasedCpuStitches_ + (offscreen_ ? offscreen_->GetCpuStitchCount() : 0);
}

void ProjectExportRender::PrepareOnRenderThread() {
    // Init takes a turn of its own inside this one, so GLTurn has to allow nesting on one thread.
    const Oryol::GLTurn turn;
    // A failure here is met again, and reported, by the first unit.
    if (!initialised_) Init();
}

// A discarded unit is never drawn, so there is nothing to update for it.
bool ProjectExportRender::UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>&, double, double) { return true; }

namespace {

std::mutex unitObserverMutex;
std::shared_ptr<const ProjectExportRender::UnitObserver> unitObserver;

// Hands out a shared copy under the lock and lets the caller run it afterwards. A slow observer
// therefore does not hold the mutex, and it stays alive if another one is set meanwhile.
std::shared_ptr<const ProjectExportRender::UnitObserver> CurrentUnitObserver() {
    std::lock_guard<std::mutex> lock(unitObserverMutex);
    return unitObserver;
}

}  // namespace

void ProjectExportRender::SetUnitObserver(UnitObserver observer) {
    std::lock_guard<std::mutex> lock(unitObserverMutex);
    unitObserver = observer ? std::make_shared<const UnitObserver>(std::move(observer)) : nullptr;
}

bool ProjectExportRender::UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) {
    const Oryol::GLTurn turn;
    if (!initialised_ && !Init()) return false;
    if (!unit || unit->samples.empty() || !unit->samples.front()) return false;
    auto group = std::make_shared<vel::VideoSampleGroup>(unit->samples);
    const std::shared_ptr<vel::MediaSampleMeta> meta = unit->samples.front()->GetMeta();
    const std::shared_ptr<kelrender::Asset> asset =
        meta ? project_->GetSource()->GetAssetByIndex(meta->clipIndex) : nullptr;
    // Also covers a first sample without meta and a clip index for which the project has no asset.
    if (!asset) return false;
    // Has to be stored before the group is queued, because the delegate learns the frame's asset
    // from this meta.
    meta->extras["asset"] = vel::any(asset);
    source_->QueueSampleGroup(group);
    // The video texture takes the group up on this thread; give its upload a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for at most about 10 seconds, yielding the processor between tries. The steady clock
    // keeps the limit unaffected by changes of the system time.
    while (!source_->CheckUpdate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    source_->Update();
    // The observer is called when the picture is loaded but not yet drawn; the suspension ends
    // with the block.
    if (const auto observer = CurrentUnitObserver()) {
        // Other renders keep drawing while the observer holds this one.
        const Oryol::GLTurn::Suspended away;
        (*observer)(*params_, unit->time);
    }
    return true;
}

std::shared_ptr<vel::Error> ProjectExportRender::SubmitUnit(int64_t) {
    // Cleared first, so a failed submit cannot leave an earlier picture marked as ready.
    submitted_ = false;
    if (!initialised_) return vel::NewError(-1, kRenderDomain, "no render context");
    const Oryol::GLTurn turn;
    offscreen_->UpdateFrameGroup(source_->GetRenderFrameGroup());
    // The render core cannot draw without a model.
    if (!offscreen_->GetRootRenderModel()) return vel::NewError(-2, kRenderDomain, "no render model for the frame");
    offscreen_->Draw();
    submitted_ = true;
    return nullptr;
}

std::shared_ptr<vel::Error> ProjectExportRender::TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) {
    frame.reset();
    if (!initialised_) return vel::NewError(-1, kRenderDomain, "no render context");
    if (!submitted_) return vel::NewError(-4, kRenderDomain, "no picture drawn to read back");
    // Each drawing can be taken once: a second call gets -4, and so does one that follows a failed
    // read-back.
    submitted_ = false;
    const Oryol::GLTurn turn;
    const vel::ExporterInfo& info = *params_->exporterInfo;
    const int format = info.softwareEncoding ? AV_PIX_FMT_YUV420P : pixelFormat_;
    std::shared_ptr<AVFrame> picture;
    if (frameAllocator) {
        picture = frameAllocator(info.width, info.height, format);
    } else if (info.softwareEncoding) {
        // The pool is made on first use and replaced when the frame size no longer matches.
        if (!framePool_ || !framePool_->Matches(info.width, info.height, AV_PIX_FMT_YUV420P)) {
            framePool_ = std::make_unique<vel::VideoFramePool>(info.width, info.height, AV_PIX_FMT_YUV420P, 32);
        }
        picture = framePool_->Get();
    } else {
        picture = vel::NewAVFrame();
        picture->format = pixelFormat_;
    }
    auto sample = std::make_shared<vel::MediaSample>(picture);
    if (!offscreen_->ReadBack(sample)) return vel::NewError(-3, kRenderDomain, "picture read-back failed");
    frame = sample;
    return nullptr;
}

// No batch rendering: the empty answers make the engine render one frame at a time.
std::shared_ptr<vel::Error> ProjectExportRender::RenderInsertUnit(int64_t, std::shared_ptr<vel::MediaSample>&) {
    return nullptr;
}

std::shared_ptr<vel::MediaSample> ProjectExportRender::RenderInsertFrame(const std::shared_ptr<vel::MediaSample>&) {
    return nullptr;
}

ProjectExporter::ProjectExporter(const std::shared_ptr<Project>& project, std::shared_ptr<PersistentExportParam> params)
    : project_(project), params_(std::move(params)), cudaContext_(std::make_shared<CudaContext>()) {
    // Lets the state travel through queued signal connections between threads.
    qRegisterMetaType<vel::Exporter::State>("vel::Exporter::State");
    frameRender_ = std::make_shared<ProjectExportRender>(project_, params_, cudaContext_);
    engine_ = std::make_shared<vel::RenderExporter>(project_->GetSource()->BuildExporterClips(),
                                                    std::vector<std::shared_ptr<vel::ExporterFileClip>>{}, 0.0,
                                                    params_->exporterInfo);
    // The shared copy keeps the render alive as long as the engine holds these callbacks. The
    // callbacks that capture this have no such hold, so the engine must be gone before the
    // exporter is.
    std::shared_ptr<ProjectExportRender> render = frameRender_;
    engine_->setRenderSetupCallback([render](int, std::shared_ptr<vel::FrameRender>& out) {
        out = render;
        return true;
    });
    engine_->setClipFinishedCallback([render](int) {
        render->Release();
        return true;
    });
    engine_->setPixelFormatCallback([this](AVPixelFormat& format) { OnPixelFormat(format); });
    engine_->setOutputSettingsCallback([this](int, vel::OutputSettings& settings) {
        if (CudaUsable())
            settings[vel::OutputSettingKey::kVideoHwaccelContext] = static_cast<void*>(cudaContext_->context());
    });
    engine_->setVideoInputSettingsCallback([this](vel::InputSettings& settings) {
        if (CudaUsable()) settings[vel::InputSettingKey::kCudaContext] = static_cast<void*>(cudaContext_->context());
    });
    engine_->setWriterSettingsCallback([this](vel::InputSettings& settings) { OnContainerSettings(settings); });
    engine_->stateCallback = [this](vel::Exporter::State state, const std::shared_ptr<vel::Error>& error) {
        OnEndState(state, error);
    };
    engine_->progressCallback = [this](double progress) { emit progressChanged(progress); };
}

ProjectExporter::~ProjectExporter() {
    // Comes first, since the engine's callbacks use this object and its CUDA context.
    Stop();
    cudaContext_.reset();
    frameRender_.reset();
}

// The qualified name is needed: inside the class the plain name finds this method and not the free
// function.
bool ProjectExporter::CudaUsable() const { return studio::CudaUsable(cudaContext_); }

void ProjectExporter::Start() {
    {
        std::lock_guard<std::mutex> lock(finishedMutex_);
        // Reset before the engine starts, or an early end would be overwritten and the wait below
        // would never return.
        finished_ = false;
    }
    engine_->start();
    // The lock is not held during start, so OnEndState can take it at once; the predicate covers
    // an end that came before the wait.
    std::unique_lock<std::mutex> lock(finishedMutex_);
    finishedChanged_.wait(lock, [this] { return finished_; });
}

// Drops the engine, so Start must not be called afterwards. A second call, such as the one from
// the destructor, does nothing.
void ProjectExporter::Stop() {
    if (!engine_) return;
    engine_->Release();
    engine_.reset();
}

void ProjectExporter::Cancel() {
    if (engine_) engine_->cancel();
}

void ProjectExporter::OnPixelFormat(AVPixelFormat& format) {
    format = AV_PIX_FMT_YUV420P;
    const vel::ExporterInfo& info = *params_->exporterInfo;
    if (!info.softwareEncoding) {
        const Oryol::GLTurn turn;
        Oryol::OffscreenEnv env;
        if (env.IsValid()) {
            // A short-lived renderer with the export's size and CUDA choice tells which format can
            // be read back. Locals are destroyed in reverse order, so it goes before its
            // environment, and both go before the turn ends.
            kelrender::OffscreenRender render(info.width, info.height, true);
            render.Init(env.appContext, CudaUsable() ? cudaContext_->context() : nullptr);
            format = static_cast<AVPixelFormat>(ChoosePixelFormat(render));
        }
    }
    pixelFormat_ = format;
}

void ProjectExporter::OnContainerSettings(vel::InputSettings& settings) {
    const std::shared_ptr<kelrender::Asset> asset = project_->GetSource()->GetItemAssetAt(0);
    if (!asset) return;
    vel::Demuxer demuxer(asset->GetUri());
    // The creation time is a tag of the container's header.
    if (demuxer.OpenHeader() != 0) return;
    std::string value;
    // A missing or empty tag is replaced by the current local time. The pattern yields 19
    // characters and a terminator, which fit the 32-byte buffer.
    if (!demuxer.GetMetadata("creation_time", value) || value.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        value = text;
    }
    settings[vel::InputSettingKey::kMetadata] = std::map<std::string, std::string>{{"creation_time", value}};
    demuxer.Close();
}

void ProjectExporter::OnEndState(vel::Exporter::State state, const std::shared_ptr<vel::Error>& error) {
    // The signals go out before finished_ is set, so Start is still waiting and directly connected
    // receivers find the exporter alive.
    if (state == vel::Exporter::kFinished) {
        emit exportFinished(state, 0, "Finished");
    } else if (state == vel::Exporter::kCancelled) {
        emit exportFinished(state, 0, "Cancel");
    } else {
        // A state without an error object is reported as code 0 with an empty text.
        emit exportFinished(state, error ? error->code : 0, error ? QString::fromStdString(error->desc) : QString());
    }
    // Notified under the lock: once Start sees the flag it may return and the exporter go, so
    // nothing here may touch it after the lock is released.
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_ = true;
    finishedChanged_.notify_all();
}

}  // namespace studio
