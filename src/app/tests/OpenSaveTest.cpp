#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include <QCheckBox>
#include <QListWidget>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DescriptorsExhausted.h"
#include "FileRightsGivenUp.h"
#include "QtTestEnvironment.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "ModalBoxResponder.h"
#include "OpenInWindow.h"
#include "GeneratedFootage.h"
#include "StudioState.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/MainWindowAccessor.h"
#include "utilities/metadata_cache.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"
#include "widgets/dialogs/PropertiesDialog.h"
#include "widgets/docks/LogoDock.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace {

using studio::VelmoraStudio;
using vel_testing::listedFootage;
using vel_testing::ModalBoxResponder;

studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
const QString kApp = QStringLiteral("Velmora Studio for ARC X");

QString temporaryOf(const QString& media) { return studio::ProjectManager::temporaryProjectOf(media); }

QString status(VelmoraStudio& window) { return window.findChild<QStatusBar*>()->currentMessage(); }

QAction* action(VelmoraStudio& window, const char* name) { return window.findChild<QAction*>(name); }

void autoSaveTick(VelmoraStudio& window) {
    for (QTimer* timer : window.findChildren<QTimer*>()) {
        if (timer->interval() == 60000) QMetaObject::invokeMethod(timer, "timeout");
    }
}

// The user trims the current file, as the timeline's edits do.
void trim(int64_t startMs) {
    app()->currentProject()->timeline().setTrimStart(startMs);
    studio::MainWindowAccessor::instance().setModified(true);
}

// Answers the next question shown during an import, letting the progress dialog be: it arms the
// responder only when a modal dialog other than a progress dialog shows.
class ImportQuestionResponder : public QObject {
public:
    explicit ImportQuestionResponder(const QString& caption) : caption(caption) { qApp->installEventFilter(this); }
    ~ImportQuestionResponder() override { qApp->removeEventFilter(this); }
    ModalBoxResponder responder;  // installed first, so it filters after this one

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed && event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) &&
            !qobject_cast<QProgressDialog*>(watched)) {
            armed = true;
            responder.arm(caption);
        }
        return false;
    }

private:
    QString caption;
    bool armed = false;
};

// Answers the modal dialogs that show, one caption each in turn, and keeps the text of each message
// box; a dialog beyond the list is rejected by the responder, so no test hangs.
class AnswerEach : public QObject {
public:
    explicit AnswerEach(QStringList captions) : captions(std::move(captions)) { qApp->installEventFilter(this); }
    ~AnswerEach() override { qApp->removeEventFilter(this); }
    ModalBoxResponder responder;  // installed first, so it filters after this one
    QStringList texts;
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Progress and the player's loading spinner are not asked.
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow() || !dialog->isModal() ||
            qobject_cast<QProgressDialog*>(watched) || dialog->findChildren<QAbstractButton*>().isEmpty())
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) texts << box->text();
        else texts << QString("a %1").arg(dialog->metaObject()->className());
        responder.arm(shown < captions.size() ? captions[shown] : QString("no such button"));
        ++shown;
        return false;
    }

private:
    QStringList captions;
};

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContent(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes the settings of a clip trimmed to start at `startMs` to a project file or autosave copy.
bool saveTrimmed(const QString& clip, int64_t startMs, const QString& path) {
    studio::ProjectSettings settings;
    settings.setSource(clip);
    settings.timeline().setTrimStart(startMs);
    return settings.save(path);
}

// A saved project damaged as a disk, a crash or an editor would.
struct ProjectDamage {
    const char* name;
    QByteArray (*damage)(const QByteArray& whole);
};

const ProjectDamage kDamages[] = {
    {"cut in half", [](const QByteArray& whole) { return whole.left(whole.size() / 2); }},
    {"random bytes",
     [](const QByteArray& whole) {
         QByteArray bytes(whole.size(), '\0');
         uint32_t state = 88172645u;
         for (char& c : bytes) {
             state = state * 1664525u + 1013904223u;
             c = char(state >> 24);
         }
         return bytes;
     }},
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"nonsense values",
     [](const QByteArray& whole) {
         QByteArray bytes = whole;
         return bytes.replace("start=\"300\"", "start=\"banana\"").replace("width=\"16\"", "width=\"0\"");
     }},
};

// Clicks the import dialog's Cancel once the dialog shows that `after` files were taken.
class ImportCanceller : public QObject {
public:
    explicit ImportCanceller(int after) : after(after) { qApp->installEventFilter(this); }
    ~ImportCanceller() override { qApp->removeEventFilter(this); }
    bool clicked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || watching) return false;
        watching = true;
        connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this, [this, dialog](int value) {
            if (value != after || clicked) return;
            clicked = true;
            dialog->findChild<QPushButton*>()->click();
        });
        return false;
    }

private:
    int after;
    bool watching = false;
};

// The file name a properties dialog shows, read as it opens.
class PropertiesReader : public QObject {
public:
    PropertiesReader() { qApp->installEventFilter(this); }
    ~PropertiesReader() override { qApp->removeEventFilter(this); }
    QString fileName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<studio::PropertiesDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) fileName = dialog->findChild<QLineEdit*>("fileName")->text();
        return false;
    }
};

// The commands that play, seek, zoom and mark trims: off for stills.
const char* const kPlaybackActions[] = {"action_play_pause",       "action_loop_playback",     "action_zoom_in",
                                        "action_zoom_out",         "action_jump_to_start",     "action_jump_to_end",
                                        "action_mark_as_trim_end", "action_mark_as_trim_start"};

class OpenSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(studio::util::PathResolver::defaultProjectDir());
    }
    void TearDown() override {
        window.reset();
        resetStudioState();
    }
    // The player renders only once shown.
    VelmoraStudio& shown() {
        window = std::make_unique<VelmoraStudio>();
        window->show();
        return *window;
    }
    VelmoraStudio& open(const QString& path) {
        shown().openFiles(path);
        return *window;
    }
    // The one box an open showed, and the clip opened without its project's edits.
    void expectOpenedWithoutEdits(const AnswerEach& answers, const QString& clip, const QString& text) {
        ASSERT_EQ(answers.shown, 1) << answers.texts.join(" / ").toStdString();
        EXPECT_EQ(answers.texts.value(0), text);
        EXPECT_EQ(app()->currentFile(), clip);
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 0);
    }
    // An edit saved on a clip whose project was kept as it is: the save is refused and told, the
    // edit stays unsaved, and the project keeps its bytes.
    void expectNoSaveWritesOver(const QString& clip, const QString& project, const QByteArray& bytes) {
        trim(450);
        action(*window, "action_save_file")->trigger();
        EXPECT_EQ(status(*window), "Failed to save project for " + clip);
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(contentOf(project), bytes) << "no save writes over it";
    }

    QTemporaryDir folder;
    std::unique_ptr<VelmoraStudio> window;
};

