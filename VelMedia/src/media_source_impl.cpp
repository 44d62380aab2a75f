/*
 * Opens a video or still image, decodes its frames and renders them off screen into memory the
 * caller supplies. Prepare reads the properties, creates the extractors and starts the render
 * worker. A frame request decodes on the calling side, then hands the samples and the target to
 * the worker as a task and waits for the result. The worker creates, uses and releases the
 * graphics objects on its own thread, with taskMutex_ held while it renders. Changed options wait
 * in pendingOptions_ until the next frame, and Close joins the worker before it frees what the
 * worker uses.
 */
#include "media_source_impl.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "CameraModel/VelmoCamera.h"
#include "Gfx/OffscreenEnv.h"
#include "Media/CudaFunctions.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/ImageAsset.h"
#include "Source/ImageAssetSource.h"
#include "Source/SequenceSource.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"
#include "av_toolbox/frame_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/preview2/FileClip.h"
#include "extra_info/serializer/metadata_value.h"
#include "frame_extractor.h"
#include "llog/llog.h"
#include "stabilizer_factory.h"
#include "velmedia_util.h"

namespace velmedia {
namespace {

constexpr int kImageLoadFlags = 0x11D;
constexpr int kVideoLoadFlags = 0x1021D;
constexpr int kVideo = 0;
constexpr int kAudio = 1;
// The driver's blocking-synchronisation scheduling flag.
constexpr unsigned kCudaCtxSchedBlockingSync = 4;

// A track's duration in seconds, through whole milliseconds.
double DurationSeconds(const vel::MediaAssetTrack& track) {
    // av_rescale_q rounds to the nearest millisecond: 1001 ticks of 1/30000 s are 33.37 ms, become
    // 33 and return 0.033.
    return static_cast<double>(av_rescale_q(track.duration, track.timeBase, AVRational{1, 1000})) / 1000.0;
}

std::shared_ptr<vel::MediaAsset> OpenMediaAsset(const std::string& path) {
    auto asset = std::make_shared<vel::MediaAsset>(path);
    if (asset->Open() != nullptr) {
        LLOG(ERROR) << "Failed to load media asset: " << path;
        return nullptr;
    }
    return asset;
}

const kelrender::VelmoCamera* Camera(const char* name) { return kelrender::VelmoCamera::CameraByName(name); }

// Cameras are compared by pointer, which relies on CameraByName giving the same object for the
// same name. The position in the list is the code, and SettingsDialogArguments indexes its words
// by it, so both orders must change together.
int32_t CameraCode(const kelrender::VelmoCamera* camera, int32_t fallback) {
    if (camera == nullptr) return fallback;
    const char* const names[] = {"Velmora 4K",  "Velmora Mica",   "Velmora Wisp",
                                 "Velmora ARC", "Velmora Mica S", "Velmora Arc2"};
    for (int32_t code = 0; code < 6; ++code) {
        if (camera == Camera(names[code])) return code;
    }
    return fallback;
}

int LensType0(const std::string& offset) {
    vel::LensOffset lens;
    lens.setOffset(offset);
    int type = 0;
    lens.getLensType(type, 0);
    return type;
}

// A lens type whose offset already describes a lens behind a case.
bool IsCaseLensType(int type) { return type == 17 || type == 24 || type == 27 || type == 29; }

// The offset-conversion code of a protective case on a camera; -1 without one.
int CaseConversionCode(int32_t mediaCase, const kelrender::VelmoCamera* camera) {
    if (camera == nullptr) return -1;
    const bool arc = camera == Camera("Velmora ARC");
    const bool arc2 = camera == Camera("Velmora Arc2");
    if (mediaCase == 1 && arc) return 4;
    if (mediaCase == 1 && arc2) return 5;
    if (mediaCase == 2 && arc2) return 7;
    if (mediaCase == 3 && arc2) return 6;
    return -1;
}

// The stitching type of an offset, downgraded to the flat plane by the render core when the text
// does not give two usable lenses.
kelrender::RenderModelType StitchingType(kelrender::Asset& asset, const std::string& offset, bool twoFiles) {
    kelrender::RenderModelType type(kelrender::RenderModelType::PLANE_STITCHING);
    type.SetOffset("");
    type.SetOffset(offset);
    type.SetImageLayout(twoFiles ? kelrender::ImageLayout::RESPECTIVE_2_IMAGES
                                 : kelrender::ImageLayout::HORIZONTAL_MERGED);
    // Needs both conditions: a still image from a camera that draws row by row keeps fixed
    // vertices.
    type.SetDynamicVertex(kelrender::VelmoCamera::DrawnRowByRow(asset.GetCamera()) && asset.IsVideo());
    if (!type.GetFisheyeModel()) {
        // No lens model: the render core would take the asset's own; an unusable text is drawn flat.
        type.SetType(kelrender::RenderModelType::PLANE);
        return type;
    }
    return kelrender::Source::ResolveRenderModelType(asset, type);
}

bool IsFlat(const kelrender::RenderModelType& type) { return type.GetType() == kelrender::RenderModelType::PLANE; }

// Wraps the caller's memory as a frame buffer the frame does not own.
AVBufferRef* WrapBuffer(uint8_t* data, size_t size) {
    return av_buffer_create(
        data, static_cast<int>(std::min<size_t>(size, INT32_MAX)), [](void*, uint8_t*) {}, nullptr, 0);
}

}  // namespace

MediaSourceImpl::MediaSourceImpl(const std::string& path) : urls_(ResolveSourceUrls(path)) {}

MediaSourceImpl::~MediaSourceImpl() {
    // Joins the worker first, so nothing else touches the members reset below.
    Close();
    // The worker released its GPU side; anything left was never set up on a context.
    source_.reset();
    renderer_.reset();
    env_.reset();
}

double MediaSourceImpl::FrameRate() const {
    // A ratio of 30000/1001 gives about 29.97; a zero denominator gives 0.0 and no division.
    return frameRate_.second != 0 ? static_cast<double>(frameRate_.first) / frameRate_.second : 0.0;
}

bool MediaSourceImpl::Prepare() {
    // Once: a second call finds the worker running and everything filled.
    if (worker_.joinable()) return true;
    if (urls_.empty()) {
        LLOG(ERROR) << "Failed to load media asset: ";
        return false;
    }
    // The name of the first file alone decides between the video and the image path, and later
    // also which render source is created.
    isVideoFile_ = IsSupportedSourceName(urls_.front());
    if (!(isVideoFile_ ? PrepareVideo() : PrepareImage())) return false;
    // A damaged trailer or lens offset would hand the host an unstitched picture as a panorama.
    const std::string damaged = kelrender::Source::CameraDataFault(*asset_);
    if (!damaged.empty()) {
        LLOG(ERROR) << "The camera data of " << urls_.front() << " is damaged: " << damaged;
        return false;
    }

    // The worker sleeps until GetVideoFrame queues a task, and SetupRender runs only with the
    // first one. The stabiliser and options filled in below are therefore ready for it, provided
    // no frame is requested before Prepare returns.
    worker_ = std::thread([this] { RenderLoop(); });

    stabilizer_ = GetStabilizer(asset_);
    info_.stabilizationAvailable = stabilizer_ != nullptr;
    options_.stabilizationOn = stabilizer_ != nullptr ? 1 : 0;
    info_.cameraModel = CameraCode(asset_->GetCamera(), info_.cameraModel);
    info_.isVideo = asset_->IsVideo();

    const std::string offset = asset_->GetOffset();
    options_.mediaCase = 0;
    if (!offset.empty()) {
        // A file recorded with a case starts with that case selected: lens type 29 gives case 2.
        // Types not listed stay at 0.
        switch (LensType0(offset)) {
            case 17:
            case 27: options_.mediaCase = 1; break;
            case 29: options_.mediaCase = 2; break;
            case 24: options_.mediaCase = 3; break;
            default: break;
        }
    }
    // Makes the pending options equal to the current ones, so the first frame has nothing to
    // apply. Options set before Prepare are overwritten here.
    SetOptions(options_);
    return true;
}

bool MediaSourceImpl::PrepareImage() {
    const std::string& path = urls_.front();
    auto image = std::make_shared<kelrender::ImageAsset>(path);
    if (!image->Load(kImageLoadFlags)) {
        LLOG(ERROR) << "Failed to parse image info: " << path;
        return false;
    }
    const int32_t height = image->GetHeight();
    if (height <= 0) {
        // Nothing could be rendered at a size of 0.
        LLOG(ERROR) << "Failed to parse image info: " << path;
        return false;
    }
    hasVideo_ = true;
    height_ = height;
    // The output is always twice as wide as high, whatever the width of the source: a height of
    // 2880 gives 5760 x 2880.
    width_ = 2 * height_;
    hasAudio_ = false;
    frameRate_ = {1, 1};
    asset_ = image;
    return true;
}

bool MediaSourceImpl::PrepareVideo() {
    const std::string& path = urls_.front();
    auto video = std::make_shared<kelrender::VideoAsset>(path);
    asset_ = video;
    if (!video->Load(kVideoLoadFlags)) {
        LLOG(ERROR) << "Failed to parse video info: " << path;
        return false;
    }
    const std::shared_ptr<vel::MediaAsset> media = OpenMediaAsset(path);
    if (!media) return false;
    const auto videoTracks = media->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    if (videoTracks.empty()) {
        hasVideo_ = false;
        return false;
    }
    const vel::MediaAssetTrack& t0 = *videoTracks.front();
    double duration = DurationSeconds(t0);
    if (urls_.size() >= 2) {
        const std::shared_ptr<vel::MediaAsset> second = OpenMediaAsset(urls_[1]);
        if (!second) return false;
        const auto secondTracks = second->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
        if (secondTracks.empty()) {
            hasVideo_ = false;
            return false;
        }
        const double d1 = DurationSeconds(*secondTracks.front());
        LLOG(INFO) << "v0 duration: " << duration << " v1 duration: " << d1;
        // The shorter file sets the length, since a frame needs a picture from both: 10.0 s and
        // 9.9 s give 9.9 s.
        duration = std::min(duration, d1);
    }
    if (t0.height <= 0) {
        LLOG(ERROR) << "Failed to parse video info: " << path;
        return false;
    }
    hasVideo_ = true;
    duration_ = duration;
    frameRate_ = {t0.frameRate.num, t0.frameRate.den};
    timeBase_ = {t0.timeBase.num, t0.timeBase.den};
    height_ = t0.height;
    width_ = 2 * height_;

    const auto audioTracks = media->GetTracksOfType(AVMEDIA_TYPE_AUDIO);
    if (audioTracks.empty()) {
        hasAudio_ = false;
    } else {
        const vel::MediaAssetTrack& a0 = *audioTracks.front();
        hasAudio_ = true;
        audioSampleRate_ = a0.sampleRate;
        // Without codec parameters the channel count is 0 although hasAudio_ is true.
        audioChannels_ = a0.codecParameters != nullptr ? a0.codecParameters->ch_layout.nb_channels : 0;
        const int frameSize = a0.codecParameters != nullptr ? a0.codecParameters->frame_size : 0;
        audioFrameSize_ = frameSize > 0 ? frameSize : 0;
    }

    // Both clips end here, in whole milliseconds; the sound clip uses the picture's length as
    // well.
    const auto endMs = static_cast<int64_t>(duration_ * 1000);
    auto pictureClip = std::make_shared<vel::FileClip>(urls_, 0, endMs, vel::TrackType::VIDEO,
                                                       std::vector<vel::TimeScale>{}, 0, 0.0, 1.0, 0, 0);
    // The order matters: InitCuda looks at the loaded function tables, and the extractor below
    // receives the context it creates.
    LoadCudaOnce();
    InitCuda();
    videoExtractor_ = std::make_shared<FrameExtractor>(pictureClip, kVideo, cudaContext_);
    // Sound comes from the first file only, even when the picture is spread over two.
    auto soundClip = std::make_shared<vel::FileClip>(urls_.front(), 0, endMs, vel::TrackType::AUDIO,
                                                     std::vector<vel::TimeScale>{}, 0, 0.0, 1.0, 0, 0);
    audioExtractor_ = std::make_shared<FrameExtractor>(soundClip, kAudio, nullptr);
    // The length a host may read is what decodes, not the coded frames times their size: the
    // encoder's priming samples are trimmed and the container's stated length may be off either way.
    if (hasAudio_) audioSampleCount_ = audioExtractor_->DecodedSampleCount();
    return true;
}

// Failure here does not fail Prepare. cudaContext_ is simply not set, and FrameExtractor then
// passes no hardware context to its readers.
void MediaSourceImpl::InitCuda() {
    const kelrender::CudaFunctionSlots& tables = CudaSlots();
    if (!tables.Available()) return;
    const kelrender::CudaDriverFunctions* cuda = tables.Driver();
    if (cuda->cuInit(0) != 0) {
        LLOG(ERROR) << "Could not initialize the CUDA driver API";
        return;
    }
    CUdevice device = 0;
    if (cuda->cuDeviceGet(&device, 0) != 0) {
        LLOG(ERROR) << "Could not get the device number";
        return;
    }
    CUcontext context = nullptr;
    const CUresult result = cuda->cuCtxCreate_v2(&context, kCudaCtxSchedBlockingSync, device);
    if (result != 0) {
        LLOG(ERROR) << "create cuda context failed: " << result;
        return;
    }
    cudaContext_ = context;
    // Current on no thread: each user pushes it where it needs it.
    CUcontext popped = nullptr;
    // cuCtxCreate leaves the new context current on the calling thread, which belongs to the host,
    // so it is popped again.
    cuda->cuCtxPopCurrent_v2(&popped);
}

void MediaSourceImpl::Close() {
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // Set under the mutex so that neither waiting side can miss it between testing its
        // predicate and going to sleep. If a frame is being rendered, this waits for it to finish.
        stop_ = true;
    }
    taskReady_.notify_all();
    taskDone_.notify_all();
    // The worker releases the renderer on its way out, and the renderer was given the CUDA
    // context. The join and the end of the extractors must therefore come before the context is
    // destroyed.
    if (worker_.joinable()) worker_.join();
    if (videoExtractor_) {
        videoExtractor_->Stop();
        videoExtractor_.reset();
    }
    if (audioExtractor_) {
        audioExtractor_->Stop();
        audioExtractor_.reset();
    }
    if (cudaContext_ != nullptr) {
        CudaSlots().Driver()->cuCtxDestroy_v2(cudaContext_);
        cudaContext_ = nullptr;
    }
}

