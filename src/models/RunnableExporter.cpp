/*
 * Carries out one export on its own thread: a stitched video, a drawn picture or a stitched raw
 * photo, chosen by the kind in the parameters. The constructor prepares what a video needs, a
 * project with one clip and a private copy of the keyframes, while the still paths read the source
 * file themselves. Once started, the thread refuses damaged camera data, then hands over to one
 * render method. Each render method writes to a hidden temporary beside the destination and
 * renames it when it is complete, so that success is announced only for a file already in place. A
 * video runs on a further exporter object, which the thread waits for and which a cancel from
 * another thread reaches under a mutex.
 */
#include "models/RunnableExporter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include "CameraModel/FisheyeModel.h"
#include "Core/GLTurn.h"
#include "Gfx/OffscreenEnv.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/RenderModelFactory.h"
#include "RenderModel/RenderModelFeatures.h"
#include "Renderer/OffscreenRender.h"
#include "SeamlessBlender.h"
#include "Source/ImageAsset.h"
#include "Media/RenderFrameGroup.h"
#include "Source/ImageAssetSource.h"
#include "Source/Source.h"
#include "Stabilization/Stabilizer.h"
#include "app/StudioApplication.h"
#include "av_toolbox/frame_util.h"
#include "editor2/MediaSample.h"
#include "exporter/exporter/Exporter.h"
#include "exporter/util/ExporterInfo.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"
#include "models/ProjectManager.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/model/ProjectEditor.h"
#include "project/rendering/ProjectExporter.h"
#include "project/rendering/RenderDelegateSupport.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/ExportRecord.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/asset_facts.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/metadata_writer.h"
#include "utilities/path_resolver.h"
#include "utilities/raw_dng_utils.h"