TEST_F(OpenSaveTest, OpenedClipIsPreviewedTitledSavedAndItsAutosaveCopyOfferedBack) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    const QString copy = temporaryOf(clip);

    VelmoraStudio& w = open(clip);
    EXPECT_EQ(listedFootage(w), QStringList{clip});
    EXPECT_EQ(app()->currentFile(), clip);
    EXPECT_TRUE(w.findChild<studio::PlayerCanvas*>()->previewer()) << "the player previews the clip";
    EXPECT_EQ(w.windowTitle(), clip + "[*] - " + kApp);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_TRUE(action(w, "action_play_pause")->isEnabled());
    EXPECT_TRUE(action(w, "action_save_file")->isEnabled());

    autoSaveTick(w);
    EXPECT_FALSE(QFile::exists(copy)) << "nothing changed, nothing kept";

    trim(100);
    EXPECT_TRUE(w.isWindowModified());
    autoSaveTick(w);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(w.isWindowModified());

    EXPECT_EQ(action(w, "action_save_file")->shortcut(), QKeySequence("Ctrl+S"));
    action(w, "action_save_file")->trigger();
    EXPECT_EQ(status(w), clip + " saved");
    EXPECT_TRUE(QFile::exists(project));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(w.isWindowModified());

    // Another edit is autosaved, then the program dies without saving.
    trim(200);
    autoSaveTick(w);
    ASSERT_TRUE(QFile::exists(copy));
    w.setWindowModified(false);
    window.reset();
    app()->projectManager()->removeAllProjects();

    {
        // Cancel: the saved trim, the copy kept.
        ImportQuestionResponder question("Cancel");
        ModalBoxResponder& responder = question.responder;
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().title, kApp);
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 100);
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_FALSE(again.isWindowModified());
        window.reset();
        app()->projectManager()->removeAllProjects();
    }
    {
        // Ok: the autosaved trim, the copy kept until the edits are saved, and the window still
        // marked unsaved.
        ImportQuestionResponder question("OK");
        ModalBoxResponder& responder = question.responder;
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_TRUE(again.isWindowModified());
        EXPECT_EQ(again.windowTitle(), clip + "[*] - " + kApp);
        again.setWindowModified(false);
    }
}

TEST_F(OpenSaveTest, RestoredEditsOutliveTheNextCrashUntilTheyAreSavedOrDiscarded) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    const QString copy = temporaryOf(clip);
    // A never saved clip: its edits live only in the autosave copy.
    VelmoraStudio& first = open(clip);
    trim(200);
    autoSaveTick(first);
    ASSERT_TRUE(QFile::exists(copy));
    // Each crash: the window gone without closing, the settings in memory with it.
    const auto crash = [&] {
        window->setWindowModified(false);
        window.reset();
        app()->projectManager()->removeAllProjects();
    };
    crash();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ImportQuestionResponder question("OK");
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(question.responder.answered()) << "the restore question comes back";
        EXPECT_EQ(question.responder.seen().text, "Detected temporary project file.\nDo you want to restore?");
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
        EXPECT_TRUE(again.isWindowModified());
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_FALSE(QFile::exists(project));
        crash();
    }

    {
        // Restored and saved: the project holds the edits and the copy goes.
        ImportQuestionResponder question("OK");
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(question.responder.answered());
        action(again, "action_save_file")->trigger();
        EXPECT_FALSE(QFile::exists(copy));
        crash();
        ModalBoxResponder none;
        none.arm("OK");
        open(clip);
        EXPECT_FALSE(none.answered()) << "nothing left to restore";
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
        crash();
    }
    {
        // Restored and discarded: the copy goes, the saved project stays.
        ASSERT_TRUE(app()->projectManager()->getProject(clip));
        app()->projectManager()->getProject(clip)->timeline().setTrimStart(400);
        ASSERT_TRUE(app()->projectManager()->saveTemporaryProject(clip, copy));
        app()->projectManager()->removeAllProjects();
        ImportQuestionResponder question("OK");
        VelmoraStudio& again = open(clip);
        ASSERT_TRUE(question.responder.answered());
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 400);
        ModalBoxResponder discard;
        discard.arm("Discard");
        EXPECT_TRUE(again.maybeSave());
        EXPECT_TRUE(discard.answered());
        EXPECT_FALSE(QFile::exists(copy));
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
    }
}

TEST_F(OpenSaveTest, ADamagedProjectIsToldAndKeptAsideBeforeTheNextSaveWritesOverIt) {
    for (const ProjectDamage& row : kDamages) {
        SCOPED_TRACE(row.name);
        const QString clip = generated(folder.filePath(row.name), true);
        ASSERT_FALSE(clip.isEmpty());
        const QString project = studio::ProjectManager::projectFileOf(clip);
        ASSERT_TRUE(saveTrimmed(clip, 300, project));
        const QByteArray damaged = row.damage(contentOf(project));
        ASSERT_TRUE(writeContent(project, damaged));

        AnswerEach answers({"OK"});
        VelmoraStudio& w = open(clip);
        ASSERT_EQ(answers.shown, 1) << answers.texts.join(" / ").toStdString();
        ASSERT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_EQ(answers.responder.seen().title, kApp);
        EXPECT_EQ(answers.responder.seen().icon, int(QMessageBox::Warning));
        const QString text = answers.texts.value(0);
        EXPECT_TRUE(text.contains(project)) << text.toStdString();
        EXPECT_TRUE(text.contains("could not be read")) << text.toStdString();
        EXPECT_TRUE(text.contains(project + ".damaged")) << text.toStdString();
        EXPECT_EQ(app()->currentFile(), clip);
        EXPECT_EQ(contentOf(project + ".damaged"), damaged);

        trim(450);
        action(w, "action_save_file")->trigger();
        EXPECT_EQ(status(w), clip + " saved");
        EXPECT_EQ(contentOf(project + ".damaged"), damaged) << "the save wrote over the project only";
        studio::ProjectSettings reread;
        EXPECT_EQ(reread.load(project), studio::ProjectSettings::Read);
        EXPECT_EQ(reread.timeline().trimStart(), 450);
        window.reset();
        resetStudioState();
    }
}