void MediaSourceImpl::SetOptions(const MediaOptions& options) {
    // Only stores a copy; RenderFrame compares it with options_ and applies the differences on the
    // worker. A later call replaces values not yet applied.
    if (!pendingOptions_) pendingOptions_ = std::make_unique<MediaOptions>();
    std::memcpy(pendingOptions_.get(), &options, sizeof(MediaOptions));
}

int32_t MediaSourceImpl::GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels) {
    if (pixels == nullptr || height_ <= 0) return -1;
    std::shared_ptr<AVFrame> frame = vel::NewAVFrame();
    // Labelled RGBA because that is what gets rendered; the worker sees this format and swaps the
    // channels to BGRA in place. The buffer must hold height x width x 4 bytes with no padding
    // between rows.
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 2 * height_;
    frame->height = height_;
    frame->linesize[0] = width_ * 4;
    frame->data[0] = pixels;
    frame->buf[0] = WrapBuffer(pixels, static_cast<size_t>(height_) * width_ * 4);
    if (frame->buf[0] == nullptr) return -1;
    return GetVideoFrame(timeMs, std::make_shared<vel::MediaSample>(frame));
}

int32_t MediaSourceImpl::GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]) {
    if (planes == nullptr || strides == nullptr || height_ <= 0) return -1;
    for (int i = 0; i < 3; ++i) {
        // Strides may be larger than the row but not smaller: at a width of 5760 luma needs at
        // least 5760 and each chroma plane 2880.
        if (planes[i] == nullptr || strides[i] < (i == 0 ? width_ : width_ / 2)) return -1;
    }
    const int chromaRows = height_ / 2;
    // The converter writes (height + 1) / 2 chroma rows: an odd height's last one goes to scratch.
    const bool oddHeight = (height_ % 2) != 0;
    std::shared_ptr<AVFrame> frame = vel::NewAVFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 2 * height_;
    frame->height = height_;
    for (int i = 0; i < 3; ++i) frame->linesize[i] = strides[i];
    frame->data[0] = planes[0];
    frame->buf[0] = WrapBuffer(planes[0], static_cast<size_t>(strides[0]) * height_);
    if (oddHeight) {
        const size_t u = static_cast<size_t>(strides[1]) * (chromaRows + 1);
        const size_t v = static_cast<size_t>(strides[2]) * (chromaRows + 1);
        // A height of 5 gives a width of 10 and 2 chroma rows, while 3 are written. With chroma
        // strides of 5 each plane takes 15 bytes, 30 in all, and V starts at byte 15.
        chromaScratch_.resize(u + v);
        frame->data[1] = chromaScratch_.data();
        frame->data[2] = chromaScratch_.data() + u;
    } else {
        frame->data[1] = planes[1];
        frame->data[2] = planes[2];
        frame->buf[1] = WrapBuffer(planes[1], static_cast<size_t>(strides[1]) * chromaRows);
        frame->buf[2] = WrapBuffer(planes[2], static_cast<size_t>(strides[2]) * chromaRows);
    }
    if (frame->buf[0] == nullptr) return -1;
    const int32_t result = GetVideoFrame(timeMs, std::make_shared<vel::MediaSample>(frame));
    if (result == 0 && oddHeight) {
        for (int plane = 1; plane < 3; ++plane) {
            for (int row = 0; row < chromaRows; ++row) {
                // Copies only the rows the caller's planes have room for, and width / 2 bytes of
                // each, so padding at the row ends stays untouched.
                std::memcpy(planes[plane] + static_cast<size_t>(row) * strides[plane],
                            frame->data[plane] + static_cast<size_t>(row) * strides[plane], width_ / 2);
            }
        }
    }
    return result;
}

