/*
 * Preferences live in a startup.ini and are handed out through typed getters and setters. Most of
 * these go through read() and write(), which hold one mutex around the QSettings object. A write
 * also arms a short timer, so that a burst of changes reaches the disk in one sync(). The mutex is
 * not recursive: code that holds it must use settings_ directly and not call read(), write() or
 * sync(). A failed write-out is told to the listener, and takeFirstWriteFailure() reports one to
 * its caller a single time.
 */
#include "utilities/WorkspaceSettings.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "llog/llog.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

// How long a change waits for the ones that follow it before they are written out together.
constexpr int kWriteDelayMs = 200;

QString firstDesktop() {
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    return desktops.isEmpty() ? QString() : desktops.first();
}

}  // namespace

// Opened on the first call and owned here until the process ends; callers must not delete the
// result.
WorkspaceSettings* WorkspaceSettings::instance() {
    static std::unique_ptr<WorkspaceSettings> singleton;
    if (!singleton) singleton = open(util::PathResolver::appLocalDataDir());
    return singleton.get();
}

// The "app" key can point to another folder, which is used only if it already holds a startup.ini;
// otherwise the settings of the given folder stay. One step is followed: an "app" key in the
// second file is not looked at.
std::unique_ptr<WorkspaceSettings> WorkspaceSettings::open(const QString& folder) {
    auto settings = std::make_unique<WorkspaceSettings>(folder);
    const QString redirect = settings->read("app", QVariant()).toString();
    if (!redirect.isEmpty() && QFileInfo(redirect + "/startup.ini").isFile()) {
        settings = std::make_unique<WorkspaceSettings>(redirect);
    }
    return settings;
}

WorkspaceSettings::WorkspaceSettings(const QString& folder)
    : settings_(std::make_unique<QSettings>(folder + "/startup.ini", QSettings::IniFormat)), folder_(folder) {
    // The timer is a child of this object and lives on its thread, so writePending() runs there
    // too. Single shot: each write-out has to be armed by a new change.
    writeTimer_ = new QTimer(this);
    writeTimer_->setSingleShot(true);
    writeTimer_->setInterval(kWriteDelayMs);
    connect(writeTimer_, &QTimer::timeout, this, &WorkspaceSettings::writePending);
    settings_->installEventFilter(this);
}

bool WorkspaceSettings::eventFilter(QObject* watched, QEvent* event) {
    // QSettings writes itself out at the next pass after every change, outside the lock; the
    // timer writes the changes of a burst together instead.
    if (watched == settings_.get() && event->type() == QEvent::UpdateRequest) return true;
    return QObject::eventFilter(watched, event);
}

// The QSettings destructor writes out what is still unsaved, so a change made within the last
// timer delay before the end is not dropped.
WorkspaceSettings::~WorkspaceSettings() = default;

// The fallback is returned only while the key is missing and is not stored by reading.
QVariant WorkspaceSettings::read(const QString& key, const QVariant& fallback) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_->value(key, fallback);
}

// Const because getters such as logoPath() store a corrected value. The inner block releases the
// mutex before the timer is dealt with.
void WorkspaceSettings::write(const QString& key, const QVariant& value) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        settings_->setValue(key, value);
    }
    // Written out soon, once for a burst of changes (a slider's drag): a failure is known while
    // the user can still act, not only when a dialog closes. The timer is started on the
    // settings' own thread, whichever thread writes.
    if (!writePending_.exchange(true)) {
        QTimer* timer = writeTimer_;
        QMetaObject::invokeMethod(timer, [timer] { timer->start(); }, Qt::QueuedConnection);
    }
}

void WorkspaceSettings::writePending() {
    // Cleared before sync(), so that a change arriving during the write-out arms the timer again.
    // Clearing it afterwards could leave that change waiting with no timer running.
    writePending_ = false;
    // sync() has released the mutex by now, so the listener may read settings or ask for the
    // failure's reason.
    if (!sync() && writeFailureListener_) writeFailureListener_();
}

// Replaces the earlier listener; an empty function turns the notice off.
void WorkspaceSettings::setWriteFailureListener(std::function<void()> listener) {
    writeFailureListener_ = std::move(listener);
}

QString WorkspaceSettings::appPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folder_.isEmpty()) return folder_;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// The open file does not change: the path is stored in the current startup.ini, and open() follows
// it the next time if that folder has a startup.ini. appPath() returns the new folder at once. The
// value is set directly because write() would lock the mutex a second time; it reaches the disk
// with the next sync() or at destruction.
void WorkspaceSettings::setAppPath(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = path;
    settings_->setValue("app", path);
}

QString WorkspaceSettings::lastVisitDir() const {
    const QString desktop = firstDesktop();
    const QString dir = read("preference/last_visit_dir", desktop).toString();
    // A folder that has since been removed is answered with the desktop, while the stored value
    // stays as it is. The result is empty when the system names no desktop folder.
    return QFileInfo(dir).isDir() ? dir : desktop;
}
void WorkspaceSettings::setLastVisitDir(const QString& dir) { write("preference/last_visit_dir", dir); }

