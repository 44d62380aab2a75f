/*
 * Answers questions about media files, takes still frames from them, replays recordings onto a
 * project and handles desktop and start-up chores. The media calls first resolve a path to one or
 * two stream files, then join the results: the shorter duration, or the two frames side by side.
 * The only state kept here is the desktop launcher, swapped and fetched under one lock. Failures
 * come back as zero, an empty text or an untouched image, not as exceptions from OpenCV.
 */
#include "utilities/helpers.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSaveFile>
#include <QtGlobal>

#include <mutex>
#include <QStringList>
#include <opencv2/imgcodecs.hpp>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "Source/VideoAsset.h"
#include "av_toolbox/ffmpeg_util.h"
#include "calibration/ImageFileReader.h"
#include "av_toolbox/scaler.h"
#include "av_toolbox/video_parser.h"
#include "editor2/MediaAsset.h"
#include "llog/llog.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "utilities/CrashReporter.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/AppVersion.h"
#include "utilities/path_resolver.h"
#include "utilities/system.h"

namespace studio {
namespace util {

namespace {

// Serves as both the service name and the interface name of the D-Bus call.
const char kFileManagerService[] = "org.freedesktop.FileManager1";

// Guards the pointer in the slot, not the calls made on the launcher.
std::mutex launcherMutex;
// A function-local static, so the launcher exists at first use whatever the order of static
// initialisation. Callers must hold launcherMutex, since the result is a reference to the shared
// pointer itself.
std::shared_ptr<DesktopLauncher>& launcherSlot() {
    static std::shared_ptr<DesktopLauncher> launcher = std::make_shared<DesktopLauncher>();
    return launcher;
}

// Hands out a copy, which keeps the launcher alive for its user even if setDesktopLauncher swaps
// it out meanwhile.
std::shared_ptr<DesktopLauncher> currentLauncher() {
    std::lock_guard<std::mutex> lock(launcherMutex);
    return launcherSlot();
}

int64_t streamDurationMs(const QString& path) {
    kelrender::VideoAsset asset(path.toLocal8Bit().toStdString());
    if (!asset.Load(0x10000)) return 0;
    // The fraction of a millisecond is cut off, not rounded: 12.3456 s gives 12345.
    return int64_t(asset.GetDurationSeconds() * 1000);
}

// The frame at the time as BGR, or empty after the VERBOSE line.
cv::Mat grabFrame(const QString& path, int64_t timeMs, std::unique_ptr<vel::Scaler>& scaler) {
    vel::VideoParser parser(path.toLocal8Bit().toStdString());
    if (!parser.Open()) {
        LLOG(VERBOSE) << "Failed to open file for snapshot.";
        return cv::Mat();
    }
    std::shared_ptr<AVFrame> frame;
    const int code = parser.ScreenshotAt(timeMs, frame);
    if (code != 0 || !frame) {
        LLOG(VERBOSE) << "Screenshot failed with code: " << code;
        return cv::Mat();
    }
    // Built from the first frame grabbed and left with the caller, so that a second stream reuses
    // it.
    if (!scaler) {
        scaler = std::make_unique<vel::Scaler>(frame->width, frame->height, AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR);
        if (!scaler->Init(frame)) {
            LLOG(VERBOSE) << "Failed to initialize scaler";
            return cv::Mat();
        }
    }
    std::shared_ptr<AVFrame> bgr;
    const int scaled = scaler->ScaleFrame(frame, bgr);
    if (scaled < 0 || !bgr) {
        LLOG(VERBOSE) << "Failed to scale frame with code: " << scaled;
        return cv::Mat();
    }
    // The Mat only wraps the frame's buffer, which goes when bgr does, hence the clone. The line
    // size is passed as the step because rows may be padded: 1918 pixels take 5754 bytes but may
    // occupy 5760.
    return cv::Mat(bgr->height, bgr->width, CV_8UC3, bgr->data[0], size_t(bgr->linesize[0])).clone();
}

void videoSnapshot(const QString& path, cv::Mat& image, int64_t timeMs) {
    vel::InitFFmpeg();
    const std::vector<QString> files = PathResolver::resolveInputFileNames(path);
    std::unique_ptr<vel::Scaler> scaler;
    cv::Mat first = grabFrame(files[0], timeMs, scaler);
    // The image is assigned only once every frame needed is there, so an early return leaves the
    // caller's picture alone.
    if (first.empty()) return;
    if (files.size() == 1) {
        image = first;
        return;
    }
    cv::Mat second = grabFrame(files[1], timeMs, scaler);
    if (second.empty()) return;
    const int h = first.rows;
    // Two streams are joined only as equal squares: two frames of 2880x2880 make one of 5760x2880,
    // the first file on the left. Other sizes would not fit the rectangles copied below.
    if (first.cols != h || second.rows != h || second.cols != h) {
        LLOG(VERBOSE) << "Stream frames are not two squares of one size: " << first.cols << "x" << first.rows << " and "
                      << second.cols << "x" << second.rows;
        return;
    }
    cv::Mat pair(h, 2 * h, CV_8UC3);
    first.copyTo(pair(cv::Rect(0, 0, h, h)));
    second.copyTo(pair(cv::Rect(h, 0, h, h)));
    image = pair;
}

void pictureSnapshot(const QString& path, cv::Mat& image) {
    cv::Mat picture;
    try {
        picture = vel::ImageFileReader::Read(path.toLocal8Bit().toStdString(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        LLOG(VERBOSE) << "Failed to load image: " << path.toLocal8Bit().toStdString();
        return;
    }
    if (picture.empty()) return;
    // A picture at least as wide as high passes unchanged. A higher one must be exactly two
    // squares: 3000x6000 becomes 6000x3000, the upper square on the left and the lower on the
    // right.
    if (picture.rows > picture.cols) {
        if (picture.rows != 2 * picture.cols) {
            LLOG(VERBOSE) << "Picture is higher than wide but not two stacked lens images: " << picture.cols << "x"
                          << picture.rows;
            return;
        }
        const int w = picture.cols;
        cv::Mat sideBySide(w, 2 * w, picture.type());
        picture(cv::Rect(0, 0, w, w)).copyTo(sideBySide(cv::Rect(0, 0, w, w)));
        picture(cv::Rect(0, w, w, w)).copyTo(sideBySide(cv::Rect(w, 0, w, w)));
        picture = sideBySide;
    }
    image = picture;
}

}  // namespace

bool DesktopLauncher::hasFileManager() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Without a session bus the interface is null, and a failed query yields false; both lead to
    // the fallback in revealInExplorer.
    return bus && bus->isServiceRegistered(kFileManagerService).value();
}

void DesktopLauncher::callFileManager(const QString& method, const QUrl& url) {
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, "/org/freedesktop/FileManager1",
                                                       kFileManagerService, method);
    // The arguments are the list of URLs and a startup id, left empty. The call is asynchronous,
    // so the GUI does not wait for the file manager to answer.
    call << QStringList{url.toString()} << QString();
    QDBusConnection::sessionBus().asyncCall(call);
}

bool DesktopLauncher::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::shared_ptr<DesktopLauncher> Helpers::setDesktopLauncher(std::shared_ptr<DesktopLauncher> launcher) {
    std::lock_guard<std::mutex> lock(launcherMutex);
    std::swap(launcherSlot(), launcher);
    return launcher;
}

int64_t Helpers::mediaDuration(const QString& path) {
    if (path.isEmpty()) return 0;
    const std::vector<QString> files = PathResolver::resolveInputFileNames(path);
    if (files.size() == 1) return streamDurationMs(files[0]);
    // A pair lasts as long as its shorter stream: 10000 and 9960 ms give 9960. A stream that fails
    // to load counts 0 and makes the whole result 0.
    return std::min(streamDurationMs(files[0]), streamDurationMs(files[1]));
}

int64_t Helpers::getBitRate(const QString& path) {
    if (path.isEmpty()) return 0;
    vel::MediaAsset asset(path.toLocal8Bit().toStdString());
    if (asset.Open()) return 0;
    const int64_t rate = asset.GetBitRate();
    // Only one file was opened, so the rate is doubled for a pair, taking both streams to run
    // alike: 60 Mbit/s is reported as 120.
    return PathResolver::isMultiStreamFile(path) ? 2 * rate : rate;
}

float Helpers::fileSizeMB(const QString& path) {
    if (path.isEmpty()) return 0;
    const QFileInfo info(path);
    if (!info.exists()) return 0;
    return float(info.size()) / 1024 / 1024;
}

// The time matters for videos only; a picture has one frame.
void Helpers::getSnapshot(const QString& path, cv::Mat& image, int64_t timeMs) {
    if (path.isEmpty()) return;
    // Runs on the GUI thread: nothing of OpenCV's may escape.
    try {
        if (PathResolver::isVideoFile(path)) {
            videoSnapshot(path, image, timeMs);
        } else {
            pictureSnapshot(path, image);
        }
    } catch (const cv::Exception& e) {
        LLOG(VERBOSE) << "Snapshot failed: " << e.what();
    }
}

void Helpers::applyRecording(const std::shared_ptr<Project>& project,
                             const std::shared_ptr<RecordingModel>& recording) {
    if (!project || !recording) return;
    const std::shared_ptr<ProjectRender> render = project->GetRender();
    // A recording without keyframes clears the render state; any other is added with no clearing
    // beforehand.
    if (recording->keyframes().isEmpty()) {
        render->Clear();
        return;
    }
    for (const TransitionKeyFrame& keyframe : recording->keyframes()) {
        if (keyframe.keyFrame()) render->AddKeyFrame(keyframe.keyFrame());
    }
    for (const Transition& transition : recording->transitions()) {
        const QString connection = transition.connection();
        if (connection.isEmpty()) continue;
        // A connection names its two keyframes around one hyphen, as in "1-2". A name holding a
        // hyphen itself would give three parts, and the transition is skipped.
        const QStringList names = connection.split('-');
        if (names.size() != 2) continue;
        const TransitionKeyFrame first = recording->keyframe(names[0]);
        const TransitionKeyFrame second = recording->keyframe(names[1]);
        // An empty name marks a keyframe that the recording does not have.
        if (first.name().isEmpty() || second.name().isEmpty()) continue;
        auto animation = std::make_shared<KeyFrameAnimation>(first.keyFrame(), second.keyFrame(), transition.easing());
        animation->SetEasing(transition.easing());
        render->AddTransition(animation);
    }
}

QString Helpers::writeFailure(const QString& path) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, which is never
    // called here.
    QSaveFile probe(path);
    QString reason;
    if (!probe.open(QIODevice::WriteOnly)) {
        reason = probe.errorString();
    } else {
        // As many bytes as the file holds, so that a full disk shows.
        const qint64 size = qMax<qint64>(QFileInfo(path).size(), 4096);
        // The trial is held between 4096 bytes and 1 MiB: a missing or 200-byte file tries 4096, a
        // 10 MB file 1048576. The flush matters because buffered bytes would not yet have met a
        // full disk.
        if (probe.write(QByteArray(int(qMin<qint64>(size, 1 << 20)), '\n')) < 0 || !probe.flush())
            reason = probe.errorString();
    }
    probe.cancelWriting();
    return reason;
}

bool Helpers::revealInExplorer(const QString& path) {
    const QFileInfo info(path);
    const std::shared_ptr<DesktopLauncher> launcher = currentLauncher();
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (launcher->hasFileManager()) {
        launcher->callFileManager(info.isDir() ? "ShowFolders" : "ShowItems", url);
        return true;
    }
    // The fallback cannot select a file, so it opens the folder around it: /a/b.mp4 opens /a. A
    // path that does not exist is handled like a file.
    return launcher->openUrl(info.isDir() ? url : QUrl::fromLocalFile(info.absolutePath()));
}

void Helpers::loadStyleSheet(const QString& path) {
    QFile file(path);
    // An unreadable file leaves the current style sheet in place.
    if (!file.open(QIODevice::ReadOnly)) return;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    file.close();
}

QString Helpers::elidedText(const QString& text, const QFont& font, int maxWidth) {
    if (text.isEmpty()) return text;
    const QFontMetrics metrics(font);
    // Cutting in the middle keeps both the start of a path and its file name ending visible.
    if (metrics.horizontalAdvance(text) >= maxWidth) return metrics.elidedText(text, Qt::ElideMiddle, maxWidth);
    return text;
}

int Helpers::versionToInt(const QString& version) {
    if (version.isEmpty()) return 0;
    const QStringList parts = version.split('.');
    if (parts.size() < 3) return 0;
    const uint32_t a = uint32_t(parts[0].toInt());
    const uint32_t b = uint32_t(parts[1].toInt());
    const uint32_t c = uint32_t(parts[2].toInt());
    // "1.2.3" gives 16777216 + 131072 + 3 = 16908291. Comparing the numbers orders versions only
    // while a stays below 128, b below 256 and c below 65536. Further parts are ignored, and a
    // part that is no plain number counts 0.
    return int((a << 24) | (b << 16) | c);
}

QString Helpers::buildCommit() { return QStringLiteral(VELMORA_COMMIT); }

void Helpers::logSystemInfo() {
    LLOG(INFO) << "Velmora Studio, "
               << "Commit: " << VELMORA_COMMIT << ", "
               << "Version: " << kStudioVersion;
    // The version of the headers compiled against, which may differ from the library loaded.
    LLOG(INFO) << "Qt Version: " << QT_VERSION_STR;
    LLOG(INFO) << "Build at: " << __DATE__ << " " << __TIME__;
    LLOG(INFO) << "Installation Location: " << PathResolver::programDir().toLocal8Bit().constData();
    SystemTool().logAll();
}

void Helpers::installCrashHandler() {
    const QString folder = PathResolver::appLocalDataDir() + "/crashes";
    // Without a writable folder there are neither handlers nor uploads in this run.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        LLOG(VERBOSE) << "Failed to initialize crash report database.";
        return;
    }
    // Comes before the uploads, so that earlier reports are already readable when sent.
    CrashReporter::symbolizeReports(folder);
    // The handlers are installed by the call inside this log statement; dropping the line would
    // drop them too.
    LLOG(INFO) << "Wait for crash handler start: " << CrashReporter::installHandlers(folder);
    // The token travels only in the request: it is never logged.
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString address = settings->crashSubmissionAddress();
    if (!address.isEmpty()) CrashReporter::startUploads(folder, address, settings->crashSubmissionToken());
}

}  // namespace util
}  // namespace studio