int32_t MediaSourceImpl::GetVideoFrame(int64_t timeMs, const std::shared_ptr<vel::MediaSample>& sample) {
    std::shared_ptr<vel::VideoSampleGroup> group;
    if (isVideoFile_) {
        // Decoding finishes before taskMutex_ is taken, so a slow file does not hold up the worker
        // or Close. A still image skips this and queues a task with a null group.
        group = videoExtractor_ ? videoExtractor_->ExtractFrame(timeMs) : nullptr;
        if (!group) {
            LLOG(INFO) << "extract frame: " << timeMs << " group: " << static_cast<const void*>(group.get());
            return -1;
        }
    }
    auto task = std::make_shared<RenderTask>();
    task->group = group;
    task->sample = sample;
    std::unique_lock<std::mutex> lock(taskMutex_);
    if (stop_ || !worker_.joinable()) return -1;
    task_ = task;
    taskReady_.notify_one();
    // The worker clears task_ once it has finished, and that ends this wait. Since it renders with
    // the mutex held, this call cannot return while the caller's pixels are still being written.
    taskDone_.wait(lock, [&] { return task_ != task || stop_; });
    // A request that Close stopped before the worker took it produced nothing.
    return task_ != task ? task->result : -1;
}

int32_t MediaSourceImpl::GetAudioFrame(int64_t position, int64_t count, float** channels) {
    if (!hasAudio_ || !audioExtractor_) {
        LLOG(ERROR) << "failed to get audio,no audio in the media source";
        return -1;
    }
    return audioExtractor_->ExtractAudio(position, count, channels);
}