QString WorkspaceSettings::logoPath(const QString& key) const {
    QString path = read(key, QString()).toString();
    // An unset path or a file that is gone is replaced by the default logo for the current
    // language, and that choice is stored. A later change of language therefore does not alter the
    // path while the stored file exists.
    if (!QFileInfo::exists(path)) {
        path = util::PathResolver::defaultLogoPath(language());
        write(key, path);
    }
    return path;
}

QString WorkspaceSettings::defaultLogoPath() const { return logoPath("logo/default_logo_path"); }
void WorkspaceSettings::setDefaultLogoPath(const QString& path) { write("logo/default_logo_path", path); }
QString WorkspaceSettings::batchVideoLogoPath() const { return logoPath("logo/batch_video_logo_path"); }
void WorkspaceSettings::setBatchVideoLogoPath(const QString& path) { write("logo/batch_video_logo_path", path); }
QString WorkspaceSettings::batchImageLogoPath() const { return logoPath("logo/batch_image_logo_path"); }
void WorkspaceSettings::setBatchImageLogoPath(const QString& path) { write("logo/batch_image_logo_path", path); }

// Defines a getter and setter pair over read() and write(). The conversion is needed because
// values read back from an INI file can arrive as strings, such as "true" for a bool.
#define STUDIO_SETTING(Type, getter, setter, key, fallback, convert) \
    Type WorkspaceSettings::getter() const { return read(key, fallback).convert(); } \
    void WorkspaceSettings::setter(Type value) { write(key, QVariant::fromValue(value)); }

// The same for types passed by reference; a missing key gives an empty value.
#define STUDIO_SETTING_REF(Type, getter, setter, key, convert) \
    Type WorkspaceSettings::getter() const { return read(key, Type()).convert(); } \
    void WorkspaceSettings::setter(const Type& value) { write(key, QVariant::fromValue(value)); }

QString WorkspaceSettings::language() const { return read("preference/lang", QString("en")).toString(); }
void WorkspaceSettings::setLanguage(const QString& lang) { write("preference/lang", lang); }
// The key strings are the file's format: renaming one makes the saved value unreachable, and the
// getter returns its fallback again.
STUDIO_SETTING(bool, noUpgrade, setNoUpgrade, "preference/noupgrade", false, toBool)
STUDIO_SETTING(bool, loopPlayback, setLoopPlayback, "menu/loop_playback", true, toBool)
STUDIO_SETTING(int, lastPreviewPanoMode, setLastPreviewPanoMode, "preference/last_preview_pano_mode", 4, toInt)
STUDIO_SETTING(bool, hardwareDecodingPreview, setHardwareDecodingPreview, "codec/hardware_decoding_preview", false,
               toBool)
STUDIO_SETTING(bool, hardwareDecodingExport, setHardwareDecodingExport, "codec/hardware_decoding_export", false, toBool)
STUDIO_SETTING(bool, hardwareEncodingExport, setHardwareEncodingExport, "codec/hardware_encoding_export", false, toBool)
STUDIO_SETTING(bool, opticalflowEnabled, setOpticalflowEnabled, "stitching/opticalflow_enabled", false, toBool)
STUDIO_SETTING(bool, defaultLogoEnabled, setDefaultLogoEnabled, "logo/default_logo_enabled", false, toBool)
STUDIO_SETTING(float, defaultLogoSize, setDefaultLogoSize, "logo/default_logo_size", 0.3f, toFloat)
STUDIO_SETTING(float, batchVideoLogoSize, setBatchVideoLogoSize, "logo/batch_video_logo_size", 0.3f, toFloat)
STUDIO_SETTING(float, batchImageLogoSize, setBatchImageLogoSize, "logo/batch_image_logo_size", 0.3f, toFloat)
STUDIO_SETTING(bool, batchVideoLogoEnabled, setBatchVideoLogoEnabled, "logo/batch_video_logo_enabled", false, toBool)
STUDIO_SETTING(bool, batchImageLogoEnabled, setBatchImageLogoEnabled, "logo/batch_image_logo_enabled", false, toBool)
STUDIO_SETTING(int, maxExporterThread, setMaxExporterThread, "preference/max_exporter_thread", 1, toInt)
STUDIO_SETTING(int, openGL, setOpenGL, "preference/opengl", 1, toInt)
STUDIO_SETTING(bool, batchVideoStabEnabled, setBatchVideoStabEnabled, "stitching/batch_video_stab_enabled", true,
               toBool)
STUDIO_SETTING(bool, batchVideoOpticalflowEnabled, setBatchVideoOpticalflowEnabled,
               "stitching/batch_video_opticalflow_enabled", false, toBool)
STUDIO_SETTING(bool, batchImageStabEnabled, setBatchImageStabEnabled, "stitching/batch_image_stab_enabled", true,
               toBool)
STUDIO_SETTING(bool, batchVideoLockDirectionEnabled, setBatchVideoLockDirectionEnabled,
               "stitching/batch_video_lock_direction_enabled", false, toBool)
STUDIO_SETTING(bool, batchImageLockDirectionEnabled, setBatchImageLockDirectionEnabled,
               "stitching/batch_image_lock_direction_enabled", false, toBool)