TEST_F(OpenSaveTest, ProjectsThatCannotBeOpenedAndAnUnreadableAutosaveCopyAreTold) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    shown();

    // A damaged project given to open, and one whose media file is gone.
    const QString damaged = folder.filePath("damaged.velprj");
    ASSERT_TRUE(writeContent(damaged, "<?xml version=\"1.0\"?><project version=\"1.0.0\"><stitch"));
    studio::ProjectSettings orphanSettings;
    orphanSettings.setSource(folder.filePath("gone.mp4"));
    const QString orphan = folder.filePath("orphan.velprj");
    ASSERT_TRUE(orphanSettings.save(orphan));
    const struct {
        QString path;
        QString text;
    } rows[] = {
        {damaged, "The project file " + damaged + " could not be read."},
        {orphan, "The media file " + folder.filePath("gone.mp4") + " of the project " + orphan + " doesn't exist."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        AnswerEach answers({"OK"});
        window->openFiles(row.path);
        ASSERT_EQ(answers.shown, 1);
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_EQ(answers.texts.value(0), row.text);
        EXPECT_TRUE(listedFootage(*window).isEmpty());
        EXPECT_TRUE(QFile::exists(row.path)) << "the user's own file stays where it is";
    }

    // An autosave copy that cannot be read: said, set aside, and the saved project opens.
    ASSERT_TRUE(saveTrimmed(clip, 300, studio::ProjectManager::projectFileOf(clip)));
    const QString copy = temporaryOf(clip);
    ASSERT_TRUE(writeContent(copy, "<project version=\"1.0.0\"><timel"));
    AnswerEach answers({"OK", "OK"});
    window->openFiles(clip);
    ASSERT_EQ(answers.shown, 2) << "the restore question, then the message";
    EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
    EXPECT_EQ(answers.texts.value(1), "The autosave copy " + copy + " could not be read and was kept as " + copy +
                                          ".damaged. The saved project is used instead.");
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 300);
    EXPECT_FALSE(QFile::exists(copy)) << "not offered again";
    EXPECT_EQ(contentOf(copy + ".damaged"), "<project version=\"1.0.0\"><timel");
    window->setWindowModified(false);
}

// The first failure of the run is told, whichever write meets it: a switch of the window, the
// preferences, the window's state as it closes.
TEST_F(OpenSaveTest, SettingsThatCannotBeStoredAreWarnedOfOnceWhicheverWriteFails) {
    shown();
    studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
    settings->sync();
    const QString file = settings->appPath() + "/startup.ini";
    const QByteArray before = contentOf(file);
    // A folder in the file's place: no write can succeed, even as root.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    const QString warning = "The settings could not be saved to " + file +
                            ": Filename refers to a directory\nChanges will be lost when the program closes.";
    {
        // The bottom-logo switch: told as soon as its change is written out.
        AnswerEach answers({"OK"});
        auto* logoSwitch = window->findChild<studio::LogoDock*>()->findChild<QCheckBox*>();
        ASSERT_NE(logoSwitch, nullptr);
        const bool was = settings->defaultLogoEnabled();
        logoSwitch->setChecked(!was);
        EXPECT_EQ(settings->defaultLogoEnabled(), !was);
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return answers.shown > 0; })) << "the switch's write is told";
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_EQ(answers.texts.value(0), warning);
        logoSwitch->setChecked(was);
    }
    {
        // The folders, the preferences and the window's state: not told again.
        AnswerEach answers({"OK", "OK"});
        settings->setLastVisitDir(folder.path());
        QCoreApplication::processEvents();
        action(*window, "action_preference_settings")->trigger();
        EXPECT_TRUE(window->close());
        EXPECT_EQ(answers.shown, 1) << answers.texts.join(" / ").toStdString();
    }
    QDir(file).removeRecursively();
    ASSERT_TRUE(writeContent(file, before));
}

// The disk fills up: the autosave copy cannot be written, which the user learns once, with why.
TEST_F(OpenSaveTest, AnAutosaveThatFailsIsToldOnceWithTheReason) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString copy = temporaryOf(clip);
    VelmoraStudio& w = open(clip);
    trim(100);
    {
        // The settings' own pending changes go out first: the full disk is the autosave's.
        studio::WorkspaceSettings::instance()->sync();
        AnswerEach answers({"OK", "OK"});
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit full = before;
        full.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        autoSaveTick(w);
        autoSaveTick(w);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_DFL);
        const QString told = "The edits of " + clip + " could not be saved to its autosave copy " + copy +
                             ": File too large\nThey would be lost if the program ended now. Save the project to "
                             "keep them.";
        // A setting written meanwhile meets the same full disk, and may be told too.
        ASSERT_GE(answers.shown, 1);
        EXPECT_EQ(answers.texts.value(0), told);
        EXPECT_EQ(answers.texts.count(told), 1) << "told once";
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_EQ(answers.responder.seen().icon, int(QMessageBox::Warning));
        EXPECT_FALSE(QFile::exists(copy));
    }
    // Room again: the copy is written, and a later failure is told again.
    autoSaveTick(w);
    EXPECT_TRUE(QFile::exists(copy));
    w.setWindowModified(false);
}

// The descriptors run out just as the project file is opened: the file may be whole.
TEST_F(OpenSaveTest, AProjectThatCannotBeOpenedIsToldStaysByteForByteAndNoSaveWritesOverIt) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    ASSERT_TRUE(saveTrimmed(clip, 300, project));
    const QByteArray bytes = contentOf(project);
    shown();
    // The clip's metadata is read beforehand, as the import does first.
    studio::MetadataCache::instance()->resolveMetadata(clip);
    const auto manager = app()->projectManager();
    // The same load once with descriptors: a sanitizer's type checks need one the first time they
    // meet a type.
    studio::ProjectManager().loadProject(clip);
    manager->isKept(project);
    {
        vel_testing::DescriptorsExhausted exhausted;
        ASSERT_TRUE(exhausted.active());
        manager->loadProject(clip);
    }
    AnswerEach answers({"OK"});
    window->openFiles(clip);
    expectOpenedWithoutEdits(answers, clip,
                             "The project file " + project +
                                 " could not be opened: Too many open files\nThe file opens without its edits, and no "
                                 "save writes over that project.");
    EXPECT_EQ(contentOf(project), bytes);
    EXPECT_FALSE(QFile::exists(project + ".damaged"));

    expectNoSaveWritesOver(clip, project, bytes);
    EXPECT_TRUE(QDir(QFileInfo(project).path()).entryList({"*.damaged*"}, QDir::Files).isEmpty());
    window->setWindowModified(false);
}