void MediaSourceImpl::RenderLoop() {
    std::unique_lock<std::mutex> lock(taskMutex_);
    for (;;) {
        taskReady_.wait(lock, [this] { return task_ != nullptr || stop_; });
        if (stop_) break;
        const std::shared_ptr<RenderTask> task = task_;
        // Done here and not in Prepare because an OpenGL context is current on one thread, and
        // this is the thread that draws.
        if (!renderSetUp_) renderReady_ = SetupRender();
        // Stays -1 when setup or rendering fails, so the waiting caller still gets an answer.
        task->result = -1;
        if (renderReady_) {
            if (auto* sequence = dynamic_cast<kelrender::SequenceSource*>(source_.get())) {
                sequence->QueueSampleGroup(task->group);
            }
            if (source_->CheckUpdate()) source_->Update();
            if (RenderFrame(task->sample)) {
                const std::shared_ptr<AVFrame> frame = task->sample->GetFrame();
                if (frame && frame->format == AV_PIX_FMT_RGBA) {
                    cv::Mat view(frame->height, frame->width, CV_8UC4, frame->data[0], frame->linesize[0]);
                    cv::cvtColor(view, view, cv::COLOR_RGBA2BGRA);
                    // Flip code 0 mirrors top to bottom: row 0 trades places with the last row.
                    // YUV frames skip this whole step.
                    cv::flip(view, view, 0);
                }
                task->result = 0;
            }
        }
        // Must follow the result, as the cleared pointer is what tells GetVideoFrame that the
        // result is final.
        task_.reset();
        taskDone_.notify_all();
    }
    // Callers woken by Close need the mutex to return, so it is given up before the graphics
    // objects are torn down.
    lock.unlock();
    ReleaseRender();
}