STUDIO_SETTING(bool, batchImageOpticalflowEnabled, setBatchImageOpticalflowEnabled,
               "stitching/batch_image_opticalflow_enabled", false, toBool)
STUDIO_SETTING(bool, checkUpdatesOnStartup, setCheckUpdatesOnStartup, "preference/check_updates_on_startup", true,
               toBool)
STUDIO_SETTING(bool, cudaAccel, setCudaAccel, "codec/cuda_accel", true, toBool)
STUDIO_SETTING_REF(QByteArray, geometry, setGeometry, "ui/geometry", toByteArray)
STUDIO_SETTING_REF(QByteArray, defaultGeometry, setDefaultGeometry, "ui/default_geometry", toByteArray)
STUDIO_SETTING_REF(QByteArray, windowState, setWindowState, "ui/window_state", toByteArray)
STUDIO_SETTING_REF(QByteArray, defaultWindowState, setDefaultWindowState, "ui/default_window_state", toByteArray)

#undef STUDIO_SETTING
#undef STUDIO_SETTING_REF

QStringList WorkspaceSettings::recentFiles() const {
    // Held for the whole loop, since beginReadArray() changes the prefix under which the shared
    // object looks up keys; a read() from another thread in between would look inside the array. A
    // missing array has a count of 0 and gives an empty list.
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList files;
    const int count = settings_->beginReadArray("preference/recent_files");
    for (int i = 0; i < count; ++i) {
        settings_->setArrayIndex(i);
        files << settings_->value("filepath").toString();
    }
    settings_->endArray();
    return files;
}

void WorkspaceSettings::setRecentFiles(const QStringList& files) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size is stored explicitly, so going from five files to three leaves the old fourth and
    // fifth entries in the file but keeps recentFiles() from reading them. An empty list stores a
    // size of 0.
    settings_->beginWriteArray("preference/recent_files", files.size());
    for (int i = 0; i < files.size(); ++i) {
        settings_->setArrayIndex(i);
        settings_->setValue("filepath", files[i]);
    }
    settings_->endArray();
}

// Build settings: -DVELMORA_CRASH_SUBMISSION_ADDRESS=... and -DVELMORA_CRASH_SUBMISSION_TOKEN=...
QString WorkspaceSettings::crashSubmissionAddress() const {
    // The build's value applies only while the file has no such key; a stored value takes
    // precedence. The token and the service addresses below work the same way.
    return read("crash/submission_address", QString(VELMORA_CRASH_SUBMISSION_ADDRESS)).toString();
}
void WorkspaceSettings::setCrashSubmissionAddress(const QString& address) {
    write("crash/submission_address", address);
}
QString WorkspaceSettings::crashSubmissionToken() const {
    return read("crash/submission_token", QString(VELMORA_CRASH_SUBMISSION_TOKEN)).toString();
}
void WorkspaceSettings::setCrashSubmissionToken(const QString& token) { write("crash/submission_token", token); }
QString WorkspaceSettings::updateServiceAddress() const {
    return read("network/update_service", QString(VELMORA_UPDATE_SERVICE_ADDRESS)).toString();
}
void WorkspaceSettings::setUpdateServiceAddress(const QString& address) { write("network/update_service", address); }
// In milliseconds, so the fallback is 30 seconds.
int WorkspaceSettings::updateTimeoutMs() const { return read("network/update_timeout_ms", 30000).toInt(); }
void WorkspaceSettings::setUpdateTimeoutMs(int ms) { write("network/update_timeout_ms", ms); }
QString WorkspaceSettings::websiteHomePage() const {
    return read("network/website", QString(VELMORA_WEBSITE_ADDRESS)).toString();
}
void WorkspaceSettings::setWebsiteHomePage(const QString& address) { write("network/website", address); }
QString WorkspaceSettings::tutorialSite() const {
    return read("network/tutorial_site", QString(VELMORA_TUTORIAL_ADDRESS)).toString();
}
void WorkspaceSettings::setTutorialSite(const QString& address) { write("network/tutorial_site", address); }

bool WorkspaceSettings::sync() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Besides writing, this reads in changes another process made to the file, so values may
    // differ afterwards.
    settings_->sync();
    // A format error is the old file's, which the write has replaced.
    if (settings_->status() != QSettings::AccessError) return true;
    LLOG(ERROR) << "Settings could not be written to " << settings_->fileName().toStdString();
    return false;
}

// Tries a write-out and returns true for the first failure this object hands out; later failures
// return false, so a caller can show one message instead of many.
bool WorkspaceSettings::takeFirstWriteFailure() {
    // Must come before the lock below, because sync() takes the same mutex.
    if (sync()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (writeFailureTaken_) return false;
    writeFailureTaken_ = true;
    return true;
}

// The mutex is held only inside fileName(), not while the reason is worked out.
QString WorkspaceSettings::writeFailureReason() const { return util::Helpers::writeFailure(fileName()); }

QString WorkspaceSettings::fileName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_->fileName();
}

}  // namespace studio
