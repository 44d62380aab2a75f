// The user's workspace preferences: one INI file "startup.ini", one typed getter and setter per
// key. Export threads read while the GUI thread writes, so every access takes the one lock.
#pragma once

#include <QByteArray>
#include <atomic>
#include <functional>
#include <mutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;
class QTimer;

namespace studio {

class WorkspaceSettings : public QObject {
    Q_OBJECT
public:
    static WorkspaceSettings* instance();
    // The settings of a folder, redirected once by its key "app" to a folder that holds its own
    // "startup.ini"; what instance() builds on the application-local data folder.
    static std::unique_ptr<WorkspaceSettings> open(const QString& folder);

    explicit WorkspaceSettings(const QString& folder);
    ~WorkspaceSettings() override;

    QString appPath() const;
    void setAppPath(const QString& path);

    QString lastVisitDir() const;
    void setLastVisitDir(const QString& dir);
    QString language() const;
    void setLanguage(const QString& lang);
    bool noUpgrade() const;
    void setNoUpgrade(bool on);
    bool loopPlayback() const;
    void setLoopPlayback(bool on);
    int lastPreviewPanoMode() const;
    void setLastPreviewPanoMode(int mode);
    bool hardwareDecodingPreview() const;
    void setHardwareDecodingPreview(bool on);
    bool hardwareDecodingExport() const;
    void setHardwareDecodingExport(bool on);
    bool hardwareEncodingExport() const;
    void setHardwareEncodingExport(bool on);
    bool opticalflowEnabled() const;
    void setOpticalflowEnabled(bool on);
    QString defaultLogoPath() const;
    void setDefaultLogoPath(const QString& path);
    QString batchVideoLogoPath() const;
    void setBatchVideoLogoPath(const QString& path);
    QString batchImageLogoPath() const;
    void setBatchImageLogoPath(const QString& path);
    bool defaultLogoEnabled() const;
    void setDefaultLogoEnabled(bool on);
    float defaultLogoSize() const;
    void setDefaultLogoSize(float size);
    float batchVideoLogoSize() const;
    void setBatchVideoLogoSize(float size);
    float batchImageLogoSize() const;
    void setBatchImageLogoSize(float size);
    bool batchVideoLogoEnabled() const;
    void setBatchVideoLogoEnabled(bool on);
    bool batchImageLogoEnabled() const;
    void setBatchImageLogoEnabled(bool on);
    int maxExporterThread() const;
    void setMaxExporterThread(int count);
    int openGL() const;
    void setOpenGL(int value);
    bool batchVideoStabEnabled() const;
    void setBatchVideoStabEnabled(bool on);
    bool batchVideoOpticalflowEnabled() const;
    void setBatchVideoOpticalflowEnabled(bool on);
    bool batchImageStabEnabled() const;
    void setBatchImageStabEnabled(bool on);
    bool batchVideoLockDirectionEnabled() const;
    void setBatchVideoLockDirectionEnabled(bool on);
    bool batchImageLockDirectionEnabled() const;
    void setBatchImageLockDirectionEnabled(bool on);
    bool batchImageOpticalflowEnabled() const;
    void setBatchImageOpticalflowEnabled(bool on);
    bool checkUpdatesOnStartup() const;
    void setCheckUpdatesOnStartup(bool on);
    bool cudaAccel() const;
    void setCudaAccel(bool on);
    QByteArray geometry() const;
    void setGeometry(const QByteArray& value);
    QByteArray defaultGeometry() const;
    void setDefaultGeometry(const QByteArray& value);
    QByteArray windowState() const;
    void setWindowState(const QByteArray& value);
    QByteArray defaultWindowState() const;
    void setDefaultWindowState(const QByteArray& value);
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList& files);
    // Where crash reports go; empty (nothing is sent) unless the build or "startup.ini" sets it.
    QString crashSubmissionAddress() const;
    void setCrashSubmissionAddress(const QString& address);
    QString crashSubmissionToken() const;
    void setCrashSubmissionToken(const QString& token);
    // The update service's https base address and the website's addresses; empty (nothing is
    // asked or opened) unless the build or "startup.ini" sets them.
    QString updateServiceAddress() const;
    void setUpdateServiceAddress(const QString& address);
    // How long an update check may wait for its answer, in milliseconds.
    int updateTimeoutMs() const;
    void setUpdateTimeoutMs(int ms);
    QString websiteHomePage() const;
    void setWebsiteHomePage(const QString& address);
    QString tutorialSite() const;
    void setTutorialSite(const QString& address);

    // Writes pending changes out; false when the file cannot take them (read-only, immutable, a
    // folder in its place), which the store reports until the program ends.
    bool sync();
    // Syncs; true only for the first failure of the run, so that the user is warned once.
    bool takeFirstWriteFailure();
    // Why the file cannot be written, as the system says it; tried beside the file, which stays
    // as it is.
    QString writeFailureReason() const;
    QString fileName() const;
    // Called when a change could not be written out. Changes are written together a short while
    // after the first of them (a slider's drag writes once or twice), on the thread that owns the
    // settings.
    void setWriteFailureListener(std::function<void()> listener);

protected:
    // Keeps QSettings from writing on its own at the next pass of the event loop.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant read(const QString& key, const QVariant& fallback) const;
    void writePending();
    void write(const QString& key, const QVariant& value) const;
    // A logo key whose file is gone falls back to the stock logo of the language, and keeps it.
    QString logoPath(const QString& key) const;

    std::unique_ptr<QSettings> settings_;
    QString folder_;
    bool writeFailureTaken_ = false;
    mutable std::atomic<bool> writePending_{false};
    QTimer* writeTimer_ = nullptr;
    std::function<void()> writeFailureListener_;
    mutable std::mutex mutex_;
};

}  // namespace studio
