// The one way to change a project's items; keeps the keyframes and transitions of the render
// state consistent with them. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/KeyFrame.h"
#include "project/items/ProjectItem.h"

namespace studio {

class Project;

class ProjectEditor : public QObject {
    Q_OBJECT
public:
    explicit ProjectEditor(std::shared_ptr<Project> project);

    // files: the stream files of one recording, first first. trimOut 0 takes the whole file;
    // a negative index appends. False, adding nothing, without files or for an index past the end.
    bool AddVideoClip(const std::vector<std::string>& files, int64_t trimIn, int64_t trimOut, int index);
    bool AddImageSequence(const QString& path, int64_t durationMs, float frameRate, int index);
    void Clear();

    std::shared_ptr<Project> GetProject() const { return project_; }

private slots:
    void OnItemRemoved(sp<ProjectItem>);
    void OnItemAdded(sp<ProjectItem>);
    void OnItemMoved(sp<ProjectItem>, int64_t, int64_t);
    void OnItemSplited(sp<ProjectItem>, QVector<sp<ProjectItem> >);

private:
    bool Insert(const sp<ProjectItem>& item, int index);
    void PruneTransitions();

    std::shared_ptr<Project> project_;
};

}  // namespace studio
