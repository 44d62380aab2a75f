/*
 * Checks how the project manager ties a media file to its settings, its project file, its autosave
 * copy and the mark that says it is open. Tests put project files on disk, let a manager load
 * them, and look at the settings, the notes on damaged projects and the bytes left behind. A new
 * manager stands for a restarted program or a second instance, since what it knows of a clip comes
 * from disk. The last test covers the accessor that passes calls on to the main window.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "DescriptorsExhausted.h"
#include "LogCapture.h"
#include "ModelsFootage.h"
#include "SettingsFields.h"
#include "app/StudioApplication.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectManager.h"
#include "utilities/FileLock.h"
#include "utilities/path_resolver.h"

namespace {

using studio::ProjectManager;
using studio::ProjectSettings;
using studio::util::PathResolver;
using vel_testing::CaptureAll;
using vel_testing::CountOf;

// The path depends on the media's size as well as its path, as a later test shows, so ask for it
// once the clip exists and again after its content has grown.
QString projectFile(const QString& media) { return ProjectManager::projectFileOf(media); }

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion needs a function without a result and leaves just this helper: the calling test is
// marked as failed but goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The full project with its keyframes on the half-second clips of these tests, where a reading
// keeps them as they are.
QByteArray fullProject() {
    return readFile(PROJECT_FILES_DIR "/full.velprj").replace("time=\"1500\"", "time=\"100\"").replace(
        "time=\"4000\"", "time=\"400\"");
}

// The pattern starts at the project element, so the version in the XML declaration stays 1.0.0's
// neighbour untouched and the document remains well formed.
QByteArray withVersion(const QString& version) {
    QByteArray bytes = fullProject();
    return bytes.replace("project version=\"1.0.0\"", "project version=\"" + version.toUtf8() + "\"");
}

// Every file below a folder with its size, to tell that nothing was written.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    // Hidden files count too, so a helper file or mark with a leading dot would be noticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Path and size together show new, removed and resized files. A rewrite of equal length
        // does not show.
        out << it.filePath() + " " + QString::number(it.fileInfo().size());
    }
    // The iterator promises no order, and two listings are compared as lists.
    out.sort();
    return out;
}

// Each test gets a new folder and a new manager, but the home folder is shared by the whole
// process. Project files of earlier tests are still there, and the clip's folder in the key keeps
// them apart.
class ProjectManagerTest : public testing::Test {
protected:
    // A copy of the plain clip under a name of its own, so its project file is its own.
    QString media(const QString& name) {
        // Copying does not replace an existing file and does not create folders, so names within a
        // test should differ and subfolders must be made first.
        const QString path = folder_.filePath(name);
        QFile::copy(vel_testing::footage("plain"), path);
        return path;
    }
    QTemporaryDir folder_;
    ProjectManager manager_;
};

// Follows the entries a manager keeps: an empty one for a file that gets no settings, and a
// lasting one for a clip.
TEST_F(ProjectManagerTest, PhotosAndMissingFilesNeverGetSettingsAndAreAskedOnce) {
    const QString photo = folder_.filePath("IMG_0001.JPG");
    writeFile(photo, "not looked at");
    const QStringList before = filesBelow(QDir::homePath());
    EXPECT_EQ(manager_.getProject(photo), nullptr);
    EXPECT_EQ(manager_.getProject(photo), nullptr);
    EXPECT_EQ(manager_.getProject(folder_.filePath("missing.mp4")), nullptr);
    EXPECT_EQ(manager_.getProject(QString()), nullptr);
    EXPECT_FALSE(manager_.loadProject(QString()));
    // True here does not mean that there are settings: the photo loads and getProject still gives
    // null. The empty path is refused outright.
    EXPECT_TRUE(manager_.loadProject(photo));
    EXPECT_EQ(filesBelow(QDir::homePath()), before);
    // An empty entry is remembered: the file is not looked at again, and cannot be saved.
    EXPECT_FALSE(manager_.saveProject(photo));
    EXPECT_FALSE(manager_.saveTemporaryProject(photo, folder_.filePath("t")));

    // Once held, settings stay without the disk being asked again.
    const QString clip = media("clip.mp4");
    const auto settings = manager_.getProject(clip);
    ASSERT_NE(settings, nullptr);
    QFile::remove(clip);
    // The same object is expected, not an equal one, so edits held by another part of the program
    // are not lost.
    EXPECT_EQ(manager_.getProject(clip), settings);
}

// Takes three clips through loading: one without a project, one with a good project and one whose
// project has an older version. The last part replaces and removes entries by hand.
TEST_F(ProjectManagerTest, LoadingDerivesSettingsAndReadsTheProjectFile) {
    const QString fresh = media("fresh.mp4");
    EXPECT_TRUE(manager_.loadProject(fresh));
    const auto derived = manager_.getProject(fresh);
    ASSERT_NE(derived, nullptr);
    // The clip lasts 0.5 s, so the derived trim ends at 500 ms. Loading by itself leaves no
    // project file.
    EXPECT_EQ(derived->timeline().trimEnd(), 500);
    EXPECT_FALSE(QFileInfo::exists(projectFile(fresh)));

    const QString saved = media("saved.mp4");
    // The file has to be there before the first getProject, which loads the clip and then keeps
    // what it got.
    writeFile(projectFile(saved), fullProject());
    // The trim is taken from the file as it stands, even though 1500 ms lies beyond the end of
    // this 500 ms clip.
    EXPECT_EQ(manager_.getProject(saved)->timeline().trimStart(), 1500);
    EXPECT_EQ(manager_.getProject(saved)->timeline().recording().keyframes().size(), 2);

    const QString old = media("old.mp4");
    writeFile(projectFile(old), withVersion("0.9.0"));
    std::string log = CaptureAll([&] { EXPECT_TRUE(manager_.loadProject(old)); });
    EXPECT_EQ(CountOf(log, "Failed to deserialize projct: " + projectFile(old).toStdString()), 1u) << log;
    // A refused project does not leave the clip without settings: it gets the derived ones, 0 to
    // 500.
    const auto oldSettings = manager_.getProject(old);
    ASSERT_NE(oldSettings, nullptr);
    EXPECT_EQ(oldSettings->timeline().trimEnd(), 500);
    EXPECT_EQ(oldSettings->timeline().trimStart(), 0);

    // Replacing and removing entries.
    auto replacement = std::make_shared<ProjectSettings>();
    manager_.setProject(old, replacement);
    EXPECT_EQ(manager_.getProject(old), replacement);
    // Neither a null replacement nor an empty path changes an entry, so the replacement from
    // before is still found.
    manager_.setProject(old, nullptr);
    manager_.setProject(QString(), replacement);
    EXPECT_EQ(manager_.getProject(old), replacement);
    manager_.removeProject(old);
    // The old object is still held by this test, so its address cannot be reused and the
    // comparison really shows a new one.
    EXPECT_NE(manager_.getProject(old), replacement);
    manager_.removeAllProjects();
    EXPECT_NE(manager_.getProject(saved), nullptr);
}

// Checks where saves go and what happens when they cannot. The project used here names a source
// outside the project folder, which must stay mere text.
TEST_F(ProjectManagerTest, SavingWritesOnlyTheMediasOwnProjectFile) {
    EXPECT_FALSE(manager_.saveProject(QString()));
    const QString never = media("never.mp4");
    // This manager holds no settings for the clip, so there is nothing to write and the save
    // counts as done. A photo's remembered empty entry makes a save fail instead.
    EXPECT_TRUE(manager_.saveProject(never));
    EXPECT_TRUE(manager_.saveTemporaryProject(never, folder_.filePath("never.temp")));
    EXPECT_FALSE(manager_.saveTemporaryProject(never, QString()));
    EXPECT_FALSE(QFileInfo::exists(projectFile(never)));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("never.temp")));

    // A project whose meta source points elsewhere keeps it as text and saves only to its own path.
    const QString clip = media("clip.mp4");
    QByteArray bytes = fullProject();
    bytes.replace("source=\"/footage/VID_0001.velv\"", "source=\"../../x\"");
    writeFile(projectFile(clip), bytes);
    const QString projects = QFileInfo(projectFile(clip)).absolutePath();
    // Covers the home folder, where projects lie, and the test's own folder, where the clips lie.
    auto everything = [&] { return filesBelow(QDir::homePath()) + filesBelow(folder_.path()); };
    const QStringList before = everything();
    const auto settings = manager_.getProject(clip);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->source(), "../../x");
    // The two sources differ on purpose: one is the text found in the file, the other the clip
    // that was really opened.
    EXPECT_EQ(settings->stitching().source(), clip);
    EXPECT_EQ(everything(), before);
    settings->timeline().setTrimStart(2000);
    EXPECT_TRUE(manager_.saveProject(clip));
    // A relative source could be resolved against the project folder or the working directory, so
    // both places are looked at.
    EXPECT_FALSE(QFileInfo::exists(QDir(projects).absoluteFilePath("../../x")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath("../../x")));
    ProjectSettings reread;
    EXPECT_EQ(reread.load(projectFile(clip)), 0);
    EXPECT_EQ(reread.timeline().trimStart(), 2000);

    // A failing save is logged and leaves the previous file.
    const QString blocked = folder_.filePath("blocked.temp");
    // A folder with the name of the target makes the write fail for root too, which missing
    // permissions would not do.
    QDir().mkdir(blocked);
    std::string log = CaptureAll([&] { EXPECT_FALSE(manager_.saveTemporaryProject(clip, blocked)); });
    EXPECT_EQ(CountOf(log, "Failed to save temporary project settings: " + blocked.toStdString()), 1u) << log;
    const QByteArray kept = readFile(projectFile(clip));
    // The clip itself is unchanged, so the key stays the same and the manager meets a folder where
    // its project file was.
    QFile::remove(projectFile(clip));
    QDir().mkdir(projectFile(clip));
    log = CaptureAll([&] { EXPECT_FALSE(manager_.saveProject(clip)); });
    EXPECT_EQ(CountOf(log, "Failed to save project settings: " + projectFile(clip).toStdString()), 1u) << log;
    EXPECT_TRUE(QFileInfo(projectFile(clip)).isDir());
    EXPECT_FALSE(kept.isEmpty());
}

// The saved project holds trim start 123, the autosave copy 321 and a keyframe, so the value found
// tells which file was read.
TEST_F(ProjectManagerTest, AutosaveRestoresTheEditAndADamagedCopyFallsBackToTheSavedProject) {
    const QString clip = media("clip.mp4");
    auto settings = manager_.getProject(clip);
    settings->timeline().setTrimStart(123);
    ASSERT_TRUE(manager_.saveProject(clip));
    settings->timeline().setTrimStart(321);
    settings->timeline().recording().addKeyframe(studio::TransitionKeyFrame("point0", nullptr));
    const QString temporary = PathResolver::temporaryProjectPath(projectFile(clip));
    ASSERT_TRUE(manager_.saveTemporaryProject(clip, temporary));

    ProjectManager restarted;
    // createProject returns settings built from the copy, and the test then hands them over with
    // setProject. Until that is done, the manager would load the saved project for this clip.
    const auto restored = restarted.createProject(clip, temporary);
    ASSERT_NE(restored, nullptr);
    restarted.setProject(clip, restored);
    EXPECT_EQ(vel_testing::describe(*restarted.getProject(clip)), vel_testing::describe(*settings));

    // The first 100 bytes are no complete document, so the copy gives no settings and the ordinary
    // load finds 123.
    writeFile(temporary, readFile(temporary).left(100));
    ProjectManager damaged;
    EXPECT_EQ(damaged.createProject(clip, temporary), nullptr);
    EXPECT_TRUE(damaged.loadProject(clip));
    EXPECT_EQ(damaged.getProject(clip)->timeline().trimStart(), 123);

    // A whole copy of a newer version is not ours to read, nor to write over.
    writeFile(temporary, withVersion("1.0.1"));
    int result = -1;
    // Starts with a text so the check below shows that it is cleared when the file did open.
    QString openError = "unset";
    EXPECT_EQ(damaged.createProject(clip, temporary, &result, &openError), nullptr);
    EXPECT_EQ(result, ProjectSettings::NewerVersion);
    EXPECT_TRUE(openError.isEmpty());
    // Meeting the newer copy makes the manager keep that path, and this is why the autosave below
    // is refused with a message and the bytes stay as they were.
    EXPECT_TRUE(damaged.isKept(temporary));
    QString error;
    EXPECT_FALSE(damaged.saveTemporaryProject(clip, temporary, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(temporary), withVersion("1.0.1"));
    EXPECT_EQ(damaged.createProject(clip, folder_.filePath("absent.temp")), nullptr);
    EXPECT_EQ(damaged.createProject(QString(), temporary), nullptr);
    EXPECT_EQ(damaged.createProject(clip, QString()), nullptr);
}

// A saved project damaged as a disk, a crash or an editor would; `readable` for damages the reader
// gets through with some values replaced.
struct ProjectDamage {
    const char* name;
    // Readable damage is copied aside and the project stays in place; an unreadable project is
    // moved out of the way.
    bool readable;
    // A plain function pointer, so the functions in the table cannot capture anything.
    QByteArray (*damage)(const QByteArray& whole);
};

// The first three can no longer be read as a project. The last is still well-formed XML whose
// values the reader has to replace.
const ProjectDamage kProjectDamages[] = {
    {"cut in half", false, [](const QByteArray& whole) { return whole.left(whole.size() / 2); }},
    {"random bytes", false,
     [](const QByteArray& whole) {
         QByteArray bytes(whole.size(), '\0');
         // A fixed start value gives the same bytes in each run, so a failure can be repeated. It
         // must not be zero, since shifts and exclusive ors of zero stay zero.
         uint32_t state = 2463534242u;
         for (char& c : bytes) {
             state ^= state << 13;
             state ^= state >> 17;
             state ^= state << 5;
             c = char(state & 0xff);
         }
         return bytes;
     }},
    {"empty", false, [](const QByteArray&) { return QByteArray(); }},
    {"nonsense values", true,
     [](const QByteArray& whole) {
         QByteArray bytes = whole;
         return bytes.replace("scale_factor=\"4\"", "scale_factor=\"four\"")
             .replace("width=\"4\"", "width=\"-4\"")
             .replace("tilt=\"-0.5\"", "tilt=\"nan\"");
     }},
};

// Takes each kind of damage through loading, the note to the user, a second start and a save.
// Projects of another version and a project damaged twice follow.
TEST_F(ProjectManagerTest, ADamagedProjectIsReportedAndSetAsideBeforeASaveOverwritesIt) {
    const QByteArray whole = fullProject();
    for (const ProjectDamage& row : kProjectDamages) {
        SCOPED_TRACE(row.name);
        const QString clip = media(QString("clip %1.mp4").arg(row.name));
        const QString project = projectFile(clip);
        const QByteArray damaged = row.damage(whole);
        // Guards the table: a replacement whose text no longer occurs in the golden file would
        // return it whole and test nothing.
        ASSERT_NE(damaged, whole);
        writeFile(project, damaged);

        ProjectManager manager;
        ASSERT_TRUE(manager.loadProject(clip));
        // Taking the notes also empties the list, so a second call finds none and the user is not
        // told twice.
        const auto taken = manager.takeDamagedProjects();
        ASSERT_EQ(taken.size(), 1);
        EXPECT_EQ(taken[0].projectPath, project);
        EXPECT_EQ(taken[0].unreadable, !row.readable);
        EXPECT_EQ(taken[0].setAsidePath, project + ".damaged");
        EXPECT_EQ(readFile(project + ".damaged"), damaged);
        EXPECT_TRUE(manager.takeDamagedProjects().isEmpty()) << "told once";
        // What could be read is kept; an unreadable file is out of the way, so it is not met again.
        const auto settings = manager.getProject(clip);
        ASSERT_NE(settings, nullptr);
        // With nonsense values both keyframes survive and the file still holds its damaged bytes
        // until a save. The unreadable project is gone from its place.
        if (row.readable) {
            EXPECT_EQ(settings->timeline().recording().keyframes().size(), 2);
            EXPECT_EQ(readFile(project), damaged);
        } else {
            EXPECT_FALSE(QFileInfo::exists(project));
        }

        // Read again before a save: the copy is not made twice.
        ProjectManager again;
        ASSERT_TRUE(again.loadProject(clip));
        // The readable project is still damaged on disk, so a new manager tells of it again. The
        // unreadable one was moved, which leaves nothing to report.
        EXPECT_EQ(again.takeDamagedProjects().size(), row.readable ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(project + ".damaged.2"));

        settings->timeline().setTrimStart(250);
        ASSERT_TRUE(manager.saveProject(clip));
        EXPECT_EQ(readFile(project + ".damaged"), damaged) << "the save leaves the damaged file's copy alone";
        ProjectManager reread;
        // The save replaced the damaged project with a good one, so it reads back with the edit
        // and without a note.
        EXPECT_EQ(reread.getProject(clip)->timeline().trimStart(), 250);
        EXPECT_TRUE(reread.takeDamagedProjects().isEmpty());
    }

    // A whole file and one of another version are not damaged: nothing is set aside. The other
    // version's edits were not read, so it is told and no save writes over it.
    for (const QByteArray& bytes : {whole, withVersion("9.0.0"), withVersion("0.0.1")}) {
        const bool otherVersion = bytes != whole;
        const QString clip = media(QString("whole %1 %2.mp4").arg(bytes.size()).arg(bytes.contains("0.0.1")));
        writeFile(projectFile(clip), bytes);
        ProjectManager manager;
        ASSERT_TRUE(manager.loadProject(clip));
        const auto notes = manager.takeDamagedProjects();
        // Another version is told in the same list as damage, marked by its own flag and without a
        // path set aside. The whole file gives no note.
        ASSERT_EQ(notes.size(), otherVersion ? 1 : 0);
        if (otherVersion) {
            EXPECT_TRUE(notes[0].otherVersion);
            EXPECT_EQ(notes[0].projectPath, projectFile(clip));
            EXPECT_TRUE(notes[0].setAsidePath.isEmpty());
        }
        manager.getProject(clip)->timeline().setTrimStart(250);
        QString error;
        // The save succeeds for the whole file and fails for both other versions, older and newer
        // alike.
        EXPECT_EQ(manager.saveProject(clip, &error), !otherVersion) << error.toStdString();
        if (otherVersion) {
            EXPECT_EQ(readFile(projectFile(clip)), bytes);
        }
        EXPECT_FALSE(QFileInfo::exists(projectFile(clip) + ".damaged"));
    }

    // A second damage of a file already set aside gets a name of its own.
    const QString clip = media("twice.mp4");
    const QString project = projectFile(clip);
    // With the first name taken, the copy gets the next one, ".damaged.2", and the earlier copy
    // keeps its bytes.
    writeFile(project + ".damaged", "an earlier damage");
    writeFile(project, "<project");
    ProjectManager manager;
    ASSERT_TRUE(manager.loadProject(clip));
    const auto taken = manager.takeDamagedProjects();
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken[0].setAsidePath, project + ".damaged.2");
    EXPECT_EQ(readFile(project + ".damaged"), "an earlier damage");
    EXPECT_EQ(readFile(project + ".damaged.2"), "<project");
}

// A project that fails to open may be perfectly good, so it is neither moved nor written over. The
// test follows it from the failed load to a later one that works.
TEST_F(ProjectManagerTest, AProjectThatCannotBeOpenedStaysAsItIsAndNoSaveWritesOverIt) {
    const QByteArray whole = fullProject();
    const QString clip = media("clip.mp4");
    const QString project = projectFile(clip);
    writeFile(project, whole);
    const QString temporary = PathResolver::temporaryProjectPath(project);

    // The descriptors run out as the project is opened, as they can in a busy program. The same
    // load once with descriptors first: a sanitizer's type checks need one the first time they meet
    // a type.
    ProjectManager().loadProject(clip);
    ProjectManager manager;
    {
        // The shortage lasts for this block, because the checks after it have to open files
        // themselves.
        vel_testing::DescriptorsExhausted exhausted;
        ASSERT_TRUE(exhausted.active());
        ASSERT_TRUE(manager.loadProject(clip));
    }
    const auto taken = manager.takeDamagedProjects();
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken[0].projectPath, project);
    // This is the system's own text for a process out of descriptors, passed on to the user as the
    // reason.
    EXPECT_EQ(taken[0].openError, "Too many open files");
    EXPECT_TRUE(taken[0].setAsidePath.isEmpty());
    EXPECT_EQ(readFile(project), whole);
    EXPECT_FALSE(QFileInfo::exists(project + ".damaged"));

    // The clip has settings without the file's edits; a save does not write them over the file,
    // and the autosave copy keeps them.
    const auto settings = manager.getProject(clip);
    ASSERT_NE(settings, nullptr);
    // The file holds two keyframes, so an empty list shows that these are derived settings.
    // Written over the file, they would lose the edits in it.
    EXPECT_TRUE(settings->timeline().recording().keyframes().isEmpty());
    settings->timeline().setTrimStart(77);
    QString error;
    EXPECT_FALSE(manager.saveProject(clip, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(project), whole);
    // The refusal holds for the project's own path. The autosave copy has another one and can
    // still take the edit.
    EXPECT_TRUE(manager.saveTemporaryProject(clip, temporary));

    // Loaded again once it opens, the file reads as it was written.
    manager.removeProject(clip);
    // Removing the entry also ends the refusal: the clip is loaded afresh, both keyframes arrive
    // and the save below goes through.
    EXPECT_EQ(manager.getProject(clip)->timeline().recording().keyframes().size(), 2);
    EXPECT_TRUE(manager.takeDamagedProjects().isEmpty());
    EXPECT_TRUE(manager.saveProject(clip));
}

// Two managers play two running programs. keepOpen takes the full list of clips now open, drops
// the marks of those no longer in it and returns the ones that another manager holds.
TEST_F(ProjectManagerTest, AClipOpenInAnotherManagerIsToldAndItsMarkGoesWithTheClip) {
    const QString clip = media("clip.mp4");
    const QString other = media("other.mp4");
    // Locks of two open files of one process conflict as those of two processes do.
    ProjectManager first;
    ProjectManager second;
    EXPECT_TRUE(first.keepOpen({clip, other}).isEmpty());
    // The second manager is told of the clip and does not get it: the first can still give it up
    // in the next step.
    EXPECT_EQ(second.keepOpen({clip}), QStringList{clip});
    EXPECT_TRUE(first.keepOpen({other}).isEmpty());
    EXPECT_TRUE(second.keepOpen({clip}).isEmpty()) << "closed in the first, it is free";
    // The roles are swapped now. The second holds the clip, so the first is told of it while its
    // claim on the other clip stands.
    EXPECT_EQ(first.keepOpen({clip, other}), QStringList{clip});
    EXPECT_TRUE(QFileInfo(ProjectManager::openMarkOf(clip)).isFile());
}

// The marks lie beside the projects, one for each clip open, and go when it closes or the program quits.
TEST_F(ProjectManagerTest, OpeningAndClosingClipsLeavesAMarkForEachOpenClipOnly) {
    QStringList clips;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) clips << media(name);
    // Counts the marks of the whole project folder, so the numbers hold when no other test has
    // left one there.
    const auto marks = [] {
        return QDir(PathResolver::defaultProjectDir()).entryList({"*.lock"}, QDir::Files | QDir::Hidden).size();
    };
    EXPECT_EQ(QFileInfo(ProjectManager::openMarkOf(clips[0])).absolutePath(),
              QFileInfo(projectFile(clips[0])).absolutePath());
    {
        ProjectManager manager;
        // The list grows by one clip at a time. Marks already held stay, so n clips give n marks.
        for (int n = 1; n <= clips.size(); ++n) {
            EXPECT_TRUE(manager.keepOpen(clips.mid(0, n)).isEmpty());
            EXPECT_EQ(marks(), n);
        }
        // Going from three clips to the last one releases two marks in a single call.
        EXPECT_TRUE(manager.keepOpen({clips[2]}).isEmpty());
        EXPECT_EQ(marks(), 1);
        EXPECT_TRUE(manager.keepOpen({}).isEmpty());
        EXPECT_EQ(marks(), 0);
        // Opens a, b, c, a and b in turn. Each call has to remove the mark of the clip before, or
        // the count would rise above one.
        for (int cycle = 0; cycle < 5; ++cycle) {
            EXPECT_TRUE(manager.keepOpen({clips[cycle % 3]}).isEmpty());
            EXPECT_EQ(marks(), 1);
        }
        // The three clips are left open on purpose, so the marks have to go when the manager is
        // destroyed at the end of the block.
        EXPECT_TRUE(manager.keepOpen(clips).isEmpty());
    }
    EXPECT_EQ(marks(), 0) << "the program has quit";
}

// Earlier builds left every mark in the application data: the released ones go at the start, the
// one an instance of such a build still holds stays.
TEST_F(ProjectManagerTest, TheReleasedMarksOfEarlierBuildsGoAtTheStart) {
    const QString folder = PathResolver::appLocalDataDir() + "/open";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two marks without a holder, one that gets a holder below, and a file that is no mark at all.
    for (const char* name : {"a.mp4.0123456789abcdef.velprj.lock", "b.mp4.0123456789abcdef.velprj.lock",
                             "held.mp4.0123456789abcdef.velprj.lock", "notes.txt"})
        writeFile(folder + "/" + name, "");
    // The descriptor stays open across the cleanup, since closing it would release the lock and
    // make this mark look abandoned.
    const int held =
        ::open(QFile::encodeName(folder + "/held.mp4.0123456789abcdef.velprj.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(studio::util::FileLock::tryLock(held, true), studio::util::FileLock::Locked);
    ProjectManager::removeEarlierMarks();
    // The listing is sorted by name. The held mark stays because it is locked, the text file
    // because its name is not that of a mark.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"held.mp4.0123456789abcdef.velprj.lock", "notes.txt"}));
    ::close(held);
}

// A mark replaced under its holder (removed by hand, then made by another instance) is the
// other's: closing the clip here leaves it.
TEST_F(ProjectManagerTest, ClosingAClipLeavesAMarkThatIsNoLongerItsOwn) {
    const QString clip = media("clip.mp4");
    const QString mark = ProjectManager::openMarkOf(clip);
    ProjectManager first;
    ProjectManager second;
    ProjectManager third;
    EXPECT_TRUE(first.keepOpen({clip}).isEmpty());
    // Removing the file takes away its name, while the first manager still has the old file open
    // and locked. The second then makes a new file under the same name.
    ASSERT_TRUE(QFile::remove(mark));
    EXPECT_TRUE(second.keepOpen({clip}).isEmpty());
    // Closing by path alone would delete the second manager's mark here, so the first has to
    // notice that the file is another one.
    EXPECT_TRUE(first.keepOpen({}).isEmpty());
    EXPECT_TRUE(QFileInfo(mark).isFile());
    // The third manager is refused, which shows that the remaining mark still carries the second
    // one's lock.
    EXPECT_EQ(third.keepOpen({clip}), QStringList{clip});
}

// Uses two files of one name in different folders to show that the project's name is built from
// more than the media's name.
TEST_F(ProjectManagerTest, SameNamedClipsInTwoFoldersKeepTheirOwnProjects) {
    QDir().mkpath(folder_.filePath("cardA"));
    QDir().mkpath(folder_.filePath("cardB"));
    const QString first = media("cardA/VID_0001.mp4");
    const QString second = media("cardB/VID_0001.mp4");
    ASSERT_NE(projectFile(first), projectFile(second));
    EXPECT_EQ(QFileInfo(projectFile(first)).absolutePath(),
              QFileInfo(PathResolver::projectFilePath(first)).absolutePath());
    // The media's name comes first, so a person can still recognise the project, and the part that
    // tells the two apart follows the dot.
    EXPECT_TRUE(QFileInfo(projectFile(first)).fileName().startsWith("VID_0001.mp4."));
    EXPECT_EQ(ProjectManager::temporaryProjectOf(first), PathResolver::temporaryProjectPath(projectFile(first)));

    manager_.getProject(first)->timeline().setTrimStart(200);
    ASSERT_TRUE(manager_.saveProject(first));
    EXPECT_FALSE(QFileInfo::exists(PathResolver::projectFilePath(first))) << "the name alone is no key";

    // A new manager has to find the edit on disk, and the clip of the same name must show its
    // derived start of 0.
    ProjectManager restarted;
    EXPECT_EQ(restarted.getProject(first)->timeline().trimStart(), 200);
    EXPECT_EQ(restarted.getProject(second)->timeline().trimStart(), 0);

    // The same path with another size is another file.
    writeFile(first, readFile(first) + "more");
    // The clip is four bytes longer now, which changes the key, so the project with trim start 200
    // is not found for it.
    ProjectManager grown;
    EXPECT_EQ(grown.getProject(first)->timeline().trimStart(), 0);
}

// A project named after the media's name alone could belong to either clip. The source recorded
// inside decides, and the owner's next save goes to its own key.
TEST_F(ProjectManagerTest, AProjectFileNamedAfterTheFileAloneOpensOnlyForTheFileItRecords) {
    QDir().mkpath(folder_.filePath("cardA"));
    QDir().mkpath(folder_.filePath("cardB"));
    const QString owner = media("cardA/VID_0002.mp4");
    const QString other = media("cardB/VID_0002.mp4");
    const QString named = PathResolver::projectFilePath(owner);
    // Makes sure that both clips really compete for one file; otherwise the test would show
    // nothing.
    ASSERT_EQ(named, PathResolver::projectFilePath(other));
    const auto recordedFor = [&](const QString& source) {
        QByteArray bytes = fullProject();
        return bytes.replace("source=\"/footage/VID_0001.velv\"", "source=\"" + source.toUtf8() + "\"");
    };
    writeFile(named, recordedFor(owner));
    {
        ProjectManager manager;
        // The clip that does not own the project is asked first, so being first is not enough to
        // get it.
        EXPECT_EQ(manager.getProject(other)->timeline().trimStart(), 0);
        EXPECT_TRUE(manager.getProject(other)->timeline().recording().keyframes().isEmpty());
        EXPECT_EQ(manager.getProject(owner)->timeline().trimStart(), 1500);
        EXPECT_EQ(manager.getProject(owner)->timeline().recording().keyframes().size(), 2);
        // Saved again, it moves to its own key; the other file still gets nothing of it.
        manager.getProject(owner)->timeline().setTrimStart(1700);
        ASSERT_TRUE(manager.saveProject(owner));
        // Saving the other clip as well shows that neither save mixes up the two.
        ASSERT_TRUE(manager.saveProject(other));
    }
    ProjectManager restarted;
    // 1700 comes from the owner's own project, which goes before the 1500 in the one named after
    // the file alone.
    EXPECT_EQ(restarted.getProject(owner)->timeline().trimStart(), 1700);
    EXPECT_EQ(restarted.getProject(other)->timeline().trimStart(), 0);

    // Another spelling of the same path is the same file.
    QFile::remove(projectFile(owner));
    // With the owner's own project removed, the shared name is looked at again. Its source goes
    // through cardB and back to cardA, so comparing the texts alone would not match.
    writeFile(named, recordedFor(folder_.filePath("cardB/../cardA/VID_0002.mp4")));
    ProjectManager again;
    EXPECT_EQ(again.getProject(owner)->timeline().trimStart(), 1500);
}

// Writes down the calls it gets and gives answers unlike those of an accessor without a window:
// maybeSave is false and isPlaying true. A result therefore shows whether the window was asked.
class FakeWindow : public studio::MainWindowOperations {
public:
    void setProjectModified(const QString& path) override { calls << "title " + path; }
    void markWindowModified(bool modified) override { calls << QString("modified %1").arg(modified); }
    bool maybeSave() override {
        calls << "maybeSave";
        return false;
    }
    // Returns the time it was asked for, so the test can see that the argument arrived.
    studio::sp<studio::KeyFrame> cameraKeyFrame(int64_t timeMs) override {
        auto frame = std::make_shared<studio::KeyFrame>();
        frame->time = timeMs;
        frame->info.fov = 1.0f;
        return frame;
    }
    bool isPlaying() override { return true; }
    QStringList calls;
};

// Goes through the accessor's defaults first, then sets a window and checks that the calls reach
// it in order.
TEST(MainWindowAccessorTest, WithoutAWindowAndWithOne) {
    auto& accessor = studio::MainWindowAccessor::instance();
    EXPECT_EQ(&accessor, &studio::MainWindowAccessor::instance());
    EXPECT_EQ(accessor.window(), nullptr);
    accessor.setModified(true);
    // Without a window there is nothing to ask about, so the caller may go on.
    EXPECT_TRUE(accessor.maybeSave());
    EXPECT_EQ(accessor.cameraKeyFrame(10), nullptr);
    EXPECT_FALSE(accessor.isPlaying());

    FakeWindow window;
    accessor.setWindow(&window);
    // The cast holds because main creates a StudioApplication before the tests run. The path set
    // here is the one the window gets for its title.
    static_cast<studio::StudioApplication*>(qApp)->setCurrentFile("/footage/a.mp4");
    accessor.setModified(true);
    accessor.setModified(false);
    EXPECT_FALSE(accessor.maybeSave());
    // The title is set once, before the first mark. A bool is formatted as a number, so true reads
    // as 1 and false as 0.
    EXPECT_EQ(window.calls, QStringList({"title /footage/a.mp4", "modified 1", "modified 0", "maybeSave"}));
    const auto frame = accessor.cameraKeyFrame(1500);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->time, 1500);
    EXPECT_TRUE(accessor.isPlaying());
    // The accessor outlives this function and the window does not, so the pointer is taken back
    // before the window is destroyed.
    accessor.setWindow(nullptr);
}

}  // namespace