// A project out of reach by its file's mode or by its folder's: the same box, and no save writes
// over it.
struct OutOfReach {
    const char* name;
    bool folder;  // the folder loses its search right, else the file every right
};
const OutOfReach kOutOfReach[] = {{"file of mode 000", false}, {"folder of mode 644", true}};

// Takes the rights away while it lives, and gives the mode back as it was. The window's thread
// obeys file modes from then on.
class ProjectOutOfReach {
public:
    ProjectOutOfReach(const OutOfReach& how, const QString& project)
        : path(how.folder ? QFileInfo(project).path() : project), before(QFile::permissions(path)) {
        QFile::setPermissions(path, how.folder ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther
                                               : QFileDevice::Permissions());
        rightsGivenUp = vel_testing::GiveUpFileRights();
    }
    ~ProjectOutOfReach() { QFile::setPermissions(path, before); }
    bool rightsGivenUp = false;

private:
    QString path;
    QFileDevice::Permissions before;
};

TEST_F(OpenSaveTest, AProjectOutOfReachByItsFileOrItsFolderGetsOneBoxAndNoSaveWritesOverIt) {
    for (const OutOfReach& row : kOutOfReach) {
        SCOPED_TRACE(row.name);
        const QString clip = generated(folder.filePath(row.name), true);
        ASSERT_FALSE(clip.isEmpty());
        const QString project = studio::ProjectManager::projectFileOf(clip);
        ASSERT_TRUE(saveTrimmed(clip, 300, project));
        const QByteArray bytes = contentOf(project);
        {
            ProjectOutOfReach away(row, project);
            ASSERT_TRUE(away.rightsGivenUp);
            AnswerEach answers({"OK"});
            open(clip);
            expectOpenedWithoutEdits(answers, clip,
                                     "The project file " + project +
                                         " could not be opened: Permission denied\nThe file opens without its edits, "
                                         "and no save writes over that project.");
        }
        expectNoSaveWritesOver(clip, project, bytes);  // kept once its mode is back
        window->setWindowModified(false);
        window.reset();
        resetStudioState();
    }
}

// A whole project of another version was not read: told at open, and no save puts this run's
// edits in place of its own.
TEST_F(OpenSaveTest, AProjectOfAnotherVersionIsToldAndNoSaveWritesOverIt) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    ASSERT_TRUE(saveTrimmed(clip, 300, project));
    QByteArray bytes = contentOf(project);
    ASSERT_TRUE(bytes.contains(studio::ProjectSettings::kFileVersion));
    bytes.replace(QByteArray("version=\"") + studio::ProjectSettings::kFileVersion + "\"", "version=\"9.0.0\"");
    {
        QFile out(project);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    {
        AnswerEach answers({"OK"});
        open(clip);
        expectOpenedWithoutEdits(answers, clip,
                                 "The project file " + project +
                                     " was written by another version of the program.\nThe file opens without its "
                                     "edits, and no save writes over that project.");
    }
    expectNoSaveWritesOver(clip, project, bytes);
    window->setWindowModified(false);
}

// Quitting with edits that cannot be saved: the failure is told with its reason, and the edits can
// still be dropped to quit.
TEST_F(OpenSaveTest, ASaveAtQuitThatFailsSaysWhyAndStillOffersDiscard) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    ASSERT_TRUE(saveTrimmed(clip, 300, project));
    const QByteArray bytes = contentOf(project);
    {
        ProjectOutOfReach away(kOutOfReach[1], project);
        AnswerEach told({"OK"});
        open(clip);
        ASSERT_EQ(told.shown, 1);
    }
    trim(450);
    {
        // Cancel keeps the window and the edits.
        AnswerEach answers({"Save", "Cancel"});
        action(*window, "action_exit")->trigger();
        ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
        EXPECT_EQ(answers.texts.value(1),
                  "The project of " + clip + " could not be saved: it could not be read when the file was opened, "
                  "and is kept as it is\nDiscard the changes, or cancel to keep them.");
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isWindowModified());
    }
    {
        // Quitting ends the application's loop; unlike a local one, it lets later loops run again.
        AnswerEach answers({"Save", "Discard"});
        QTimer::singleShot(0, window.get(), [&] { action(*window, "action_exit")->trigger(); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_EQ(contentOf(project), bytes);
}

// A window closed while no loop runs asks none to end: later loops, a modal box's among them, run.
TEST_F(OpenSaveTest, AWindowClosedWithNoLoopRunningLeavesLaterLoopsRunning) {
    EXPECT_TRUE(shown().close());
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

// A copy this session cannot read is never written over or removed, and stops no autosave: the
// session's edits go beside it, where the next start finds them.
TEST_F(OpenSaveTest, AnAutosaveCopyThisSessionCannotReadIsKeptAndItsEditsAreAutosavedBeside) {
    const struct {
        const char* name;
        bool unopenable;  // else of a newer version
        const char* told;
    } rows[] = {
        {"newer version", false,
         " was written by another version of the program. It is kept as it is; the saved project is used instead."},
        {"cannot be opened", true,
         " could not be opened: Permission denied\nIt is kept as it is; the saved project is used instead."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString clip = generated(folder.filePath(row.name), true);
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(saveTrimmed(clip, 300, studio::ProjectManager::projectFileOf(clip)));
        const QString copy = temporaryOf(clip);
        QByteArray kept = contentOf(studio::ProjectManager::projectFileOf(clip));
        if (!row.unopenable) kept.replace("project version=\"1.0.0\"", "project version=\"1.2.0\"");
        ASSERT_TRUE(writeContent(copy, kept));
        if (row.unopenable) {
            ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::Permissions()));
            ASSERT_TRUE(vel_testing::GiveUpFileRights());
        }

        shown();
        {
            AnswerEach answers({"OK", "OK"});
            window->openFiles(clip);
            ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
            EXPECT_EQ(answers.texts.value(1), "The autosave copy " + copy + row.told);
        }
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 300);
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_FALSE(QFile::exists(copy + ".damaged"));

        // The session's edits are autosaved beside the kept copy, without a word.
        const QString beside = copy + ".2";
        trim(500);
        {
            AnswerEach none({});
            autoSaveTick(*window);
            EXPECT_EQ(none.shown, 0) << none.texts.join(" / ").toStdString();
        }
        studio::ProjectSettings autosaved;
        ASSERT_EQ(autosaved.load(beside), studio::ProjectSettings::Read);
        EXPECT_EQ(autosaved.timeline().trimStart(), 500);

        // After a crash the next start offers them.
        window->setWindowModified(false);
        window.reset();
        app()->projectManager()->removeAllProjects();
        {
            AnswerEach answers({"OK", "OK"});
            open(clip);
            ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
            EXPECT_EQ(answers.texts.value(1), "The autosave copy " + copy + row.told);
        }
        EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 500);
        EXPECT_TRUE(window->isWindowModified());

        // Saved and discarded: this session's copy goes, the kept one stays as it was.
        action(*window, "action_save_file")->trigger();
        EXPECT_EQ(status(*window), clip + " saved");
        EXPECT_FALSE(QFile::exists(beside));
        trim(600);
        ModalBoxResponder discard;
        discard.arm("Discard");
        EXPECT_TRUE(window->maybeSave());
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(contentOf(copy), kept);
        window.reset();
        resetStudioState();
    }
}

