/*
 * Tests the settings store that keeps its values in startup.ini inside a given folder. Each test
 * works in folders of its own, sets values through a WorkspaceSettings and reads them back through
 * the same object, a second one or a plain QSettings on the same file. Together they pin down what
 * a missing, malformed or outdated entry reads as, which fallbacks are stored, and how the store
 * moves to another folder. The later tests cover failed writes, the delayed writing of rapid
 * changes and getters used from several threads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <set>
#include <sys/stat.h>
#include <atomic>
#include <functional>
#include <thread>

#include "ShellTestSupport.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"

namespace {

using studio::WorkspaceSettings;

// Each use passes a different name, so no test finds the startup.ini of another. The prefix keeps
// these folders apart from other scratch folders.
QString freshFolder(const std::string& name) {
    return QString::fromStdString(vel_testing::scratch("settings_" + name));
}

// main() creates this folder in the temporary home. It is also what lastVisitDir() falls back to.
QString desktop() { return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).first(); }

QString stockLogo(const char* file) { return studio::util::PathResolver::programDir() + "/resources/" + file; }

TEST(WorkspaceSettingsTest, AFreshAccountReadsEveryDefaultAndWritesNoFile) {
    const QString folder = freshFolder("defaults");
    WorkspaceSettings s(folder);
    // The getters run while the table is being built, so by the first comparison all of them have
    // been called.
    struct Row {
        const char* key;
        QVariant value;
        QVariant expected;
    };
    const Row rows[] = {
        {"preference/last_visit_dir", s.lastVisitDir(), desktop()},
        {"preference/lang", s.language(), QString("en")},
        {"preference/noupgrade", s.noUpgrade(), false},
        {"menu/loop_playback", s.loopPlayback(), true},
        {"preference/last_preview_pano_mode", s.lastPreviewPanoMode(), 4},
        {"codec/hardware_decoding_preview", s.hardwareDecodingPreview(), false},
        {"codec/hardware_decoding_export", s.hardwareDecodingExport(), false},
        {"codec/hardware_encoding_export", s.hardwareEncodingExport(), false},
        {"stitching/opticalflow_enabled", s.opticalflowEnabled(), false},
        {"logo/default_logo_enabled", s.defaultLogoEnabled(), false},
        {"logo/default_logo_size", s.defaultLogoSize(), 0.3f},
        {"logo/batch_video_logo_size", s.batchVideoLogoSize(), 0.3f},
        {"logo/batch_image_logo_size", s.batchImageLogoSize(), 0.3f},
        {"logo/batch_video_logo_enabled", s.batchVideoLogoEnabled(), false},
        {"logo/batch_image_logo_enabled", s.batchImageLogoEnabled(), false},
        {"preference/max_exporter_thread", s.maxExporterThread(), 1},
        {"preference/opengl", s.openGL(), 1},
        {"stitching/batch_video_stab_enabled", s.batchVideoStabEnabled(), true},
        {"stitching/batch_video_opticalflow_enabled", s.batchVideoOpticalflowEnabled(), false},
        {"stitching/batch_image_stab_enabled", s.batchImageStabEnabled(), true},
        {"stitching/batch_video_lock_direction_enabled", s.batchVideoLockDirectionEnabled(), false},
        {"stitching/batch_image_lock_direction_enabled", s.batchImageLockDirectionEnabled(), false},
        {"stitching/batch_image_opticalflow_enabled", s.batchImageOpticalflowEnabled(), false},
        {"preference/check_updates_on_startup", s.checkUpdatesOnStartup(), true},
        {"codec/cuda_accel", s.cudaAccel(), true},
        {"ui/geometry", s.geometry(), QByteArray()},
        {"ui/default_geometry", s.defaultGeometry(), QByteArray()},
        {"ui/window_state", s.windowState(), QByteArray()},
        {"ui/default_window_state", s.defaultWindowState(), QByteArray()},
        {"preference/recent_files", s.recentFiles(), QStringList()},
        {"app", s.appPath(), folder},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value, row.expected) << row.key;
    // Compares plain floats instead of variants, so the default must be exactly 0.3f.
    EXPECT_EQ(s.defaultLogoSize(), 0.3f);
    // Reading defaults must not create the file; only the setter below may.
    EXPECT_FALSE(QFileInfo::exists(folder + "/startup.ini"));

    s.setNoUpgrade(true);
    // QSettings objects of one process share the unsaved changes of a file, so syncing this
    // temporary one writes them out without waiting.
    QSettings(folder + "/startup.ini", QSettings::IniFormat).sync();
    EXPECT_TRUE(QFileInfo::exists(folder + "/startup.ini"));
}

TEST(WorkspaceSettingsTest, ValuesRoundTripThroughTheFileByType) {
    const QString folder = freshFolder("roundtrip");
    {
        WorkspaceSettings s(folder);
        s.setDefaultLogoSize(0.25f);
        s.setBatchVideoLogoSize(0.5f);
        s.setMaxExporterThread(3);
        s.setLoopPlayback(false);
        s.setLanguage("zh");
        // The length is given because the second byte is zero and would otherwise end the array
        // after one byte: three bytes, a space and eight letters make 12.
        s.setGeometry(QByteArray("\x01\x00\xff geometry", 12));
        s.setWindowState(QByteArray());
        s.setRecentFiles({});
    }
    QSettings raw(folder + "/startup.ini", QSettings::IniFormat);
    // INI entries are text, and a float stored as plain text would come back as a string. The type
    // has to survive as well as the value.
    EXPECT_EQ(raw.value("logo/default_logo_size").userType(), int(QMetaType::Float));
    EXPECT_EQ(raw.value("preference/recent_files/size").toInt(), 0);
    // A missing key would also convert to 0 above, so only this check shows that an empty list is
    // really stored.
    EXPECT_TRUE(raw.contains("preference/recent_files/size"));

    WorkspaceSettings s(folder);
    EXPECT_EQ(s.defaultLogoSize(), 0.25f);
    EXPECT_EQ(s.batchVideoLogoSize(), 0.5f);
    EXPECT_EQ(s.maxExporterThread(), 3);
    EXPECT_FALSE(s.loopPlayback());
    EXPECT_EQ(s.language(), "zh");
    EXPECT_EQ(s.geometry(), QByteArray("\x01\x00\xff geometry", 12));
    EXPECT_EQ(s.windowState(), QByteArray());
    EXPECT_EQ(s.recentFiles(), QStringList());

    s.setRecentFiles({"/a/VID_1.velv", "/b/IMG_2.jpg"});
    // The second object is opened while the first is still alive and must already see the new
    // list.
    EXPECT_EQ(WorkspaceSettings(folder).recentFiles(), QStringList({"/a/VID_1.velv", "/b/IMG_2.jpg"}));
}

TEST(WorkspaceSettingsTest, PresentKeysConvertWhateverTheyHold) {
    const QString folder = freshFolder("convert");
    QFile file(folder + "/startup.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written and closed before the settings object is made, so the object starts from
    // this text.
    file.write("[preference]\nmax_exporter_thread=banana\ncheck_updates_on_startup=false\n");
    file.close();
    WorkspaceSettings s(folder);
    // The default of 1 is for a missing key only. A key that is present is converted, and "banana"
    // converts to 0.
    EXPECT_EQ(s.maxExporterThread(), 0);
    EXPECT_FALSE(s.checkUpdatesOnStartup());
}

TEST(WorkspaceSettingsTest, AMissingLogoFallsBackToTheStockLogoOfTheLanguageAndIsKept) {
    struct Case {
        QString lang;
        const char* logo;
    };
    // The language is compared with its case: "ZH" is not "zh" and gets the English logo.
    const Case cases[] = {{"zh", "zh_logo.png"}, {"ZH", "en_logo.png"}, {"en", "en_logo.png"}};
    int n = 0;
    for (const Case& c : cases) {
        const QString folder = freshFolder("logo" + std::to_string(n++));
        WorkspaceSettings s(folder);
        s.setLanguage(c.lang);
        // No file is ever made at this path, so the getter sees a logo that does not exist.
        s.setDefaultLogoPath(folder + "/deleted.png");
        EXPECT_EQ(s.defaultLogoPath(), stockLogo(c.logo)) << c.lang.toStdString();
        EXPECT_EQ(s.batchVideoLogoPath(), stockLogo(c.logo));
        EXPECT_EQ(s.batchImageLogoPath(), stockLogo(c.logo));
        // Reading the path above also stored the fallback, so the file now names the stock logo
        // and no longer the missing one.
        EXPECT_EQ(QSettings(folder + "/startup.ini", QSettings::IniFormat).value("logo/default_logo_path").toString(),
                  stockLogo(c.logo));
    }

    const QString folder = freshFolder("logo_present");
    QFile logo(folder + "/mine.png");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    // The file stays empty: its existence is enough for the path to be kept, the contents are not
    // looked at.
    logo.close();
    WorkspaceSettings s(folder);
    s.setDefaultLogoPath(folder + "/mine.png");
    EXPECT_EQ(s.defaultLogoPath(), folder + "/mine.png");
}

TEST(WorkspaceSettingsTest, ADeletedLastVisitFolderReadsAsTheDesktopAndStaysStored) {
    const QString folder = freshFolder("lastvisit");
    const QString visited = folder + "/visited";
    QDir().mkpath(visited);
    WorkspaceSettings s(folder);
    s.setLastVisitDir(visited);
    EXPECT_EQ(s.lastVisitDir(), visited);
    QDir(visited).removeRecursively();
    // Unlike a missing logo, a missing folder is replaced only in the answer. The stored path
    // stays, so it is not lost if the folder comes back.
    EXPECT_EQ(s.lastVisitDir(), desktop());
    EXPECT_EQ(QSettings(folder + "/startup.ini", QSettings::IniFormat).value("preference/last_visit_dir").toString(),
              visited);
}

TEST(WorkspaceSettingsTest, TheAppKeyRedirectsOnlyToAFolderWithItsOwnFile) {
    const QString base = freshFolder("app_base");
    const QString other = freshFolder("app_other");
    {
        // Setting a value gives this folder a startup.ini of its own, which is what makes it a
        // valid target for the redirect.
        WorkspaceSettings s(other);
        s.setLanguage("zh");
    }
    {
        WorkspaceSettings s(base);
        s.setAppPath(other);
        EXPECT_EQ(s.appPath(), other);
    }
    // Only open() follows the app key. The constructor stays with the folder it is given, which is
    // why the checks below can still read `base` directly.
    auto redirected = WorkspaceSettings::open(base);
    EXPECT_EQ(redirected->language(), "zh");
    EXPECT_EQ(redirected->appPath(), other);
    redirected->setMaxExporterThread(5);
    // Destroys the object first, so that its change is stored before others read the two folders.
    // The 5 must land in `other`, while `base` still gives the default of 1.
    redirected.reset();
    EXPECT_EQ(WorkspaceSettings(other).maxExporterThread(), 5);
    EXPECT_EQ(WorkspaceSettings(base).maxExporterThread(), 1);

    const QString plain = freshFolder("app_plain");
    {
        WorkspaceSettings s(plain);
        // Nothing exists at the path stored here, so open() stays with `plain` and the language
        // set next is stored there.
        s.setAppPath(freshFolder("app_empty") + "/startup.ini");
    }
    auto kept = WorkspaceSettings::open(plain);
    kept->setLanguage("de");
    kept.reset();
    EXPECT_EQ(WorkspaceSettings(plain).language(), "de");
}

TEST(WorkspaceSettingsTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAndAWritableOneNever) {
    struct Row {
        const char* name;
        // Puts an obstacle at the settings path. An ASSERT inside it ends only the lambda, not the
        // test around it.
        std::function<void(const QString& file)> block;
    };
    const Row rows[] = {
        {"a folder in its place", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); }},
        // Not writable whoever runs the test, root included, as an immutable file is not.
        {"a link to a file no one may write",
         [](const QString& file) { ASSERT_TRUE(QFile::link("/proc/version", file)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The pointer difference is the row's index, which gives each row its own folder.
        const QString folder = freshFolder("unwritable_" + std::to_string(&row - rows));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The obstacle has to be in place before the settings object is made.
        row.block(folder + "/startup.ini");
        WorkspaceSettings s(folder);
        EXPECT_EQ(s.fileName(), folder + "/startup.ini");
        s.setMaxExporterThread(3);
        EXPECT_FALSE(s.sync());
        // Asking takes the failure: it is true once, and a second failing write does not raise it
        // again. sync() itself keeps returning false each time.
        EXPECT_TRUE(s.takeFirstWriteFailure());
        s.setMaxExporterThread(4);
        EXPECT_FALSE(s.sync()) << "still failing";
        EXPECT_FALSE(s.takeFirstWriteFailure()) << "warned once";
    }

    // A writable file, also one whose old text is damaged, is written without a word.
    for (const QByteArray& old : {QByteArray(), QByteArray("[pre\xff\x00ference\nmax_exporter_thread=\"1\n\x01", 30)}) {
        // The two old texts differ in length, so the size is enough to tell the folders apart.
        const QString folder = freshFolder("writable_" + std::to_string(old.size()));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!old.isEmpty()) {
            QFile file(folder + "/startup.ini");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        WorkspaceSettings s(folder);
        s.setMaxExporterThread(3);
        EXPECT_TRUE(s.sync());
        EXPECT_FALSE(s.takeFirstWriteFailure());
        EXPECT_EQ(QSettings(folder + "/startup.ini", QSettings::IniFormat).value("preference/max_exporter_thread"), 3);
    }
}

// Runs the event loop until the condition holds; false at the deadline.
bool pumpUntil(const std::function<bool()>& done, int deadlineMs = 10000) {
    // The condition is tried before the deadline, so one that already holds succeeds even with no
    // time left. Events are handled in short slices so that both are looked at again regularly.
    QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// A slider's drag: a change on every pass of the event loop is written out together with the ones
// that follow it, soon, and a file that cannot take them is reported then.
TEST(WorkspaceSettingsTest, ChangesOfADragAreWrittenTogetherSoonAfter) {
    const QString folder = freshFolder("drag");
    ASSERT_TRUE(QDir().mkpath(folder));
    WorkspaceSettings s(folder);
    const QString file = folder + "/startup.ini";
    int failures = 0;
    s.setWriteFailureListener([&] { ++failures; });
    // Each write replaces the file, which gets a new inode.
    std::set<ino_t> written;
    // Before the first write there is no file, stat() fails and nothing is noted. If a file system
    // hands out an old inode number again, the set only counts too few writes, so the upper bound
    // below still holds.
    const auto note = [&] {
        struct stat st {};
        if (::stat(file.toLocal8Bit().constData(), &st) == 0) written.insert(st.st_ino);
    };
    QElapsedTimer drag;
    drag.start();
    constexpr int kPasses = 40;
    for (int i = 0; i < kPasses; ++i) {
        // Every pass sets a different value, from 0.1 to 0.49, so each one is a real change.
        s.setDefaultLogoSize(0.1f + i * 0.01f);
        QCoreApplication::processEvents();
        note();
    }
    // Taken before the wait below, so only the drag itself counts. A drag of 450 ms allows 450 /
    // 200 + 1 = 3 files.
    const qint64 took = drag.elapsed();
    // One write per 200 ms of the drag at most, and one after it.
    EXPECT_LE(int(written.size()), int(took / 200) + 1) << kPasses << " changes in " << took << " ms";
    // Computes the last value with the same float expression as the loop, so exact comparison
    // works.
    ASSERT_TRUE(pumpUntil([&] {
        return QSettings(file, QSettings::IniFormat).value("logo/default_logo_size").toFloat() ==
               0.1f + (kPasses - 1) * 0.01f;
    })) << "the last change is written";
    EXPECT_EQ(failures, 0);

    // A folder in the file's place: the next change's write fails, and that is heard soon.
    QFile::remove(file);
    // The file had to be removed first, since a folder cannot be made where a file stands.
    ASSERT_TRUE(QDir().mkpath(file));
    s.setDefaultLogoSize(0.5f);
    EXPECT_TRUE(pumpUntil([&] { return failures == 1; }));
    QDir(file).removeRecursively();
}

// The object is shared by the whole process, so this test only reads from it; a change would still
// be there for tests that run later.
TEST(WorkspaceSettingsTest, TheSingletonLivesInTheApplicationDataFolder) {
    WorkspaceSettings* s = WorkspaceSettings::instance();
    EXPECT_EQ(s, WorkspaceSettings::instance());
    EXPECT_EQ(s->appPath(), studio::util::PathResolver::appLocalDataDir());
}

TEST(WorkspaceSettingsTest, GettersOnTwoThreadsWhileTheGuiThreadWrites) {
    WorkspaceSettings s(freshFolder("threads"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The values read are not checked, as they depend on timing; what counts is that the calls can
    // overlap with the setters. defaultLogoPath() may write too, since it stores the stock path
    // when the logo is missing.
    auto reader = [&] {
        while (!stop) {
            s.maxExporterThread();
            s.defaultLogoSize();
            s.recentFiles();
            s.defaultLogoPath();
            ++reads;
        }
    };
    // Both threads use the locals by reference, so they must be joined before the test returns.
    std::thread a(reader);
    std::thread b(reader);
    for (int i = 0; i < 300; ++i) {
        s.setMaxExporterThread(i % 4 + 1);
        s.setDefaultLogoSize(0.1f * (i % 5));
        s.setRecentFiles({QString("/f/%1.velv").arg(i)});
    }
    while (reads < 20) std::this_thread::yield();
    // Set only after twenty rounds of reading, because the 300 writes may be over before either
    // thread has started.
    stop = true;
    a.join();
    b.join();
    // Only this thread sets these two values, so the last round decides: 299 % 4 + 1 = 4 and
    // "/f/299.velv".
    EXPECT_EQ(s.maxExporterThread(), 299 % 4 + 1);
    EXPECT_EQ(s.recentFiles(), QStringList({"/f/299.velv"}));
}

}  // namespace