bool MediaSourceImpl::SetupRender() {
    // Set before anything can fail, so setup is tried once. After a failure renderReady_ stays
    // false and later requests are answered with -1.
    renderSetUp_ = true;
    InitOryol();
    env_ = std::make_shared<Oryol::OffscreenEnv>(nullptr, Oryol::GfxSetup::GlfwDisplay);
    if (!env_->IsValid()) {
        LLOG(ERROR) << "no OpenGL context for rendering " << GetUrl();
        return false;
    }
    renderer_ = std::make_shared<kelrender::OffscreenRender>(width_, height_, true);
    renderer_->Init(env_->appContext, cudaContext_);
    if (isVideoFile_) {
        source_ = std::make_shared<kelrender::SequenceSource>(0);
    } else {
        source_ = std::make_shared<kelrender::ImageAssetSource>(asset_);
    }
    source_->appContext = env_->appContext;
    source_->Prepare();

    std::shared_ptr<kelrender::RenderModel> root;
    const kelrender::RenderModelType type = StitchingType(*asset_, ResolveOffset(), urls_.size() >= 2);
    // Stitching needs an offset in the asset itself and a type that did not fall back to the flat
    // plane; otherwise the picture is drawn as it is.
    if (!asset_->GetOffset().empty() && !IsFlat(type)) {
        auto stitching = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
        if (stabilizer_) {
            stitching->SetStabilizer(stabilizer_);
            // Uses options_, not the pending copy; a switch the host changed before the first
            // frame is applied by RenderFrame just after.
            stitching->SetStabilizationEnabled(options_.stabilizationOn != 0);
        }
        root = stitching;
    } else {
        root = std::make_shared<kelrender::PlaneRenderModel>(
            kelrender::RenderModelType(kelrender::RenderModelType::PLANE));
    }
    renderer_->SetRootRenderModel(root);
    return true;
}