// The project could not be read when its autosave copy was made: restoring that copy would replace
// the saved edits with ones that never held them, which the question says, and the saved project
// is kept aside first.
TEST_F(OpenSaveTest, AnAutosaveCopyMadeWithoutItsProjectSaysSoAndTheSavedProjectIsKeptAside) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    ASSERT_TRUE(saveTrimmed(clip, 933, project));
    const QByteArray bytes = contentOf(project);
    {
        ProjectOutOfReach away(kOutOfReach[0], project);
        AnswerEach told({"OK"});
        open(clip);
        ASSERT_EQ(told.shown, 1);
    }
    app()->currentProject()->timeline().setTrimEnd(2500);
    studio::MainWindowAccessor::instance().setModified(true);
    autoSaveTick(*window);
    ASSERT_TRUE(QFile::exists(temporaryOf(clip)));
    window->setWindowModified(false);
    window.reset();
    app()->projectManager()->removeAllProjects();

    AnswerEach answers({"OK", "OK"});
    open(clip);
    ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
    EXPECT_EQ(answers.texts.value(0), "Detected temporary project file.\nDo you want to restore?\n\nThe autosave copy "
                                      "was made while the project file " + project + " could not be read, and holds "
                                      "none of the edits saved there. Restoring it keeps that project file aside.");
    EXPECT_EQ(answers.texts.value(1), "The project file " + project + " was kept as " + project +
                                          ".saved before the autosave copy replaced its edits.");
    EXPECT_EQ(app()->currentProject()->timeline().trimEnd(), 2500);
    action(*window, "action_save_file")->trigger();
    EXPECT_EQ(status(*window), clip + " saved");
    EXPECT_EQ(contentOf(project + ".saved"), bytes);
}

// Keyframes that crowd one frame or lie past the clip's end, a thousand more than its six frames
// hold: the user is told how many were moved and left out, and the file stays as it is until a
// save, with a copy kept aside.
TEST_F(OpenSaveTest, KeyframesMovedOrLeftOutOfTheClipAreToldAndTheFileStaysUntilASave) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString project = studio::ProjectManager::projectFileOf(clip);
    {
        studio::ProjectSettings settings;
        settings.setSource(clip);
        QVector<int64_t> times{100, 100, 2000};
        times.insert(times.size(), 1000, 300);
        for (int i = 0; i < times.size(); ++i) {
            auto frame = std::make_shared<studio::KeyFrame>();
            frame->time = times[i];
            settings.timeline().recording().addKeyframe(studio::TransitionKeyFrame(QString("point%1").arg(i), frame));
        }
        ASSERT_TRUE(settings.save(project));
    }
    const QByteArray bytes = contentOf(project);

    AnswerEach answers({"OK"});
    open(clip);
    ASSERT_EQ(answers.shown, 1) << answers.texts.join(" / ").toStdString();
    EXPECT_EQ(answers.texts.value(0), "Some values of the project file " + project +
                                          " could not be read and were reset.\n3 keyframes shared a frame with the "
                                          "one before and were moved to the next frame.\n998 keyframes lay outside "
                                          "the clip and were left out.\nThe damaged file was kept as " + project +
                                          ".damaged.");
    QStringList times;
    for (const auto& keyframe : app()->currentProject()->timeline().recording().keyframes())
        times << QString::number(keyframe.keyFrame()->time);
    EXPECT_EQ(times.join(","), "100,200,300,400,500");
    EXPECT_EQ(contentOf(project), bytes);
    EXPECT_EQ(contentOf(project + ".damaged"), bytes);
}

TEST_F(OpenSaveTest, EveryRestoredFileOfAnImportIsSavedOrDiscardedAndTheNextStartAsksNothing) {
    const QString first = generated(folder.filePath("first"), true);
    const QString second = generated(folder.filePath("second"), true);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Both were edited and autosaved before a crash.
    ASSERT_TRUE(saveTrimmed(first, 200, temporaryOf(first)));
    ASSERT_TRUE(saveTrimmed(second, 400, temporaryOf(second)));

    shown();
    {
        AnswerEach answers({"OK", "OK"});
        window->footageImported({first, second});
        ASSERT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
    }
    ASSERT_EQ(app()->currentFile(), first);
    EXPECT_TRUE(window->isWindowModified());
    action(*window, "action_save_file")->trigger();
    EXPECT_FALSE(QFile::exists(temporaryOf(first)));

    // The second file's restored edits wait for their save or discard as the first's did.
    auto* list = window->findChild<studio::FootageListWidget*>();
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->data(studio::FootageListWidget::kPathRole).toString() == second) list->onItemDoubleClicked(item);
    }
    ASSERT_EQ(app()->currentFile(), second);
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 400);
    EXPECT_TRUE(window->isWindowModified());
    {
        ModalBoxResponder discard;
        discard.arm("Discard");
        EXPECT_TRUE(window->maybeSave());
        EXPECT_TRUE(discard.answered());
    }
    EXPECT_FALSE(QFile::exists(temporaryOf(second)));

    // The next start asks nothing.
    window.reset();
    app()->projectManager()->removeAllProjects();
    AnswerEach none({});
    shown().footageImported({first, second});
    EXPECT_EQ(none.shown, 0) << none.texts.join(" / ").toStdString();
    EXPECT_EQ(app()->currentProject()->timeline().trimStart(), 200);
}

