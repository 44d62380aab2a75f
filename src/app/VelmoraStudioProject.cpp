// The project of the current file: saving, the autosave copy, the question before unsaved edits
// are lost, and closing the window.
#include "app/VelmoraStudio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>

#include "app/VelmoraStudioInternal.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomMessageBox.h"
#include "models/ProjectSettings.h"

namespace studio {

void VelmoraStudio::closeEvent(QCloseEvent* event) {
    if (!askAbortRunningTasks() || !maybeSave()) {
        event->ignore();
        return;
    }
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    settings->setGeometry(saveGeometry());
    settings->setWindowState(saveState(0));
    settings->setRecentFiles(recentFiles);
    settings->sync();
    event->accept();
    QCoreApplication::exit(exitCode);
}

void VelmoraStudio::restoreTemporaryProject(const QString& media) {
    const auto manager = projects();
    if (media.isEmpty() || !manager) return;
    const QString temporary = temporaryProjectOf(media);
    std::shared_ptr<ProjectSettings> settings;
    if (QFile::exists(temporary)) settings = manager->createProject(media, temporary);
    if (settings) {
        manager->setProject(media, settings);
    } else {
        manager->loadProject(media);
    }
}

void VelmoraStudio::removeTemporaryProject(const QString& media) {
    if (media.isEmpty()) return;
    const QString temporary = temporaryProjectOf(media);
    if (QFile::exists(temporary)) QFile::remove(temporary);
}

void VelmoraStudio::onSaveChanges() {
    if (!isWindowModified()) return;
    const QString current = currentFile();
    if (current.isEmpty()) {
        setWindowModified(false);
        LLOG(WARNING) << "No active asset in player.";
        return;
    }
    const auto manager = projects();
    // The flag and the autosave copy go only once the project file holds the edits.
    if (!manager || !manager->saveProject(current)) {
        showStatus(tr("Failed to save project for %1").arg(current));
        return;
    }
    setWindowModified(false);
    showStatus(tr("%1 saved").arg(current));
    updateWindowTitle(current);
    removeTemporaryProject(current);
}

void VelmoraStudio::onAutoSave() {
    const QString current = currentFile();
    const auto manager = projects();
    if (!isWindowModified() || current.isEmpty() || !manager) return;
    manager->saveTemporaryProject(current, temporaryProjectOf(current));
}

void VelmoraStudio::setProjectModified(const QString& filePath) { updateWindowTitle(filePath); }

void VelmoraStudio::markWindowModified(bool modified) { setWindowModified(modified); }

bool VelmoraStudio::maybeSave() {
    if (!isWindowModified()) return true;
    const auto answer = CustomMessageBox::warning(
        this, QCoreApplication::applicationName(),
        tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
        QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Discard, QMessageBox::NoButton);
    if (answer == QMessageBox::Save) {
        onSaveChanges();
        // A failed save leaves the window marked: the edits are still only in memory.
        return !isWindowModified();
    }
    if (answer == QMessageBox::Discard) {
        const QString current = currentFile();
        updateWindowTitle(current);
        removeTemporaryProject(current);
        setWindowModified(false);
        if (const auto manager = projects()) manager->removeProject(current);
        return true;
    }
    return false;
}

void VelmoraStudio::onExitProgram() {
    exitCode = 0;
    QApplication::closeAllWindows();
}

}  // namespace studio
