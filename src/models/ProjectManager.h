// The project settings of every media file touched since start, keyed by media path, loaded from
// the file's project file on first use and saved to it or to its autosave copy. A project file
// belongs to one file: its name holds the file's name and a digest of its absolute path and size,
// so clips that share a name (two cards, two folders) keep their own projects.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "models/ProjectSettings.h"

namespace studio {

class ProjectManager : public QObject {
public:
    // A project file that did not read as it was written. An unreadable one is moved aside, so
    // that nothing overwrites it and it is not read again; one that read with replaced values
    // stays and is copied aside, since a save would write the replacements over it.
    struct DamagedProject {
        QString projectPath;
        QString setAsidePath;  // empty when it could not be set aside
        bool unreadable = false;
    };

    ProjectManager() = default;

    // The project file of a media file (its first stream file), and its autosave copy.
    static QString projectFileOf(const QString& mediaPath);
    static QString temporaryProjectOf(const QString& mediaPath);

    // True without work for a path already held or one without settings (a missing file or a
    // .jpg photo); otherwise derives new settings, reads the project file when there is one and
    // keeps the settings even when reading failed. A damaged project file is set aside and
    // reported by takeDamagedProjects.
    bool loadProject(const QString& mediaPath);
    // Empty for paths without settings; they are remembered, so asking again costs nothing.
    std::shared_ptr<ProjectSettings> getProject(const QString& mediaPath);
    // New settings read from `projectPath`, outside the map; empty unless it read cleanly.
    std::shared_ptr<ProjectSettings> createProject(const QString& mediaPath, const QString& projectPath);
    void setProject(const QString& mediaPath, const std::shared_ptr<ProjectSettings>& settings);
    bool saveProject(const QString& mediaPath);
    bool saveTemporaryProject(const QString& mediaPath, const QString& filePath);
    void removeProject(const QString& mediaPath);
    void removeAllProjects();
    // The damaged project files met since the last call, oldest first.
    QList<DamagedProject> takeDamagedProjects();

    // Moves (or copies, with `keep`) a damaged file to a free name "<path>.damaged", ".damaged.2"
    // and on; a copy whose bytes are already set aside is not made again. The name used, or
    // empty on failure.
    static QString setAside(const QString& path, bool keep);

private:
    bool loadLocked(const QString& mediaPath);

    std::mutex mutex_;
    QMap<QString, std::shared_ptr<ProjectSettings>> projects_;
    QList<DamagedProject> damaged_;
};

}  // namespace studio