// Another instance holds the clip open: a process of its own with the clip's open mark locked.
TEST_F(OpenSaveTest, AClipOpenInAnotherInstanceIsWarnedOf) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    const QString mark = studio::ProjectManager::openMarkOf(clip);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mark).path()));
    const QByteArray markPath = QFile::encodeName(mark);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t other = fork();
    if (other == 0) {
        // Only plain system calls between fork and the end of the child.
        const int fd = ::open(markPath.constData(), O_RDWR | O_CREAT, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0 || write(ready[1], "x", 1) != 1) _exit(1);
        for (;;) pause();
    }
    ASSERT_GT(other, 0);
    close(ready[1]);
    pollfd waiting{ready[0], POLLIN, 0};
    char byte = 0;
    const bool holding = poll(&waiting, 1, 20000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    {
        AnswerEach answers({"OK"});
        if (holding) open(clip);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        ASSERT_TRUE(holding);
        ASSERT_EQ(answers.shown, 1);
        EXPECT_EQ(answers.texts.value(0), clip +
                                              " is open in another instance of Velmora Studio as well. Edits saved "
                                              "in one are saved over by the other: keep it open in one of them "
                                              "only.");
        EXPECT_EQ(app()->currentFile(), clip);
    }
    // The other instance has ended: opened again, the clip is its own.
    window.reset();
    app()->projectManager()->removeAllProjects();
    AnswerEach none({});
    open(clip);
    EXPECT_EQ(none.shown, 0) << none.texts.join(" / ").toStdString();
}

TEST_F(OpenSaveTest, FailedSaveKeepsTheEditsAndClosingAsksAgain) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString project = studio::ProjectManager::projectFileOf(clip);
    const QString copy = temporaryOf(clip);
    VelmoraStudio& w = open(clip);
    trim(300);
    autoSaveTick(w);
    ASSERT_TRUE(QFile::exists(copy));
    // A folder in the project file's place: no write can succeed, even as root.
    ASSERT_TRUE(QDir().mkpath(project));

    action(w, "action_save_file")->trigger();
    EXPECT_EQ(status(w), "Failed to save project for " + clip);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(QFile::exists(copy));

    {
        ModalBoxResponder responder;
        responder.arm("Cancel");
        EXPECT_FALSE(w.close());
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().text, "The changes you made hasn't been saved.\nDo you want to save your changes?");
        EXPECT_TRUE(w.isVisible());
    }
    {
        // Save that fails again is told, and Cancel keeps the window open too.
        AnswerEach answers({"Save", "Cancel"});
        EXPECT_FALSE(w.close());
        EXPECT_EQ(answers.shown, 2) << answers.texts.join(" / ").toStdString();
        EXPECT_TRUE(answers.texts.value(1).startsWith("The project of " + clip + " could not be saved: "))
            << answers.texts.value(1).toStdString();
        EXPECT_TRUE(answers.responder.answered()) << answers.responder.error().toStdString();
        EXPECT_TRUE(QFile::exists(copy));
    }
    {
        ModalBoxResponder responder;
        responder.arm("Discard");
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFileInfo(project).isDir()) << "no project written";
    QDir(project).removeRecursively();
}

TEST_F(OpenSaveTest, ClosingUnchangedAsksNothingAndStoresTheLayoutOnDisk) {
    VelmoraStudio& w = open(generated(folder.filePath("photo"), false));
    // Stale values in the file: the close must replace them there itself.
    studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
    settings->setGeometry("stale");
    settings->setWindowState("stale");
    settings->setRecentFiles({folder.filePath("stale.mp4")});
    settings->sync();
    const QByteArray geometry = w.saveGeometry();
    const QByteArray state = w.saveState(0);

    ModalBoxResponder responder;
    responder.arm("Cancel");
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(responder.answered());

    // What the disk holds: QSettings in one process share unsynced values, so a copy is read.
    const QString copy = folder.filePath("startup-on-disk.ini");
    ASSERT_TRUE(QFile::copy(settings->appPath() + "/startup.ini", copy));
    QSettings file(copy, QSettings::IniFormat);
    EXPECT_EQ(file.value("ui/geometry").toByteArray(), geometry);
    EXPECT_EQ(file.value("ui/window_state").toByteArray(), state);
    ASSERT_TRUE(file.contains("preference/recent_files/size"));
    EXPECT_EQ(file.beginReadArray("preference/recent_files"), 0);
    file.endArray();
}

