// The project settings of every media file touched since start, keyed by media path, loaded from
// the file's project file on first use and saved to it or to its autosave copy. A project file
// belongs to one file: its name holds the file's name and a digest of its absolute path and size,
// so clips that share a name (two cards, two folders) keep their own projects.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>

#include "models/ProjectSettings.h"

namespace studio {

class ProjectManager : public QObject {
public:
    // A project file that did not read as it was written. One read and found broken is moved
    // aside, so that nothing overwrites it and it is not read again; one that read with replaced
    // values stays and is copied aside, since a save would write the replacements over it. One
    // that could not be opened at all is sound as far as anyone knows: it stays where it is, and
    // no save writes over it.
    struct DamagedProject {
        QString projectPath;
        QString setAsidePath;  // empty when it could not be set aside
        bool unreadable = false;
        bool otherVersion = false;  // whole, but written by another version: not read, kept as it is
        QString openError;  // the system's reason, for a file that could not be opened
        // Of the replaced values: keyframes moved to a frame of their own, and those left out
        // for lying outside the clip.
        int keyframesMoved = 0;
        int keyframesOutside = 0;
    };

    ProjectManager() = default;
    ~ProjectManager() override;

    // The project file of a media file (its first stream file), and its autosave copy.
    static QString projectFileOf(const QString& mediaPath);
    static QString temporaryProjectOf(const QString& mediaPath);
    // The autosave copies of a media file that exist: the copy's own name first, then those
    // written beside copies that a session could not read.
    static QStringList autosaveCopiesOf(const QString& mediaPath);
    // Where this session's autosave copy goes: the first copy name that holds no kept file, so
    // that a copy this session cannot read stops no autosave. Empty when every name is kept.
    QString autosaveCopyFor(const QString& mediaPath);

    // True without work for a path already held or one without settings (a missing file or a
    // .jpg photo); otherwise derives new settings, reads the project file when there is one and
    // keeps the settings even when reading failed. A damaged project file is set aside and
    // reported by takeDamagedProjects.
    bool loadProject(const QString& mediaPath);
    // Empty for paths without settings; they are remembered, so asking again costs nothing.
    std::shared_ptr<ProjectSettings> getProject(const QString& mediaPath);
    // New settings read from `projectPath`, outside the map; empty unless it read cleanly.
    // `result` takes the reader's result and `openError` the system's reason when the file could
    // not be opened. A file that is whole but not ours to read (another version's, or one that
    // cannot be opened now) is kept from every save of this manager.
    std::shared_ptr<ProjectSettings> createProject(const QString& mediaPath, const QString& projectPath,
                                                   int* result = nullptr, QString* openError = nullptr);
    // True for a file that no save of this manager writes over or removes.
    bool isKept(const QString& path);
    void setProject(const QString& mediaPath, const std::shared_ptr<ProjectSettings>& settings);
    // Both refuse to write over a file that could not be read when it was loaded; `error` takes
    // the reason of a failure. An autosave copy of a file whose project exists but was not read
    // says so, since restoring it would replace edits it does not hold.
    bool saveProject(const QString& mediaPath, QString* error = nullptr);
    bool saveTemporaryProject(const QString& mediaPath, const QString& filePath, QString* error = nullptr);
    void removeProject(const QString& mediaPath);
    void removeAllProjects();
    // The damaged project files met since the last call, oldest first.
    QList<DamagedProject> takeDamagedProjects();

    // Marks the given media files as open here and no others, each with a lock that the kernel
    // drops when the process ends; the files among them that another running instance (on this
    // machine or one sharing the folder) has open as well, whose edits and ours would be saved
    // over each other. A mark no longer kept is removed, as are all when the manager goes.
    QStringList keepOpen(const QStringList& mediaPaths);
    // The file whose lock marks a media file as open, beside its project file, where every
    // instance that saves that project looks.
    static QString openMarkOf(const QString& mediaPath);
    // Removes the released marks that earlier builds left in the application data, at start.
    static void removeEarlierMarks();

    // Moves (or copies, with `keep`) a damaged file to a free name "<path>.damaged", ".damaged.2"
    // and on (or with another suffix); a copy whose bytes are already set aside is not made
    // again. The name used, or empty on failure.
    static QString setAside(const QString& path, bool keep, const QString& suffix = QStringLiteral(".damaged"));

private:
    bool loadLocked(const QString& mediaPath);
    bool saveLocked(const QString& mediaPath, const QString& filePath, QString* error);
    // A mark held here: its file, and the descriptor that holds its lock.
    struct OpenMark {
        QString path;
        int fd = -1;
    };
    // Removes the mark and closes its descriptor.
    static void releaseMark(const OpenMark& mark);

    std::mutex mutex_;
    QMap<QString, std::shared_ptr<ProjectSettings>> projects_;
    QList<DamagedProject> damaged_;
    // Files no save may write over, by absolute path, with the media path they were met for.
    QMap<QString, QString> keptFiles_;
    // Media files whose project file exists but was not read (not opened, another version's).
    QSet<QString> withoutProject_;
    // Media files marked open here.
    QMap<QString, OpenMark> openMarks_;
};

}  // namespace studio
