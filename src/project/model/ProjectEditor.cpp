#include "project/model/ProjectEditor.h"

#include "project/Project.h"
#include "project/items/SingleImageSequenceItem.h"
#include "project/items/VideoClipItem.h"

namespace studio {

ProjectEditor::ProjectEditor(std::shared_ptr<Project> project) : project_(std::move(project)) {
    ProjectSource* source = project_->GetSource().get();
    connect(source, &ProjectSource::ItemRemoved, this, &ProjectEditor::OnItemRemoved);
    connect(source, &ProjectSource::ItemAdded, this, &ProjectEditor::OnItemAdded);
    connect(source, &ProjectSource::ItemMoved, this,
            [this](sp<ProjectItem> item, int from, int to) { OnItemMoved(item, from, to); });
    connect(source, &ProjectSource::ItemSplited, this, &ProjectEditor::OnItemSplited);
}

bool ProjectEditor::Insert(const sp<ProjectItem>& item, int index) {
    const std::shared_ptr<ProjectSource> source = project_->GetSource();
    return source->InsertItem(item, index < 0 ? source->ItemCount() : index);
}

bool ProjectEditor::AddVideoClip(const std::vector<std::string>& files, int64_t trimIn, int64_t trimOut, int index) {
    if (files.empty()) return false;
    if (index > project_->GetSource()->ItemCount()) return false;
    return Insert(std::make_shared<VideoClipItem>(files, trimIn, trimOut), index);
}

bool ProjectEditor::AddImageSequence(const QString& path, int64_t durationMs, float frameRate, int index) {
    if (index > project_->GetSource()->ItemCount()) return false;
    return Insert(std::make_shared<SingleImageSequenceItem>(path, durationMs, frameRate), index);
}

void ProjectEditor::Clear() {
    project_->GetSource()->RemoveAllItems();
    project_->GetRender()->Clear();
}

void ProjectEditor::OnItemRemoved(sp<ProjectItem> item) {
    // The item has already left the list: for the last item this is where it started.
    const int64_t start = project_->GetSource()->GetItemStartTime(item);
    project_->GetRender()->RemoveKeyFramesInRange(start, start + item->GetDuration());
    PruneTransitions();
}

void ProjectEditor::OnItemAdded(sp<ProjectItem>) { PruneTransitions(); }

void ProjectEditor::OnItemMoved(sp<ProjectItem>, int64_t, int64_t) { PruneTransitions(); }

void ProjectEditor::OnItemSplited(sp<ProjectItem>, QVector<sp<ProjectItem>>) { PruneTransitions(); }

void ProjectEditor::PruneTransitions() { project_->GetRender()->PruneTransitions(); }

}  // namespace studio