TEST_F(OpenSaveTest, ImportAcceptsMediaAndProjectsAndReportsWhatItSkips) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    const QString text = folder.filePath("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);

    // A text file alone: counted and nothing more.
    shown();
    EXPECT_TRUE(window->filterImportable({text}).isEmpty());
    EXPECT_EQ(status(*window), "0 footage(s) imported, 1 footage(s) ignored");
    window->footageImported({});
    EXPECT_TRUE(app()->currentFile().isEmpty());

    // A still switches the Audio menu and the playback commands off, a clip on again.
    const QString jpg = generated(folder.filePath("jpg"), false, vel_testing::PictureLayout::kSideBySide, nullptr, 320,
                                  vel_testing::NameStyle::kPlain);
    ASSERT_TRUE(jpg.endsWith(".jpg"));
    for (const QString& still : {photo, jpg}) {
        SCOPED_TRACE(still.toStdString());
        window->openFiles(still);
        EXPECT_EQ(app()->currentFile(), still);
        for (const char* name : kPlaybackActions) EXPECT_FALSE(action(*window, name)->isEnabled()) << name;
        EXPECT_FALSE(window->findChild<QMenu*>("audioMenu")->isEnabled());
        window->openFiles(clip);
        EXPECT_EQ(app()->currentFile(), clip);
        for (const char* name : kPlaybackActions) EXPECT_TRUE(action(*window, name)->isEnabled()) << name;
        EXPECT_TRUE(window->findChild<QMenu*>("audioMenu")->isEnabled());
    }

    // A project whose media moved is skipped; a project of another version is reported.
    studio::ProjectSettings settings;
    settings.setSource(folder.filePath("gone.mp4"));
    const QString orphan = folder.filePath("orphan.velprj");
    ASSERT_TRUE(settings.save(orphan));
    {
        AnswerEach answers({"OK"});
        window->openFiles(orphan);
        EXPECT_EQ(answers.shown, 1) << "the missing media is told";
    }
    EXPECT_EQ(status(*window), "Invalid projects or media files are ignored.");
    const QString foreign = folder.filePath("foreign.velprj");
    {
        QFile in(orphan);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray body = in.readAll();
        body.replace(QByteArray(studio::ProjectSettings::kFileVersion), "9.0.0");
        QFile out(foreign);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(body);
    }
    {
        AnswerEach answers({"OK"});
        window->openFiles(foreign);
        EXPECT_EQ(answers.shown, 1) << "the unreadable project is told";
    }
    EXPECT_EQ(status(*window), "Invalid projects or media files are ignored.");
    EXPECT_EQ(app()->currentFile(), clip) << "nothing imported, the current file stays";

    // A calibrated offset in a project reaches the metadata cache.
    studio::ProjectSettings calibrated;
    calibrated.setSource(photo);
    // Another picture size gives another valid offset, standing in for a calibration's.
    std::string offset;
    generated(folder.filePath("other"), false, vel_testing::PictureLayout::kSideBySide, &offset, 640);
    ASSERT_FALSE(offset.empty());
    calibrated.stitching().setCalibrateOffset(QString::fromStdString(offset));
    // The manager reads a media file's settings from its project file in the documents folder.
    const QString withOffset = studio::ProjectManager::projectFileOf(photo);
    ASSERT_TRUE(calibrated.save(withOffset));
    app()->projectManager()->removeAllProjects();
    window->openFiles(withOffset);
    EXPECT_EQ(app()->currentFile(), photo);
    const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(photo);
    EXPECT_EQ(meta.customOffset, offset);
    EXPECT_EQ(meta.offset, offset);

    // Clearing the list leaves the no-file state: the caches forget the offset and the unsaved trim.
    app()->projectManager()->getProject(clip)->timeline().setTrimStart(700);
    emit window->findChild<studio::FootageListPanel*>()->footageListCleared();
    EXPECT_EQ(window->windowTitle(), kApp);
    EXPECT_FALSE(window->isWindowModified());
    for (const char* name : {"action_save_file", "action_close_file", "action_file_properties", "action_export",
                             "action_play_pause", "action_take_snapshot"})
        EXPECT_FALSE(action(*window, name)->isEnabled()) << name;
    EXPECT_FALSE(window->findChild<QMenu*>("editMenu")->isEnabled());
    EXPECT_EQ(action(*window, "action_no_active_project")->text(), "No active project");
    EXPECT_TRUE(studio::MetadataCache::instance()->resolveMetadata(photo).customOffset.empty());
    EXPECT_EQ(app()->projectManager()->getProject(clip)->timeline().trimStart(), 0);
    EXPECT_EQ(app()->currentFile(), photo) << "the last current file stays";
}

TEST_F(OpenSaveTest, BothStreamsOfARecordingImportOnceUnderTheFirst) {
    const QString first = generated(folder.filePath("pair"), true, vel_testing::PictureLayout::kPerLens);
    ASSERT_FALSE(first.isEmpty());
    const QStringList streams = QDir(folder.filePath("pair")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(streams.size(), 2);
    shown();
    QStringList both;
    for (const QString& s : streams) both << folder.filePath("pair/" + s);
    EXPECT_EQ(window->filterImportable(both), QStringList{first});
    EXPECT_EQ(status(*window), "1 footage(s) imported, 1 footage(s) ignored");
}

TEST_F(OpenSaveTest, DroppingWithUnsavedChangesAsksFirstAndCancelRejectsTheDrop) {
    VelmoraStudio& w = open(generated(folder.filePath("clip"), true));
    trim(100);
    QMimeData data;
    data.setText("not a file");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ModalBoxResponder responder;
    responder.arm("Cancel");
    ASSERT_TRUE(w.isWindowModified());
    static_cast<QObject&>(w).event(&drop);
    EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(w.isWindowModified());
    w.setWindowModified(false);
}

TEST_F(OpenSaveTest, CancellingTheImportAfterTwoOfFiveKeepsTheTwoAndPreviewsTheFirst) {
    QStringList five;
    for (int i = 0; i < 5; ++i) five << generated(folder.filePath(QString("photo%1").arg(i)), false);
    shown();
    ImportCanceller cancel(2);
    window->footageImported(five);
    EXPECT_TRUE(cancel.clicked);
    EXPECT_EQ(listedFootage(*window), five.mid(0, 2));
    EXPECT_EQ(app()->currentFile(), five[0]);
    EXPECT_EQ(window->windowTitle(), five[0] + "[*] - " + kApp);
}

TEST_F(OpenSaveTest, PreviewerModeChangeSetsAddKeyframeByTheFileKind) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    // A plain picture: no lens offset.
    const QString plain = folder.filePath("plain.jpg");
    QImage picture(320, 160, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 60));
    ASSERT_TRUE(picture.save(plain));
    struct Case {
        QString file;
        int mode;  // 0 free preview, 1 keyframe capture
        bool enabled;
    };
    const Case cases[] = {
        {clip, 0, true},   {clip, 1, true},    // a 360 video with its offset
        {photo, 0, true},  {photo, 1, false},  // a 360 photo: capture needs a video
        {plain, 0, false}, {plain, 1, false},  // no offset, no video
    };
    shown();
    const vel_testing::NoCameraDataAnswer plainPicture;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 in mode %2").arg(c.file).arg(c.mode).toStdString());
        if (app()->currentFile() != c.file) window->openFiles(c.file);
        ASSERT_EQ(app()->currentFile(), c.file);
        app()->setPreviewerMode(c.mode);
        QAction* add = action(*window, "action_add_keyframe");
        add->setEnabled(!c.enabled);
        emit window->findChild<studio::PlayerWidget*>()->previewerModeChanged();
        EXPECT_EQ(add->isEnabled(), c.enabled);
    }
}