namespace studio {

namespace {

// Camera, gyro, image and metadata parts of a photo.
constexpr int kStillLoadFlags = 285;

// The raw blender's colour-filter pattern when none is set.
constexpr int kDefaultMosaicPattern = 1;

// Lens 1 below lens 0: a picture taller than wide.
bool isStackedOffset(const std::string& offset) {
    vel::LensOffset lens;
    // The size call stands first because it fills the width and height that the later tests read.
    // A lens picture of 3000 x 6000 counts as stacked, one of 6000 x 3000 or with equal sides does
    // not.
    lens.setOffset(offset);
    int width = 0, height = 0;
    return lens.getImageSize(width, height, 0) == 1 && height > width && width > 0;
}

// Null when the running application is not the studio's own class or has no project manager. The
// constructor then goes on without a shell type and without keyframes.
std::shared_ptr<ProjectSettings> sourceSettings(const QString& path) {
    auto* app = qobject_cast<StudioApplication*>(qApp);
    if (!app || !app->projectManager()) return nullptr;
    return app->projectManager()->getProject(path);
}

// A recording whose keyframes hold poses of their own: later edits of the user's poses do not
// reach the task.
std::shared_ptr<RecordingModel> ownCopy(const RecordingModel& recording) {
    // Only keyframes and transitions are carried over; the frame rate and the duration of the copy
    // keep their defaults.
    auto copy = std::make_shared<RecordingModel>();
    // Held over the whole loop, so that a writer taking the same mutex cannot change one pose
    // between the copying of two others.
    std::lock_guard<std::mutex> lock(KeyFrame::valuesMutex());
    for (const TransitionKeyFrame& keyframe : recording.keyframes()) {
        // Copying the keyframe itself would share its pose, hence the new KeyFrame built from the
        // values. A null pose stays null here and the TransitionKeyFrame constructor puts a new
        // one in its place.
        auto pose = keyframe.keyFrame() ? std::make_shared<KeyFrame>(*keyframe.keyFrame()) : nullptr;
        TransitionKeyFrame own(keyframe.name(), pose);
        own.setPanoMode(keyframe.panoMode());
        copy->addKeyframe(own);
    }
    // Transitions hold plain values, so an ordinary copy is already independent.
    for (const Transition& transition : recording.transitions()) copy->addTransition(transition);
    return copy;
}

// Narrow paths use the local 8-bit encoding throughout: the name a file is written under must
// match byte for byte the one that publish() later renames.
std::string local8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The format has to be named because the temporary ends in ".part", from which QImage could not
// tell it. A destination without a suffix gives an empty format and counts as a failed save. 100
// is the highest quality.
bool saveImage(const QImage& image, const QString& path, const QString& format) {
    return !format.isEmpty() && image.save(path, format.toLatin1().constData(), 100);
}

}  // namespace

RunnableExporter::RunnableExporter(std::shared_ptr<PersistentExportParam> params)
    : QThread(nullptr), params_(std::move(params)) {
    // Still tasks emit their end from their own thread; queued receivers need the type.
    qRegisterMetaType<vel::Exporter::State>("vel::Exporter::State");
    // Created before the early returns below, so both pointers are set even for null parameters or
    // a still.
    project_ = std::make_shared<Project>();
    editor_ = std::make_shared<ProjectEditor>(project_);
    if (!params_) return;
    const QString source = params_->sourceFile;
    const std::shared_ptr<ProjectSettings> settings = sourceSettings(source);
    // Stays unset when the source has no settings, and convertOffset() then returns offsets as
    // they are.
    if (settings) shellType_ = settings->stitching().shellType();
    // Stills need no clip: renderJpg() and renderDng() open the source by its path.
    if (!util::PathResolver::isVideoFile(source)) return;

    std::vector<std::string> files;
    for (const QString& file : util::PathResolver::resolveInputFileNames(source)) files.push_back(local8Bit(file));
    // Rounded: a float trim of 5.0 s must not become 4999 ms.
    const auto trimIn = static_cast<int64_t>(std::llround(double(params_->trimStart) * 1000.0));
    // The same rounding as for the start, so that both ends of the trim fall on the millisecond
    // the user chose.
    const auto trimOut = static_cast<int64_t>(std::llround(double(params_->trimEnd) * 1000.0));
    // One recording may be spread over several files; together they form a single clip.
    editor_->AddVideoClip(files, trimIn, trimOut, -1);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(source);
    // Keyframes count only for a panoramic video exported with captureMode set, or for a
    // bullet-time clip. Other videos leave the project without them even if the user has recorded
    // some.
    if (((meta.isPanoramicVideo && params_->captureMode) || meta.isBulletTime) && settings) {
        util::Helpers::applyRecording(project_, ownCopy(settings->timeline().recording()));
    }
}

// The thread must have ended before this runs, since QThread does not allow a running thread to be
// destroyed. The exporter goes before the project it was built on, and under the mutex because
// cancel() reads the same pointer.
RunnableExporter::~RunnableExporter() {
    params_.reset();
    {
        std::lock_guard<std::mutex> lock(exporterMutex_);
        exporter_.reset();
    }
    editor_.reset();
    project_.reset();
}

namespace {
// Export threads between their start and their end.
std::atomic<int> runningExports{0};

QString damagedMessage(const QString& source) {
    return RunnableExporter::tr("The camera data of %1 is damaged; it cannot be exported.")
        .arg(QFileInfo(source).fileName());
}
}  // namespace

void RunnableExporter::run() {
    // Counted before any work and taken back after it, so that the last export to end, and no
    // earlier one, gives the freed memory back.
    ++runningExports;
    if (params_) {
        // Outlives the temporary, so that a start after a crash knows which file to remove.
        const ExportRecord record(temporaryPath(params_->destFile));
        // Checked ahead of the dispatch, so a refused export has not yet created a temporary or an
        // exporter.
        const QString damaged = damagedCameraData();
        if (!damaged.isEmpty()) {
            LLOG(ERROR) << "Export refused: " << damaged.toStdString();
            fail(damaged);
        } else {
            // Memory that runs out while the export is set up (its threads, its GL objects, its
            // pictures) ends this export with an error row; the studio goes on.
            try {
                // The render methods report their own end, failures included; the handler below is
                // for exceptions that escape them, which would otherwise leave the thread and end
                // the process.
                switch (params_->kind) {
                    case 3: renderVideo(); break;
                    case 0: renderJpg(); break;
                    case 2: renderDng(); break;
                    default: break;
                }
            } catch (...) {
                const std::shared_ptr<vel::Error> error = vel::ErrorOfException(std::current_exception(), "export");
                LLOG(ERROR) << "Export failed: " << *error;
                // Which step threw is not known here, so the temporary is removed whether or not
                // it was begun, and before the error is announced.
                QFile::remove(temporaryPath(params_->destFile));
                emit exportFinished(params_->destFile, vel::Exporter::kError, error->code,
                                    failureText(error->code, QString::fromStdString(error->desc)));
            }
        }
    }
    // The export's pictures were freed on the heaps of its threads, which keep them otherwise: a
    // paused studio would hold the memory of its last export. An export still running has its
    // pictures on those heaps.
    if (--runningExports == 0) StudioApplication::giveBackFreedMemory();
    LLOG(INFO) << "Exporter thread finished: " << (params_ ? params_->destFile.toStdString() : std::string());
}

void RunnableExporter::cancel() {
    // Held during the call, so that renderVideo() cannot drop its reference halfway through. The
    // pointer is set only around a video export; a still runs to its end.
    std::lock_guard<std::mutex> lock(exporterMutex_);
    if (exporter_) exporter_->Cancel();
}

std::shared_ptr<AVRational> RunnableExporter::outputFrameRate(float f) {
    // The answer when no branch matches: 29.97, but also an unlisted rate such as 48, gives
    // 30000/1001.
    AVRational rate{30000, 1001};
    // Anything above 100 becomes 119.88, a 240 fps source included. Exactly 100 falls into the
    // next branch and stays 100.
    if (f > 100.0f) {
        rate = {120000, 1001};
    } else if (f > 60.0f && f <= 100.0f) {
        rate = {100000, 1000};
    } else if (f == 60.0f) {
        // Whole rates can be compared for equality because a float holds them exactly. 59.94 is
        // not equal to 60, so it reaches the next branch and becomes 60000/1001.
        rate = {60000, 1000};
    } else if (f > 50.0f && f < 60.0f) {
        rate = {60000, 1001};
    } else if (f == 50.0f) {
        rate = {50000, 1000};
    } else if (f == 30.0f) {
        rate = {30000, 1000};
    } else if (std::abs(double(f) - 25.0) < 1.0) {
        // Matches strictly between 24 and 26, so 24.5 becomes 25. At exactly 24 the difference is
        // 1.0, which is not below 1.0, and the rate passes on to its own branch.
        rate = {25000, 1000};
    } else if (f == 24.0f) {
        // Labelled 29.97, a 24 fps clip would play a fifth too fast and too short.
        rate = {24000, 1000};
    } else if (f > 23.9f && f < 24.0f) {
        // 23.976 lies outside the band around 25 and is caught here as 24000/1001.
        rate = {24000, 1001};
    }
    return std::make_shared<AVRational>(rate);
}

// "/out/clip.mp4" gives "/out/.clip.mp4.part". Staying in the same directory keeps the final
// rename within one file system, where it can replace a file in one step. The name follows from
// the destination alone, so run() can find it again for its cleanup.
QString RunnableExporter::temporaryPath(const QString& destination) {
    const QFileInfo info(destination);
    return info.path() + "/." + info.fileName() + ".part";
}

bool RunnableExporter::publish(const QString& temporary, const QString& destination) {
    // rename(2) replaces an earlier file at once: the destination is never missing or partial.
    if (std::rename(local8Bit(temporary).c_str(), local8Bit(destination).c_str()) == 0) return true;
    // A failed rename leaves an earlier file at the destination as it was; the temporary goes, and
    // the caller reports the error.
    LLOG(ERROR) << "Failed to move the export onto " << destination.toStdString();
    QFile::remove(temporary);
    return false;
}

void RunnableExporter::renderVideo() {
    auto info = std::make_shared<vel::ExporterInfo>();
    const QString temporary = temporaryPath(params_->destFile);
    // Clears what an interrupted export to the same destination may have left under this name.
    QFile::remove(temporary);
    info->outputPath = local8Bit(temporary);
    info->videoBitrate = static_cast<int>(params_->bitRate);
    info->width = params_->width;
    info->height = params_->height;
    // Each unit waiting is a decoded and an encoded picture held: the free memory bounds them.
    const int queueLength = knife::MachineBudget::Current().ExportQueueLength(params_->width, params_->height);
    info->renderQueueLength = queueLength;
    info->writerQueueLength = queueLength;
    info->frameRate = outputFrameRate(params_->frameRate);
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    info->softwareDecoding = !settings->hardwareDecodingExport();
    // Pictures wider than 4096 are encoded in software whatever the setting says; 4096 itself
    // still follows the setting.
    info->softwareEncoding = !settings->hardwareEncodingExport() || params_->width > 4096;
    // With captureMode set the file is never marked as spherical, whatever the parameters ask for.
    info->sphericalMetadata = params_->captureMode ? false : params_->spherical;
    params_->exporterInfo = info;

    auto exporter = std::make_shared<ProjectExporter>(project_, params_);
    const QString destination = params_->destFile;
    // The destination is captured by value and sent along, so that a receiver following several
    // exports can tell them apart.
    connect(exporter.get(), &ProjectExporter::progressChanged, this,
            [this, destination](double progress) { emit progressChanged(destination, progress); });
    // Connected directly, so the handler runs in the emitting thread at once. A queued call would
    // run on the event loop of the thread that owns this object, and the wait below would then
    // depend on that loop.
    connect(
        exporter.get(), &ProjectExporter::exportFinished, this,
        [this, destination, temporary](vel::Exporter::State state, int errorCode, QString desc) {
            // The rename comes before the signal, so a receiver told of success finds the file at
            // its destination. If the rename fails, the finished export is turned into an error.
            if (state == vel::Exporter::kFinished && !publish(temporary, destination)) {
                state = vel::Exporter::kError;
                errorCode = -1;
                desc = tr("Failed to save!");
            }
            // Covers a cancelled export as well as a failed one. After a failed publish() the
            // temporary is already gone and this changes nothing.
            if (state != vel::Exporter::kFinished) QFile::remove(temporary);
            if (state == vel::Exporter::kError) desc = failureText(errorCode, desc);
            emit exportFinished(destination, state, errorCode, desc);
            // The last step on purpose: once finished_ is set and the lock released, the waiting
            // thread goes on to drop and stop the exporter, so the signal must have been sent by
            // then.
            std::lock_guard<std::mutex> lock(finishedMutex_);
            finished_ = true;
            finishedChanged_.notify_all();
        },
        Qt::DirectConnection);
    {
        std::lock_guard<std::mutex> lock(exporterMutex_);
        // Stored before the start, so that a cancel reaches the exporter from its first moment.
        exporter_ = exporter;
    }
    exporter->Start();
    {
        std::unique_lock<std::mutex> lock(finishedMutex_);
        // The predicate covers an end reported before the wait begins, as well as wakeups without
        // cause. finished_ is not set back here, so one object serves one video export.
        finishedChanged_.wait(lock, [this] { return finished_; });
    }
    {
        // A cancel from now on has nothing left to stop.
        std::lock_guard<std::mutex> lock(exporterMutex_);
        exporter_.reset();
    }
    // Called through the local pointer and outside the lock: the exporter stays alive although the
    // member is cleared, and cancel() is not held up while it stops.
    exporter->Stop();
    info.reset();
}

QString RunnableExporter::damagedCameraData() const {
    // An empty result lets the export go on. A video is judged by the offset in its parameters, a
    // still by the one in the file's metadata.
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(params_->sourceFile);
    // An unstitched picture is no panorama: damaged lens data is never exported as one.
    const std::string offset = params_->kind == 3 ? params_->offset.toStdString() : meta.offset;
    // An absent offset is no fault in itself: renderJpg() then draws the picture flat, and
    // renderDng() refuses it with a message of its own.
    if (meta.cameraDataFault.empty() && (offset.empty() || kelrender::FisheyeModel::OffsetFault(offset).empty())) {
        return {};
    }
    return damagedMessage(params_->sourceFile);
}

QString RunnableExporter::failureText(int errorCode, const QString& desc) {
    // The one code that gets its own wording; for other codes the exporter's text passes through
    // unchanged.
    if (errorCode == AVERROR(ENOMEM)) return tr("Memory ran out: the export stopped and nothing was saved.");
    return desc;
}

// Only announces the error. The caller has to remove its temporary and return.
void RunnableExporter::fail(const QString& desc) {
    emit exportFinished(params_->destFile, vel::Exporter::kError, -1, desc);
}

std::string RunnableExporter::convertOffset(const std::string& offset, int cameraIndex) const {
    std::string result = offset;
    // Without a shell type there is nothing to adapt to.
    if (offset.empty() || !shellType_) return result;
    // Read once from the incoming offset; the tests below use it to leave alone an offset whose
    // first lens type already fits. With shell type 3 and camera 5, lens type 24 returns the
    // offset unchanged and another type converts it with code 6. A camera with no rule for its
    // shell also keeps its offset.
    const int lensType = detail::firstLensType(offset);
    switch (*shellType_) {
        case 1:
            if (cameraIndex == 4 && lensType != 17) result = detail::convertedOffset(offset, 4);
            if (cameraIndex == 5 && lensType != 27) result = detail::convertedOffset(offset, 5);
            LLOG(INFO) << "use waterproof offset: " << result;
            break;
        case 3:
            if (cameraIndex == 5 && lensType != 24) result = detail::convertedOffset(offset, 6);
            LLOG(INFO) << "use diving water offset: " << result;
            break;
        case 2:
            if (cameraIndex == 5 && lensType != 29) result = detail::convertedOffset(offset, 7);
            LLOG(INFO) << "use diving air offset: " << result;
            break;
        default: break;
    }
    return result;
}

// Rewrites the offset in place and returns the colour-filter code of the camera, or -1 when it has
// none of its own and renderDng() is to take kDefaultMosaicPattern. It runs after convertOffset(),
// so its conversion builds on the shell's.
int RunnableExporter::rawLayout(int cameraIndex, std::string& offset) {
    switch (cameraIndex) {
        case 5: offset = detail::convertedOffset(offset, 13); return 3;
        case 4: offset = detail::convertedOffset(offset, 3); return 2;
        case 3: offset = detail::convertedOffset(offset, 15); return 2;
        default:
            // The blender lays the lenses side by side; an offset of the stored mosaic, lenses
            // one above the other, would put lens 1 below the picture.
            if (isStackedOffset(offset)) offset = detail::convertedOffset(offset, 21);
            return -1;
    }
}

int RunnableExporter::mosaicPattern(const std::vector<uint8_t>& cell, int pattern) {
    // Green on one diagonal of the 2 x 2 cell, red and blue on the other, as in every Bayer
    // mosaic; anything else is left to the camera's code.
    const auto redAndBlue = [](uint8_t a, uint8_t b) { return (a == 0 && b == 2) || (a == 2 && b == 0); };
    // The size is tested first, which keeps the indexes in range; an empty cell, passed when there
    // is no negative, hands the camera's code back.
    const bool bayer = cell.size() == 4 && ((cell[0] == 1 && cell[3] == 1 && redAndBlue(cell[1], cell[2])) ||
                                            (cell[1] == 1 && cell[2] == 1 && redAndBlue(cell[0], cell[3])));
    if (!bayer) return pattern;
    // Codes 0 and 3 put green at even columns of even rows, 1 and 2 at odd ones; 0 ^ 1 and 2 ^ 3
    // are the same split with the other green phase.
    const bool greenFirst = cell[0] == 1;
    const bool codeGreenFirst = pattern == 0 || pattern == 3;
    // The cell {0, 1, 1, 2} starts with red, so code 3, which puts green first, becomes 2, while
    // code 1 already agrees and stays. The cell {1, 0, 2, 1} starts with green and turns code 1
    // into 0.
    return greenFirst == codeGreenFirst ? pattern : pattern ^ 1;
}

// On failure the matrix passed in is left untouched, so a caller that put the identity there still
// has it.
bool RunnableExporter::computeRawRotation(const QString& path, cv::Mat& rotation) {
    auto asset = std::make_shared<kelrender::ImageAsset>(local8Bit(path));
    if (!asset->Load(kStillLoadFlags)) return false;
    const std::shared_ptr<kelrender::Stabilizer> stabilizer = StabilizerFactory::instance()->Resolve(asset);
    if (!stabilizer) return false;
    const glm::mat4 turn = stabilizer->GetRotationMatrix(0.0);
    const float halfPi = float(M_PI / 2);
    // The two fixed turns are inverses of each other, so this expresses the stabilizer's turn in
    // other axes and adds no turn of its own: an identity stays the identity, apart from rounding.
    const glm::mat4 product =
        glm::yawPitchRoll(-halfPi, 0.0f, -halfPi) * turn * glm::yawPitchRoll(halfPi, -halfPi, 0.0f);
    rotation = cv::Mat(3, 3, CV_32F);
    // glm indexes by column and OpenCV by row, so column i becomes row i and the matrix arrives
    // transposed, which for a pure rotation is its inverse. Swapping the indexes would turn the
    // picture the opposite way.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation.at<float>(i, j) = product[i][j];
    return true;
}

// Null means that the picture cannot be drawn, and renderJpg() picks the message. The type is
// taken by value: the offset set here does not reach the caller's copy, which is examined again
// after a failure.
std::shared_ptr<kelrender::RenderModel> RunnableExporter::createStillModel(
    kelrender::RenderModelType type, const std::shared_ptr<kelrender::Asset>& asset) const {
    const QString source = params_->sourceFile;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(source);
    // Without lens data the picture is drawn flat, as it is stored.
    if (meta.offset.empty()) {
        return std::make_shared<kelrender::PlaneRenderModel>(
            kelrender::RenderModelType(kelrender::RenderModelType::PLANE));
    }
    type.SetOffset(convertOffset(meta.offset, meta.cameraType));
    if (meta.captureMode == 1) {
        // The type came out flat: no lens model of the file can be drawn.
        if (type.GetType() == kelrender::RenderModelType::PLANE) return nullptr;
        auto model = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
        if (params_->stabilization) {
            auto gyro = std::make_shared<kelrender::ImageAsset>(local8Bit(source));
            gyro->Load(kStillLoadFlags);
            // A photo for which no stabilizer is found is still drawn, with stabilization left
            // off.
            if (const auto stabilizer = StabilizerFactory::instance()->Resolve(gyro)) {
                model->SetStabilizer(stabilizer);
                model->SetStabilizationEnabled(true);
            }
        }
        if (params_->logoEnabled && !params_->logoPath.isEmpty()) {
            model->SetLogoImage(std::make_shared<kelrender::ImageAsset>(local8Bit(params_->logoPath)));
            // The direction comes from the photo's asset; without one the model keeps its own
            // default position.
            if (asset) model->SetLogoPosition(LogoDirection(*asset));
            model->SetLogoSize(params_->logoSize);
            model->SetLogoEnabled(true);
        }
        return model;
    }
    const std::shared_ptr<kelrender::FisheyeModel> lens =
        kelrender::FisheyeModel::CreateFromOffset(type.GetOffsetString());
    if (!lens) return nullptr;
    const int layout = params_->projectionLayout;
    // The low two bits win when both groups are set: 5 contains 1 and 4 and is handled here. The
    // groups differ only in the last argument, and a layout with none of these bits ends in null.
    if (layout & (1 | 2)) {
        return kelrender::RenderModelFactory::CreateFisheye3DVRPanorama(
            lens, kelrender::ImageLayout::HORIZONTAL_MERGED, false, 0, kelrender::ImageLayout::LEFT_RIGHT, true);
    }
    if (layout & (4 | 8 | 16 | 32)) {
        return kelrender::RenderModelFactory::CreateFisheye3DVRPanorama(
            lens, kelrender::ImageLayout::HORIZONTAL_MERGED, false, 0, kelrender::ImageLayout::LEFT_RIGHT, false);
    }
    return nullptr;
}

void RunnableExporter::renderJpg() {
    const int width = params_->width;
    const int height = params_->height;
    // Declared outside the block because the image built below only wraps the frame's pixels
    // without copying them; the frame must live until the file is saved.
    std::shared_ptr<AVFrame> frame;
    QImage image;
    {
        // The GL objects live and go inside the turn; the file is written after it.
        const Oryol::GLTurn turn;
        auto env = std::make_shared<Oryol::OffscreenEnv>();
        if (!env->IsValid()) {
            fail("Rendered image is empty!");
            return;
        }
        auto offscreen = std::make_shared<kelrender::OffscreenRender>(width, height, true);
        offscreen->Init(env->appContext, nullptr);
        // A per-lens shot (a square lens photo whose twin lies beside it, the cache's panorama):
        // each lens photo is a picture of its own, drawn as the pair.
        std::vector<std::shared_ptr<kelrender::ImageAssetSource>> lenses;
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(params_->sourceFile);
        if (meta.isPanorama && meta.width == meta.height) {
            for (const QString& file : util::PathResolver::resolveInputFileNames(params_->sourceFile)) {
                // Stops at the first file that does not exist; unless exactly two were found, the
                // list is replaced by the source alone.
                if (!QFileInfo::exists(file)) break;
                lenses.push_back(std::make_shared<kelrender::ImageAssetSource>(local8Bit(file)));
            }
        }
        if (lenses.size() != 2) {
            lenses = {std::make_shared<kelrender::ImageAssetSource>(local8Bit(params_->sourceFile))};
        }
        // The first lens photo speaks for the pair where a single asset is needed, for the render
        // type and the model.
        kelrender::ImageAssetSource* const source = lenses.front().get();
        for (const auto& lens : lenses) {
            // The context is handed over before Prepare(), while the environment that owns it is
            // alive.
            lens->appContext = env->appContext;
            lens->Prepare();
        }

        kelrender::RenderModelType type(kelrender::RenderModelType::PLANE_STITCHING);
        type.SetDynamicVertex(false);
        if (lenses.size() == 2) type.SetImageLayout(kelrender::ImageLayout::RESPECTIVE_2_IMAGES);
        type = kelrender::Source::ResolveRenderModelType(*source->GetAsset(), type);
        std::shared_ptr<kelrender::RenderModel> root = createStillModel(type, source->GetAsset());
        if (!root) {
            // Released while the environment still exists, as on the regular path below.
            for (const auto& lens : lenses) lens->ReleaseResources();
            // A type that came out flat points to lens data that gave no model; any other null is
            // reported as a layout that cannot be drawn.
            fail(type.GetType() == kelrender::RenderModelType::PLANE ? damagedMessage(params_->sourceFile)
                                                                     : tr("Unsupported projection layout"));
            return;
        }
        std::vector<std::shared_ptr<kelrender::RenderFrame>> frames;
        for (const auto& lens : lenses) {
            if (lens->CheckUpdate()) lens->Update();
            if (const auto group = lens->GetRenderFrameGroup()) {
                // The frames are appended in the order of the files, so the first lens comes first
                // in the joined group.
                frames.insert(frames.end(), group->GetFrames().begin(), group->GetFrames().end());
            }
        }
        offscreen->SetRootRenderModel(root);
        offscreen->UpdateFrameGroup(lenses.size() == 1 ? source->GetRenderFrameGroup()
                                                       : std::make_shared<kelrender::RenderFrameGroup>(nullptr, frames));
        frame = vel::NewVideoAVFrame(width, height, AV_PIX_FMT_RGBA, 32);
        const bool rendered = frame && offscreen->RenderToSample(std::make_shared<vel::MediaSample>(frame));
        // The frame's own line size: rows may be padded.
        if (rendered) image = QImage(frame->data[0], width, height, frame->linesize[0], QImage::Format_RGBA8888);
        // Taken down from the users to the owner: model, frames, sources, renderer and last the
        // environment, since GL objects need their context to be freed.
        root.reset();
        frames.clear();
        for (const auto& lens : lenses) lens->ReleaseResources();
        lenses.clear();
        offscreen.reset();
        env.reset();
    }

    const QString temporary = temporaryPath(params_->destFile);
    // Covers a frame that could not be allocated as well as a failed rendering, since the image is
    // set only after a successful one.
    if (image.isNull()) {
        fail("Rendered image is empty!");
    } else if (!saveImage(image, temporary, QFileInfo(params_->destFile).suffix())) {
        LLOG(VERBOSE) << "Failed to save image";
        QFile::remove(temporary);
        fail("Failed to save!");
    } else {
        // The metadata goes into the temporary, so the picture never appears at its destination
        // before this step.
        ImageMetadata().copyExifInfo(local8Bit(params_->sourceFile), local8Bit(temporary));
        if (publish(temporary, params_->destFile)) {
            emit exportFinished(params_->destFile, vel::Exporter::kFinished, 0, "Finished");
        } else {
            fail("Failed to save!");
        }
    }
}

void RunnableExporter::renderDng() {
    const QString source = params_->sourceFile;
    const QString destination = params_->destFile;
    auto blender = std::make_shared<vel::SeamlessBlender>(13);
    if (!blender->hasBlender()) {
        LLOG(INFO) << "Failed to create seamless blender for raw stitching.";
        fail(tr("failed to create blender"));
        return;
    }
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat raw;
    int rawWidth = 0, rawHeight = 0;
    // The negative read here is kept for the whole method: it supplies the colour-filter cell and
    // is used again when the stitched result is written.
    const int read = vel::ReadDngImage(negative, local8Bit(source), raw, 0, rawWidth, rawHeight);
    // The one progress step of a raw export, sent even when the read failed; the end comes with
    // exportFinished.
    emit progressChanged(destination, 0.5);
    if (read != vel::kDngOk || raw.empty()) {
        LLOG(VERBOSE) << "Failed to read raw image " << source.toStdString() << ", code " << read;
        fail(tr("Failed to read raw image!"));
        return;
    }

    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(source);
    const QString companion = util::PathResolver::replaceSuffix(source, "velp");
    std::string offset = meta.offset;
    // For camera type 5 the offset of the companion file replaces the raw file's own, even if it
    // is empty, in which case the next test ends the export.
    if (meta.cameraType == 5 && QFileInfo::exists(companion)) {
        offset = detail::convertedOffset(MetadataCache::instance()->resolveMetadata(companion).offset, 12);
    }
    // Raw data cannot be stitched without an offset, so unlike renderJpg() there is no flat
    // fallback.
    if (offset.empty()) {
        LLOG(VERBOSE) << "Image offset is empty. File name: " << source.toStdString();
        fail(tr("The file is exported already or extra metadata is missing"));
        return;
    }
    offset = convertOffset(offset, meta.cameraType);
    const int lensMode = rawLayout(meta.cameraType, offset);
    // The file's own colour-filter cell decides: split with the wrong green phase, red and blue
    // would be stitched as green.
    const int pattern = mosaicPattern(negative ? negative->cfaPattern() : std::vector<uint8_t>(),
                                      lensMode >= 0 ? lensMode : kDefaultMosaicPattern);
    // The blender is told only what differs from its default. Camera type 5 gives code 3, which a
    // cell starting with red turns into 2; a camera without a code of its own and a cell that
    // agrees with code 1 need no call.
    if (lensMode >= 0 || pattern != kDefaultMosaicPattern) blender->setBayerPattern(pattern);
    blender->init(offset);

    if (params_->stabilization) {
        cv::Mat rotation = cv::Mat::eye(3, 3, CV_32F);
        // The raw file is tried first, then the photo beside it with the same base name. When
        // neither yields a turn, the identity remains and the picture is stitched unturned.
        if (!computeRawRotation(source, rotation)) {
            const QFileInfo info(source);
            const QString photo = info.path() + "/" + info.completeBaseName() + ".velp";
            if (QFileInfo::exists(photo) && !computeRawRotation(photo, rotation)) {
                LLOG(VERBOSE) << "No gyro data available for raw file";
                rotation = cv::Mat::eye(3, 3, CV_32F);
            }
        }
        blender->setRotationMatrix(rotation);
    }

    // The output is always landscape: 3000 x 6000 and 6000 x 3000 both give 3000 rows and 6000
    // columns.
    const int rows = std::min(params_->width, params_->height);
    const int columns = std::max(params_->width, params_->height);
    // One 16-bit channel: the stitched picture remains a colour mosaic and is not developed to
    // RGB.
    cv::Mat output = cv::Mat::zeros(rows, columns, CV_16UC1);
    if (blender->blendImage(raw, output) < 0) {
        fail(tr("Failed to stitch!"));
        return;
    }
    // No file is touched before this point, so the earlier failures have nothing to clean up.
    const QString temporary = temporaryPath(destination);
    if (vel::WriteDngImage(negative, local8Bit(temporary), output) != vel::kDngOk) {
        QFile::remove(temporary);
        fail(tr("Failed to save!"));
        return;
    }
    ImageMetadata().copyExifInfo(local8Bit(source), local8Bit(temporary));
    if (!publish(temporary, destination)) {
        fail(tr("Failed to save!"));
        return;
    }
    emit exportFinished(destination, vel::Exporter::kFinished, 0, "Finished");
}

}  // namespace studio