bool MediaSourceImpl::RenderFrame(const std::shared_ptr<vel::MediaSample>& sample) {
    // Runs on the worker before drawing, so a change takes effect with the frame being requested.
    // Equal values cost only the comparison.
    if (pendingOptions_) {
        if (pendingOptions_->stabilizationOn != options_.stabilizationOn) ApplyStabilization();
        if (pendingOptions_->mediaCase != options_.mediaCase) ApplyMediaCase();
    }
    renderer_->UpdateFrameGroup(source_->GetRenderFrameGroup());
    return renderer_->RenderToSample(sample);
}

void MediaSourceImpl::ApplyStabilization() {
    auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(renderer_->GetRootRenderModel().get());
    // A root without the feature leaves options_ unchanged, so the difference remains and is
    // looked at again on the next frame.
    if (feature == nullptr) return;
    feature->SetStabilizer(stabilizer_);
    feature->SetStabilizationEnabled(stabilizer_ != nullptr && pendingOptions_->stabilizationOn != 0);
    options_.stabilizationOn = pendingOptions_->stabilizationOn;
}

void MediaSourceImpl::ApplyMediaCase() {
    const std::shared_ptr<kelrender::RenderModel> root = renderer_->GetRootRenderModel();
    // A flat picture has no lens offset to change.
    if (!std::dynamic_pointer_cast<kelrender::PlaneStitchingRenderModel>(root)) return;
    const int32_t mediaCase = pendingOptions_->mediaCase;
    // Starts from the asset's offset each time, not from the last converted one, so switching from
    // case 1 to case 3 does not stack two conversions.
    const std::string resolved = ResolveOffset();
    std::string offset = resolved;
    if (mediaCase == 0) {
        // Case 0 prefers the stored original offset, which matters for a file whose current offset
        // already describes a case. Without one the resolved offset stays.
        if (asset_->HasMetadata("original_offset", kelrender::Asset::kMetadata)) {
            const std::string original = asset_->GetMetadata("original_offset").ToString();
            if (!original.empty()) offset = original;
        }
    } else if (!IsCaseLensType(LensType0(resolved))) {
        const int code = CaseConversionCode(mediaCase, asset_->GetCamera());
        // A case the camera has no conversion for keeps the offset.
        if (code >= 0) vel::convertOffset(resolved, offset, static_cast<unsigned>(code));
    }
    // Recorded even when no conversion was found, so the same request is not worked through again
    // on each frame.
    options_.mediaCase = mediaCase;
    const kelrender::RenderModelType type = StitchingType(*asset_, offset, urls_.size() >= 2);
    if (IsFlat(type)) {
        // From here on the root is a flat plane, and later case changes stop at the check at the
        // top.
        renderer_->SetRootRenderModel(std::make_shared<kelrender::PlaneRenderModel>(type));
        return;
    }
    root->UpdateModel(type);
}

std::string MediaSourceImpl::ResolveOffset() const { return ResolveRenderOffset(asset_->GetOffset(), asset_); }

// Called at the end of RenderLoop, on the thread that made these objects. The source and the
// renderer go before env_, whose context they were set up with.
void MediaSourceImpl::ReleaseRender() {
    if (source_) {
        source_->ReleaseResources();
        source_.reset();
    }
    renderer_.reset();
    env_.reset();
}

}  // namespace velmedia