TEST_F(OpenSaveTest, FilePropertiesShowTheFirstSelectedFile) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    shown();
    window->footageImported({clip, photo});
    ASSERT_EQ(listedFootage(*window), (QStringList{clip, photo}));
    auto* list = window->findChild<studio::FootageListWidget*>();

    list->clearSelection();
    {
        ModalBoxResponder responder;
        responder.arm("OK");
        action(*window, "action_file_properties")->trigger();
        EXPECT_FALSE(responder.answered()) << "no selection, no dialog";
    }
    list->item(1)->setSelected(true);
    {
        PropertiesReader reader;
        ModalBoxResponder responder;
        responder.arm("OK");
        action(*window, "action_file_properties")->trigger();
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().className, "studio::PropertiesDialog");
        EXPECT_EQ(reader.fileName, QFileInfo(photo).fileName());
    }
    {
        // The list's own request names its file.
        PropertiesReader reader;
        ModalBoxResponder responder;
        responder.arm("OK");
        emit window->findChild<studio::FootageListPanel*>()->viewProperties(clip);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        EXPECT_EQ(reader.fileName, QFileInfo(clip).fileName());
    }
}

// A home without a desktop folder: Ctrl+O starts in a folder that exists, with no name typed in.
TEST_F(OpenSaveTest, TheOpenDialogStartsInAFolderThatExistsWithAnEmptyName) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_FALSE(QFileInfo::exists(desktop)) << desktop.toStdString();
    // Last visited a folder that is gone since: the desktop folder is where it would start.
    studio::WorkspaceSettings::instance()->setLastVisitDir(folder.filePath("gone"));
    VelmoraStudio& w = shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QString directory, name;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        seen = true;
        directory = dialog->directory().absolutePath();
        if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit")) name = field->text();
        dialog->reject();
    });
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(QFileInfo(directory).isDir()) << directory.toStdString();
    EXPECT_EQ(directory, QDir::homePath());
    EXPECT_EQ(name, QString());
}

// A file opened with Ctrl+O joins the list, is shown at once and plays.
TEST_F(OpenSaveTest, AFileOpenedWithTheOpenDialogIsShownAtOnceAndPlays) {
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_FALSE(clip.isEmpty());
    VelmoraStudio& w = shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTimer::singleShot(0, [&] {
        vel_testing::PumpUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(clip);
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        }
    });
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(listedFootage(w), QStringList{clip});
    EXPECT_EQ(app()->currentFile(), clip);
    studio::PlayerCanvas* canvas = w.findChild<studio::PlayerCanvas*>();
    EXPECT_TRUE(vel_testing::PumpUntil([&] { return canvas->isPlaying() && canvas->currentTimeMs() > 0; }))
        << "the clip plays";
}

TEST_F(OpenSaveTest, CloseRemovesTheSelectedFilesOrElseTheCurrentOne) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    const QString other = generated(folder.filePath("other"), false);
    shown();
    window->footageImported({clip, photo, other});
    ASSERT_EQ(app()->currentFile(), clip);
    auto* list = window->findChild<studio::FootageListWidget*>();
    list->clearSelection();
    list->item(2)->setSelected(true);
    action(*window, "action_close_file")->trigger();
    EXPECT_EQ(listedFootage(*window), (QStringList{clip, photo}));
    list->clearSelection();
    action(*window, "action_close_file")->trigger();
    EXPECT_EQ(listedFootage(*window), QStringList{photo});

    QMetaObject::invokeMethod(window.get(), "onInvalidFilesOpened", Q_ARG(QStringList, (QStringList{clip, photo})));
    EXPECT_EQ(status(*window), "2 file(s) failed to open");
}

TEST_F(OpenSaveTest, DroppedFilesAreImportedAndTheFirstPreviewed) {
    const QString clip = generated(folder.filePath("clip"), true);
    const QString photo = generated(folder.filePath("photo"), false);
    VelmoraStudio& w = shown();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(clip)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(w).event(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(listedFootage(w), (QStringList{photo, clip}));
    EXPECT_EQ(app()->currentFile(), photo);
    EXPECT_EQ(status(w), "2 footage(s) imported, 0 footage(s) ignored");
}

TEST_F(OpenSaveTest, RecentFileEntryImportsItsFileOrWarnsWhenItIsGone) {
    const QString clip = generated(folder.filePath("clip"), true);
    VelmoraStudio& w = shown();
    QAction entry(clip, nullptr);
    entry.setData(clip);
    QObject::connect(&entry, SIGNAL(triggered()), &w, SLOT(onRecentFileClicked()));
    entry.trigger();
    EXPECT_EQ(app()->currentFile(), clip);
    EXPECT_EQ(listedFootage(w), QStringList{clip});

    QAction gone(folder.filePath("gone.velv"), nullptr);
    gone.setData(folder.filePath("gone.velv"));
    QObject::connect(&gone, SIGNAL(triggered()), &w, SLOT(onRecentFileClicked()));
    ModalBoxResponder responder;
    responder.arm("OK");
    gone.trigger();
    ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().title, kApp);
    EXPECT_EQ(responder.seen().text, "The file is deleted or moved!");
    EXPECT_EQ(listedFootage(w), QStringList{clip});
}

}  // namespace

namespace {

// The descriptors this process holds, with what each names.
QStringList openDescriptors() {
    QStringList found;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        found << fd + " " + QFile::symLinkTarget(fds.filePath(fd));
    return found;
}

}  // namespace

TEST_F(OpenSaveTest, OpeningAndClosingAClipAgainAndAgainKeepsNoDescriptors) {
    // A clip with sound: the player opens the audio device too.
    vel_testing::FootageConfig config;
    config.width = 320;
    config.height = 160;
    config.duration = 1;
    config.fps = 10;
    const QString clip = generatedFrom(folder.filePath("clip"), true, config);
    ASSERT_FALSE(clip.isEmpty());
    shown();
    int n = 0;
    const auto cycle = [&] {
        // Closed once it plays, and at once.
        if (n++ % 2 == 0) {
            vel_testing::openInWindow(*window, clip, true);
        } else {
            window->openFiles(clip);
        }
        action(*window, "action_close_file")->trigger();
        ASSERT_TRUE(listedFootage(*window).isEmpty());
    };
    // The first cycles start the pools and caches that live as long as the program.
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    const QStringList before = openDescriptors();
    for (int i = 0; i < 25; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    const QStringList after = openDescriptors();
    QStringList added;
    for (const QString& fd : after) {
        if (!before.contains(fd)) added << fd;
    }
    EXPECT_LE(after.size(), before.size()) << added.join(", ").toStdString();
}
