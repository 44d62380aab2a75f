// The project settings of each media path, loaded on first request.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

namespace studio {

class ProjectSettings {
public:
    QString sourcePath() const { return sourcePath_; }
    void setSourcePath(const QString& path) { sourcePath_ = path; }
    QString calibrationOffset() const { return calibrationOffset_; }
    void setCalibrationOffset(const QString& offset) { calibrationOffset_ = offset; }

private:
    QString sourcePath_;
    QString calibrationOffset_;
};

class ProjectManager : public QObject {
public:
    ProjectManager() = default;

    std::shared_ptr<ProjectSettings> getProject(const QString& path);
    void setProject(const QString& path, const std::shared_ptr<ProjectSettings>& settings);
    void removeProject(const QString& path);
    void removeAllProjects();

private:
    QMap<QString, std::shared_ptr<ProjectSettings>> projects_;
};

}  // namespace studio
