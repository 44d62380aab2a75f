// The project of the current file: saving, the autosave copy, the question before unsaved edits
// are lost, and closing the window.
#include "app/VelmoraStudio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QTimer>

#include "app/VelmoraStudioInternal.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomMessageBox.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"

namespace studio {

namespace {
constexpr int kDismissRetryMs = 10;
// A dialog that will not go is left open after this many turns.
constexpr int kDismissTries = 100;
}  // namespace

void VelmoraStudio::closeEvent(QCloseEvent* event) {
    // After a signal nobody answers: the edits are in the autosave copy, the exports stop.
    if (quitSignal != 0) {
        stopRunningExports();
    } else if (!askAbortRunningTasks() || !maybeSave()) {
        event->ignore();
        return;
    }
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    settings->setGeometry(saveGeometry());
    settings->setWindowState(saveState(0));
    settings->setRecentFiles(recentFiles);
    syncSettings();
    // Quitting waits for no motion data: what is left unread is not told.
    stopMotionChecks();
    event->accept();
    QCoreApplication::exit(exitCode);
}

bool VelmoraStudio::restoreTemporaryProject(const QString& media) {
    const auto manager = projects();
    if (media.isEmpty() || !manager) return false;
    const QString temporary = temporaryProjectOf(media);
    std::shared_ptr<ProjectSettings> settings;
    if (QFile::exists(temporary)) {
        int result = ProjectSettings::Read;
        QString openError;
        settings = manager->createProject(media, temporary, &result, &openError);
        if (!openError.isEmpty()) {
            LLOG(ERROR) << "Autosave copy " << temporary.toStdString()
                        << " could not be opened: " << openError.toStdString();
            projectProblems << tr("The autosave copy %1 could not be opened: %2\nIt is kept as it is; the saved "
                                  "project is used instead.")
                                   .arg(temporary, openError);
        } else if (result == ProjectSettings::OlderVersion || result == ProjectSettings::NewerVersion) {
            LLOG(ERROR) << "Autosave copy " << temporary.toStdString() << " is of another version, kept";
            projectProblems << tr("The autosave copy %1 was written by another version of the program. It is kept "
                                  "as it is; the saved project is used instead.")
                                   .arg(temporary);
        } else if (!settings) {
            // Read and found broken: moved out of the way, or every later start would offer it again.
            const QString aside = ProjectManager::setAside(temporary, false);
            LLOG(ERROR) << "Unreadable autosave copy " << temporary.toStdString() << " set aside as "
                        << aside.toStdString();
            projectProblems << (aside.isEmpty() ? tr("The autosave copy %1 could not be read. The saved project is "
                                                     "used instead.")
                                                      .arg(temporary)
                                                : tr("The autosave copy %1 could not be read and was kept as %2. "
                                                     "The saved project is used instead.")
                                                      .arg(temporary, aside));
        }
    }
    if (settings) {
        manager->setProject(media, settings);
        return true;
    }
    manager->loadProject(media);
    return false;
}

void VelmoraStudio::noteUnreadableProject(const QString& projectPath) {
    projectProblems << tr("The project file %1 could not be read.").arg(projectPath);
}

void VelmoraStudio::noteMissingMedia(const QString& projectPath, const QString& media) {
    projectProblems << tr("The media file %1 of the project %2 doesn't exist.").arg(media, projectPath);
}

void VelmoraStudio::reportProjectProblems() {
    if (const auto manager = projects()) {
        for (const ProjectManager::DamagedProject& damage : manager->takeDamagedProjects()) {
            QString text;
            if (!damage.openError.isEmpty()) {
                text = tr("The project file %1 could not be opened: %2\nThe file opens without its edits, and no "
                          "save writes over that project.")
                           .arg(damage.projectPath, damage.openError);
            } else {
                text = damage.unreadable
                           ? tr("The project file %1 could not be read; the file opens without its edits.")
                           : tr("Some values of the project file %1 could not be read and were reset.");
                text = text.arg(damage.projectPath);
            }
            if (!damage.setAsidePath.isEmpty())
                text += "\n" + tr("The damaged file was kept as %1.").arg(damage.setAsidePath);
            projectProblems << text;
        }
    }
    if (projectProblems.isEmpty()) return;
    const QString text = projectProblems.join("\n\n");
    projectProblems.clear();
    CustomMessageBox::warning(this, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

void VelmoraStudio::syncSettings() {
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    if (!settings->takeFirstWriteFailure()) return;
    if (quitSignal != 0) {
        LLOG(ERROR) << "The settings could not be saved to " << settings->fileName().toStdString() << ": "
                    << settings->writeFailureReason().toStdString();
        return;
    }
    CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                              tr("The settings could not be saved to %1: %2\nChanges will be lost when the program "
                                 "closes.")
                                  .arg(settings->fileName(), settings->writeFailureReason()),
                              QMessageBox::Ok);
}

void VelmoraStudio::removeTemporaryProject(const QString& media) {
    if (media.isEmpty()) return;
    restoredUnsaved.removeAll(media);
    const QString temporary = temporaryProjectOf(media);
    // A copy this run could not read (another version's) is not this run's to remove.
    const auto manager = projects();
    if (manager && manager->isKept(temporary)) return;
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
    autoSaveFailureTold = false;
    showStatus(tr("%1 saved").arg(current));
    updateWindowTitle(current);
    removeTemporaryProject(current);
}

void VelmoraStudio::onAutoSave() {
    const QString current = currentFile();
    const auto manager = projects();
    if (!isWindowModified() || current.isEmpty() || !manager) return;
    QString error;
    if (manager->saveTemporaryProject(current, temporaryProjectOf(current), &error)) {
        autoSaveFailureTold = false;
        return;
    }
    // Told once until an autosave works again: the edits are in memory only.
    if (autoSaveFailureTold) return;
    autoSaveFailureTold = true;
    CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                              tr("The edits of %1 could not be saved to its autosave copy %2: %3\nThey would be "
                                 "lost if the program ended now. Save the project to keep them.")
                                  .arg(current, temporaryProjectOf(current), error),
                              QMessageBox::Ok);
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

void VelmoraStudio::quitOnSignal(int signal) {
    if (quitSignal != 0) return;
    quitSignal = signal;
    exitCode = 128 + signal;
    LLOG(WARNING) << "Quitting on signal " << signal;
    const QString current = currentFile();
    const auto manager = projects();
    if (isWindowModified() && !current.isEmpty() && manager) {
        QString error;
        if (manager->saveTemporaryProject(current, temporaryProjectOf(current), &error)) {
            LLOG(INFO) << "The edits of " << current.toStdString() << " are in their autosave copy";
        } else {
            LLOG(ERROR) << "The edits of " << current.toStdString()
                        << " could not be saved to their autosave copy: " << error.toStdString();
        }
    }
    finishSignalQuit(0);
}

void VelmoraStudio::finishSignalQuit(int tries) {
    bool dismissed = false;
    if (tries < kDismissTries) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            dismissed = true;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
            dismissed = true;
        }
    }
    // Closed once their own loops have returned, so that no close runs inside a question of its own.
    if (dismissed) {
        QTimer::singleShot(kDismissRetryMs, this, [this, tries] { finishSignalQuit(tries + 1); });
        return;
    }
    close();
}

void VelmoraStudio::onExitProgram() {
    exitCode = 0;
    QApplication::closeAllWindows();
}

}  // namespace studio
