// The project of the current file: saving, the autosave copy, the question before unsaved edits
// are lost, and closing the window.
#include "app/VelmoraStudio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include "app/VelmoraStudioInternal.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomMessageBox.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"

namespace studio {

namespace {
// Pause between two rounds of finishSignalQuit. With the limit below, 100 rounds of 10 ms leave
// open dialogs at least one second to go before the window is closed regardless.
constexpr int kDismissRetryMs = 10;
// A dialog that will not go is left open after this many turns.
constexpr int kDismissTries = 100;
}  // namespace

// Runs for a close by the user, for closeAllWindows() and for the close() at the end of
// finishSignalQuit. The questions go in order: maybeSave is asked only once askAbortRunningTasks
// has agreed. After a signal neither is asked, since the process has to end without a user.
void VelmoraStudio::closeEvent(QCloseEvent* event) {
    // After a signal nobody answers: the edits are in the autosave copy, the exports stop.
    if (quitSignal != 0) {
        stopRunningExports();
    } else if (!askAbortRunningTasks() || !maybeSave()) {
        // Refused: the window stays open. Nothing has been stored or stopped below yet, so the
        // session goes on as before.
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
    // With no loop running nobody takes the request, and Qt keeps it: every later loop, a modal
    // box's too, would end at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
}

namespace {

// An autosave copy as read before the restore question.
struct AutosaveCopy {
    QString path;
    std::shared_ptr<ProjectSettings> settings;  // empty unless it read cleanly
    // Filled in by createProject along with openError. The restore looks at openError first, then
    // at the version results, and takes a copy for broken only when neither explains the missing
    // settings.
    int result = ProjectSettings::Read;
    QString openError;
};

}  // namespace

// True only when the settings of an autosave copy were handed to the manager. False has two
// meanings: with nothing to restore, or after a refusal, the manager's project has not been
// touched; after an OK that could not be carried out, the saved project has been loaded through
// loadProject.
bool VelmoraStudio::restoreTemporaryProject(const QString& media, QWidget* questionParent) {
    const auto manager = projects();
    const QStringList paths = ProjectManager::autosaveCopiesOf(media);
    if (media.isEmpty() || !manager || paths.isEmpty()) return false;
    // Read before asking: the question says what a restore would replace. Of several that read,
    // the newest is offered.
    QVector<AutosaveCopy> copies;
    // Index into copies, or -1 while none has read cleanly. With a broken copy first, one from
    // 10:00 second and one from 10:05 third, it goes from -1 to 1 to 2. On equal times the earlier
    // one in the list stays chosen.
    int chosen = -1;
    for (const QString& path : paths) {
        AutosaveCopy copy;
        copy.path = path;
        copy.settings = manager->createProject(media, path, &copy.result, &copy.openError);
        if (copy.settings &&
            (chosen < 0 || QFileInfo(path).lastModified() > QFileInfo(copies[chosen].path).lastModified()))
            chosen = copies.size();
        // Appended after the choice above, so that copies.size() there was the index this copy
        // gets here. Copies that failed are kept in the list too, as the loop after the question
        // reports on them.
        copies << copy;
    }
    // A project that still cannot be read is not replaced: no save writes over it.
    const QString project = ProjectManager::projectFileOf(media);
    QFile saved(project);
    // The open is only a test that the project file can be read now, and it runs last, when a copy
    // was chosen that was made without the project. A restore would then drop edits the file still
    // holds, hence the longer question and the step of keeping it aside.
    const bool replacesSaved =
        chosen >= 0 && copies[chosen].settings->madeWithoutProject() && saved.open(QIODevice::ReadOnly);
    saved.close();
    QString question = tr("Detected temporary project file.\nDo you want to restore?");
    if (replacesSaved) {
        question += "\n\n" + tr("The autosave copy was made while the project file %1 could not be read, and holds "
                                 "none of the edits saved there. Restoring it keeps that project file aside.")
                                  .arg(project);
    }
    // Any answer but OK leaves before a file is moved or a problem noted, so all copies stay on
    // disk as they were.
    if (CustomMessageBox::question(questionParent, QCoreApplication::applicationName(), question,
                                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return false;

    for (int i = 0; i < copies.size(); ++i) {
        const AutosaveCopy& copy = copies[i];
        // The chosen copy needs no report. An older copy that also read cleanly matches none of
        // the branches below, and stays on disk without a message.
        if (i == chosen) continue;
        // Has to come before the test for missing settings: a copy that could not be opened has
        // none either, and would be set aside as broken although its content was never seen.
        if (!copy.openError.isEmpty()) {
            LLOG(ERROR) << "Autosave copy " << copy.path.toStdString()
                        << " could not be opened: " << copy.openError.toStdString();
            projectProblems << tr("The autosave copy %1 could not be opened: %2\nIt is kept as it is; the saved "
                                  "project is used instead.")
                                   .arg(copy.path, copy.openError);
        } else if (copy.result == ProjectSettings::OlderVersion || copy.result == ProjectSettings::NewerVersion) {
            LLOG(ERROR) << "Autosave copy " << copy.path.toStdString() << " is of another version, kept";
            projectProblems << tr("The autosave copy %1 was written by another version of the program. It is kept "
                                  "as it is; the saved project is used instead.")
                                   .arg(copy.path);
        } else if (!copy.settings) {
            // Read and found broken: moved out of the way, or every later start would offer it again.
            const QString aside = ProjectManager::setAside(copy.path, false);
            LLOG(ERROR) << "Unreadable autosave copy " << copy.path.toStdString() << " set aside as "
                        << aside.toStdString();
            projectProblems << (aside.isEmpty() ? tr("The autosave copy %1 could not be read. The saved project is "
                                                     "used instead.")
                                                      .arg(copy.path)
                                                : tr("The autosave copy %1 could not be read and was kept as %2. "
                                                     "The saved project is used instead.")
                                                      .arg(copy.path, aside));
        }
    }
    if (chosen >= 0 && replacesSaved) {
        // Moved away before setProject, so that the saved edits exist under another name by the
        // time the restored project can be saved over the old one. An empty result means that the
        // move failed.
        const QString aside = ProjectManager::setAside(project, true, ".saved");
        if (aside.isEmpty()) {
            LLOG(ERROR) << "Project " << project.toStdString() << " could not be kept aside, not restored";
            projectProblems << tr("The project file %1 could not be kept aside, so the autosave copy was not "
                                  "restored. The saved project is used.")
                                   .arg(project);
            // Gives up the restore although the user agreed: with no choice left, the code below
            // loads the saved project and returns false. The autosave copy is not touched.
            chosen = -1;
        } else {
            projectProblems << tr("The project file %1 was kept as %2 before the autosave copy replaced its edits.")
                                   .arg(project, aside);
        }
    }
    if (chosen >= 0) {
        // Hands over the object read before the question, so the file is not parsed again. The
        // copy stays on disk here; removeTemporaryProject takes it away after a save or a discard.
        manager->setProject(media, copies[chosen].settings);
        return true;
    }
    manager->loadProject(media);
    return false;
}

// Only queues the text, as noteMissingMedia does. The user sees it at the next
// reportProjectProblems, in one box with whatever else has gathered.
void VelmoraStudio::noteUnreadableProject(const QString& projectPath) {
    projectProblems << tr("The project file %1 could not be read.").arg(projectPath);
}

void VelmoraStudio::noteMissingMedia(const QString& projectPath, const QString& media) {
    projectProblems << tr("The media file %1 of the project %2 doesn't exist.").arg(media, projectPath);
}

// Adds a paragraph for each damaged project the manager hands over to the notes already queued,
// then shows them all in a single warning. With nothing gathered no box opens.
void VelmoraStudio::reportProjectProblems() {
    if (const auto manager = projects()) {
        for (const ProjectManager::DamagedProject& damage : manager->takeDamagedProjects()) {
            QString text;
            // The cases go from the least known to the most: not opened, opened but of another
            // version, not readable, and last a file that was read with some values reset. Both
            // texts of the last branch hold one %1, filled after the choice.
            if (!damage.openError.isEmpty()) {
                text = tr("The project file %1 could not be opened: %2\nThe file opens without its edits, and no "
                          "save writes over that project.")
                           .arg(damage.projectPath, damage.openError);
            } else if (damage.otherVersion) {
                text = tr("The project file %1 was written by another version of the program.\nThe file opens "
                          "without its edits, and no save writes over that project.")
                           .arg(damage.projectPath);
            } else {
                text = damage.unreadable
                           ? tr("The project file %1 could not be read; the file opens without its edits.")
                           : tr("Some values of the project file %1 could not be read and were reset.");
                text = text.arg(damage.projectPath);
            }
            // The counts are added to whichever text was chosen. With 2 keyframes moved and 1
            // outside the clip, two lines follow the first message.
            if (damage.keyframesMoved > 0) {
                text += "\n" + tr("%1 keyframes shared a frame with the one before and were moved to the next frame.")
                                   .arg(damage.keyframesMoved);
            }
            if (damage.keyframesOutside > 0) {
                text += "\n" + tr("%1 keyframes lay outside the clip and were left out.").arg(damage.keyframesOutside);
            }
            if (!damage.setAsidePath.isEmpty())
                text += "\n" + tr("The damaged file was kept as %1.").arg(damage.setAsidePath);
            projectProblems << text;
        }
    }
    if (projectProblems.isEmpty()) return;
    const QString text = projectProblems.join("\n\n");
    // Emptied before the box opens: the box runs an event loop, and a further report from inside
    // it would otherwise show the same texts again.
    projectProblems.clear();
    CustomMessageBox::warning(this, QCoreApplication::applicationName(), text, QMessageBox::Ok);
}

// Called from closeEvent, among others on the way out after a signal. Then the failure goes to the
// log only, because a modal box with nobody to answer it would hold up the quit.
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
    // The media no longer counts as restored but unsaved, whichever of its copies are removed
    // below.
    restoredUnsaved.removeAll(media);
    // A copy this run could not read (another version's) is not this run's to remove.
    const auto manager = projects();
    for (const QString& copy : ProjectManager::autosaveCopiesOf(media)) {
        if (!manager || !manager->isKept(copy)) QFile::remove(copy);
    }
}

// Passes no place for the reason: a failed save shows in the status line only, while maybeSave
// asks for the reason to put it in a box.
void VelmoraStudio::onSaveChanges() { saveChanges(nullptr); }

// True means that nothing is left to save, which covers an unmodified window and a modified flag
// without a current file. On false the edits are still in memory and the window stays modified.
// The error text can stay empty, for one when there is no manager, so maybeSave brings a text of
// its own.
bool VelmoraStudio::saveChanges(QString* error) {
    if (!isWindowModified()) return true;
    const QString current = currentFile();
    if (current.isEmpty()) {
        setWindowModified(false);
        LLOG(WARNING) << "No active asset in player.";
        return true;
    }
    const auto manager = projects();
    // The flag and the autosave copy go only once the project file holds the edits.
    if (!manager || !manager->saveProject(current, error)) {
        showStatus(tr("Failed to save project for %1").arg(current));
        return false;
    }
    setWindowModified(false);
    // A later autosave failure is a new one, and is told again.
    autoSaveFailureTold = false;
    showStatus(tr("%1 saved").arg(current));
    updateWindowTitle(current);
    removeTemporaryProject(current);
    return true;
}

// Writes the edits beside the project, not into it. The modified flag therefore stays set, and
// closing still asks.
void VelmoraStudio::onAutoSave() {
    const QString current = currentFile();
    const auto manager = projects();
    if (!isWindowModified() || current.isEmpty() || !manager) return;
    QString error;
    const QString copy = manager->autosaveCopyFor(current);
    // Without a free name no write is tried, so the reason for the box has to be supplied here.
    if (copy.isEmpty()) error = tr("every autosave name holds a copy that is kept");
    if (!copy.isEmpty() && manager->saveTemporaryProject(current, copy, &error)) {
        autoSaveFailureTold = false;
        return;
    }
    // Told once until an autosave works again: the edits are in memory only.
    if (autoSaveFailureTold) return;
    // Set before the box opens, so that an autosave arriving while the box waits does not put a
    // second one on top.
    autoSaveFailureTold = true;
    CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                              tr("The edits of %1 could not be saved to its autosave copy %2: %3\nThey would be "
                                 "lost if the program ended now. Save the project to keep them.")
                                  .arg(current, copy.isEmpty() ? temporaryProjectOf(current) : copy, error),
                              QMessageBox::Ok);
}

// Refreshes the title only; the modified flag is changed through markWindowModified.
void VelmoraStudio::setProjectModified(const QString& filePath) { updateWindowTitle(filePath); }

void VelmoraStudio::markWindowModified(bool modified) { setWindowModified(modified); }

// True means the caller may go on and lose nothing the user wanted kept: there were no edits, they
// were saved, or they were given up. Cancel, or a box closed without a choice, gives false.
bool VelmoraStudio::maybeSave() {
    if (!isWindowModified()) return true;
    const auto answer = CustomMessageBox::warning(
        this, QCoreApplication::applicationName(),
        tr("The changes you made hasn't been saved.\nDo you want to save your changes?"),
        QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Discard, QMessageBox::NoButton);
    bool discard = answer == QMessageBox::Discard;
    if (answer == QMessageBox::Save) {
        QString error;
        if (saveChanges(&error)) return true;
        // The edits are still only in memory: the user learns why, and may yet drop them.
        if (error.isEmpty()) error = tr("the project file could not be written");
        discard = CustomMessageBox::warning(this, QCoreApplication::applicationName(),
                                            tr("The project of %1 could not be saved: %2\nDiscard the changes, or "
                                               "cancel to keep them.")
                                                .arg(currentFile(), error),
                                            QMessageBox::Discard | QMessageBox::Cancel,
                                            QMessageBox::Cancel) == QMessageBox::Discard;
        if (!discard) return false;
    }
    // Reached from Discard in the first question or in the one after a failed save. The autosave
    // copy has to go as well, or the next start would offer the edits just dropped.
    if (discard) {
        const QString current = currentFile();
        updateWindowTitle(current);
        removeTemporaryProject(current);
        setWindowModified(false);
        if (const auto manager = projects()) manager->removeProject(current);
        return true;
    }
    return false;
}

// The first signal counts and later ones are ignored. The code is the one shells use: signal 15
// gives 143, signal 2 gives 130. quitSignal has to be set before the close, since closeEvent and
// syncSettings read it to skip their questions. A failed autosave is logged and does not stop the
// quit.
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

// A round dismisses at most one popup and one modal window, then returns to the event loop so that
// the code waiting on them can finish. With two dialogs stacked, rounds 0 and 1 dismiss one each,
// and round 2 finds none and closes the window. At 100 tries nothing more is dismissed, and the
// close follows at once.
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
        // Bound to this window, so a round still pending is dropped if the window is destroyed
        // first.
        QTimer::singleShot(kDismissRetryMs, this, [this, tries] { finishSignalQuit(tries + 1); });
        return;
    }
    close();
}

void VelmoraStudio::onExitProgram() {
    // Clears the restart code that a language change leaves behind when its close was refused, so
    // that a plain exit ends with 0.
    exitCode = 0;
    QApplication::closeAllWindows();
}

}  // namespace studio
