// The program as a person starts it: a process under the X server with its own home and XDG
// folders, reached through the X server alone (found by title, keys through XTest, grabbed).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "RunProcess.h"
#include "XServerWindow.h"
#include "GeneratedFootage.h"

namespace {

::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("studio_program_tests");

const QString kTitle = "Velmora Studio for ARC X";

// One home for one or more runs of the program.
class ProgramHome {
public:
    ProgramHome() {
        for (const char* sub : {"data", "config", "cache", "runtime"}) QDir(home_.path()).mkpath(sub);
        QFile::setPermissions(home_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString dataFolder() const { return home_.filePath("data/Velmora/" + kTitle); }
    // The autosave copies of projects, below the documents folder.
    QStringList autosaveCopies() const {
        QStringList copies;
        QDirIterator it(home_.path(), {"*.velprj.temp"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) copies << it.next();
        return copies;
    }

    // Sets a key of the program's settings before it starts.
    void setSetting(const QString& key, const QVariant& value) {
        QDir().mkpath(dataFolder());
        QSettings settings(dataFolder() + "/startup.ini", QSettings::IniFormat);
        settings.setValue(key, value);
    }

    std::unique_ptr<QProcess> start(const QMap<QString, QString>& extraEnv = {}, const QStringList& args = {},
                                    const QString& program = STUDIO_PROGRAM) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment(extraEnv));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, args);
        EXPECT_TRUE(process->waitForStarted(20000));
        return process;
    }

    QProcessEnvironment environment(const QMap<QString, QString>& extraEnv = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env.insert("XDG_CACHE_HOME", home_.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("VELMORA_INSTALL_LOCATION");
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it) env.insert(it.key(), it.value());
        return env;
    }

    // The day's log (the only one in the log folder).
    QString log() const {
        QDirIterator it(dataFolder() + "/log", {"*.log"});
        if (!it.hasNext()) return {};
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(file.readAll());
    }

private:
    QTemporaryDir home_;
};

bool finishes(QProcess& process) {
    return vel_testing::PumpUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
}

// Runs of bright text in the menu bar strip, as a person reads the titles left to right.
int menuTitleCount(const QImage& grab, int barHeight, int untilX) {
    std::vector<bool> column(size_t(untilX), false);
    for (int x = 0; x < untilX; ++x)
        for (int y = 0; y < barHeight; ++y)
            if (qGray(grab.pixel(x, y)) > 150) column[size_t(x)] = true;
    int runs = 0;
    int gap = 100;
    for (bool lit : column) {
        if (lit) {
            if (gap >= 8) ++runs;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return runs;
}

bool hasColour(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) return true;
    return false;
}


// The horizontal centres of the bright title runs on the menu bar, left to right.
std::vector<int> menuTitleCentres(const QImage& grab, int barHeight, int untilX) {
    std::vector<int> centres;
    int start = -1, last = -100;
    for (int x = 0; x < untilX; ++x) {
        bool lit = false;
        for (int y = 0; y < barHeight && !lit; ++y) lit = qGray(grab.pixel(x, y)) > 150;
        if (!lit) continue;
        if (x - last >= 8) {
            if (start >= 0) centres.push_back((start + last) / 2);
            start = x;
        }
        last = x;
    }
    if (start >= 0) centres.push_back((start + last) / 2);
    return centres;
}

// The first frame may still be on its way: waits for the menu bar's own colour; the grab and the
// bar's height.
QImage firstFrame(vel_testing::XServerWindow& window, int* barHeight) {
    QImage grab;
    vel_testing::PumpUntil([&] {
        grab = window.grab();
        return !grab.isNull() && grab.width() >= 200 && hasColour(grab, QRect(0, 0, 200, 10), qRgb(12, 12, 12));
    });
    *barHeight = 0;
    while (*barHeight < grab.height() && (grab.pixel(2, *barHeight) & 0xffffff) == 0x0c0c0c) ++*barHeight;
    return grab;
}

TEST(Program, FirstStartShowsTheStyledWindowLogsItsStartAndQuitsOnCtrlQ) {
    ProgramHome home;
    auto program = home.start();
    vel_testing::XServerWindow window;
    ASSERT_TRUE(window.connected());
    ASSERT_TRUE(window.find(kTitle, program->processId())) << program->readAll().toStdString();
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return window.geometry().size() == QSize(1280, 800); }))
        << window.geometry().width() << "x" << window.geometry().height();

    // The first frame may still be on its way: wait for the menu bar's own colour.
    QImage grab;
    ASSERT_TRUE(vel_testing::PumpUntil([&] {
        grab = window.grab();
        return !grab.isNull() && hasColour(grab, QRect(0, 0, 200, 10), qRgb(12, 12, 12)) &&
               hasColour(grab, QRect(1280 - 200, 0, 200, 30), qRgb(0x1A, 0x1A, 0x1A));
    }));
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    grab.save(QString(STUDIO_TEST_OUTPUT) + "/first_start.png");

    // Six titles on the dark bar, the progress button (#1A1A1A) and the export button at its right.
    int barHeight = 0;
    while (barHeight < grab.height() && (grab.pixel(2, barHeight) & 0xffffff) == 0x0c0c0c) ++barHeight;
    ASSERT_GT(barHeight, 10);
    EXPECT_EQ(menuTitleCount(grab, barHeight, 700), 6);
    const QRect corner(1280 - 200, 0, 200, barHeight);
    EXPECT_TRUE(hasColour(grab, corner, qRgb(0x1A, 0x1A, 0x1A)));
    // The export button is disabled without a file: its grey picture, not the accent one.
    EXPECT_TRUE(hasColour(grab, corner, qRgb(70, 70, 70)));
    EXPECT_FALSE(hasColour(grab, corner, qRgb(255, 210, 0)));

    EXPECT_TRUE(window.sendKeys("ctrl+q"));
    ASSERT_TRUE(finishes(*program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAll().toStdString();

    const QString log = home.log();
    EXPECT_TRUE(log.contains(" I main.cpp")) << log.toStdString();
    EXPECT_TRUE(log.contains("lang: en"));
    EXPECT_TRUE(log.contains("Velmora Studio, Commit: "));
    EXPECT_TRUE(log.contains("Physical Memory: "));
    EXPECT_TRUE(log.contains("Wait for crash handler start: 1"));
    EXPECT_TRUE(log.contains("OpenGL context version "));
    EXPECT_TRUE(log.contains("Velmora Studio is shutting down..."));
    EXPECT_FALSE(log.contains("translation file can't be installed"));
    EXPECT_TRUE(QFile::exists(home.dataFolder() + "/startup.ini"));
}

// A clip whose every frame is the same picture: the camera does not move and nothing in the
// scene does.
QString stillClip(const QString& folder) {
    vel_testing::FootageConfig config;
    config.width = 640;
    config.height = 320;
    config.duration = 1.0;
    config.fps = 10;
    config.audio = false;
    config.scene.movingElement = false;
    vel_testing::MotionConfig still;
    still.duration = config.duration + 2 * vel_testing::FootageGenerator::kLeadIn;
    config.motion = still;
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(folder.toStdString(), &result, &error)) << error;
    return result.files.empty() ? QString() : QString::fromStdString(result.files[0]);
}

// The interface is drawn in dark greys; the footage in colour.
bool interfacePixel(QRgb p) {
    const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
    return high - low <= 6 && high <= 60;
}

// The player's picture in a grab, empty while none shows: the widest band of columns that hold
// a long unbroken run of footage pixels, from the first row mostly footage, twice as wide as
// high as the player keeps it.
QRect playerArea(const QImage& grab) {
    const int w = grab.width(), h = grab.height();
    std::vector<bool> footageColumn(size_t(w), false);
    for (int x = 0; x < w; ++x) {
        int run = 0, longest = 0;
        for (int y = 0; y < h; ++y) {
            run = interfacePixel(grab.pixel(x, y)) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        footageColumn[size_t(x)] = longest >= 100;
    }
    int bestStart = -1, bestWidth = 0;
    for (int x = 0; x < w;) {
        if (!footageColumn[size_t(x)]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < w && footageColumn[size_t(end)]) ++end;
        if (end - x > bestWidth) {
            bestStart = x;
            bestWidth = end - x;
        }
        x = end;
    }
    if (bestWidth < 200) return {};
    for (int y = 0; y + bestWidth / 2 <= h; ++y) {
        int footage = 0;
        for (int x = bestStart; x < bestStart + bestWidth; ++x) footage += interfacePixel(grab.pixel(x, y)) ? 0 : 1;
        if (footage * 10 >= bestWidth * 6) return QRect(bestStart, y, bestWidth, bestWidth / 2);
    }
    return {};
}

// The render core's own picture of the clip's first frame, drawn offscreen by the developer tool.
QImage offscreenRender(const QString& clip, const QStringList& view, const QSize& size, const QString& out) {
    std::vector<std::string> argv = {STUDIO_STITCH_FRAME};
    for (const QString& arg :
         QStringList{clip, "--out", out, "--size", QString("%1x%2").arg(size.width()).arg(size.height())} + view) {
        argv.push_back(arg.toStdString());
    }
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
    if (!tool.ok()) {
        ADD_FAILURE() << tool.describe();
        return {};
    }
    return QImage(out);
}

// The panorama seen turned by 90 degrees: its columns moved round by a quarter of its width.
QImage turnedPanorama(const QImage& panorama) {
    QImage turned(panorama.size(), QImage::Format_RGB32);
    const int quarter = panorama.width() / 4;
    for (int y = 0; y < panorama.height(); ++y)
        for (int x = 0; x < panorama.width(); ++x)
            turned.setPixel(x, y, panorama.pixel((x + quarter) % panorama.width(), y));
    return turned;
}

TEST(Program, StartedOnAStillClipShowsWhatTheRenderCoreDrawsAndQuitsCleanlyOnCtrlQ) {
    QTemporaryDir clipFolder;
    const QString clip = stillClip(clipFolder.path());
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char* name;
        QVariant projection;  // the projection the player last used; null: none stored
        QStringList view;     // the same view for the tool
        QStringList turned;   // that view turned by 90 degrees; empty: turn the panorama itself
    };
    const Case cases[] = {
        // The player's first projection is the flat panorama.
        {"panorama", QVariant(), {"--model", "flat"}, {}},
        // Perspective: the sphere seen from its centre, the camera's built-in "center" pose.
        {"perspective",
         3,
         {"--model", "sphere", "--mode", "center"},
         {"--model", "sphere", "--mode", "center", "--yaw", "90"}},
    };
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    const QString output = QString(STUDIO_TEST_OUTPUT) + "/still_clip_";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHome home;
        if (!c.projection.isNull()) home.setSetting("preference/last_preview_pano_mode", c.projection);
        auto program = home.start({}, {clip});
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.connected());
        // The title names the clip, without the asterisk of unsaved changes.
        ASSERT_TRUE(window.find(clip + " - " + kTitle, program->processId())) << program->readAll().toStdString();

        // The player's picture appears once a frame has shown; a view preset is then reached by an
        // animation, so the grabs go on until the picture is the expected one or time runs out.
        QImage grab;
        QRect area, before;
        vel_testing::PumpUntil([&] {
            before = area;
            grab = window.grab();
            area = grab.isNull() ? QRect() : playerArea(grab);
            return !area.isEmpty() && area == before;
        });
        ASSERT_FALSE(area.isEmpty()) << "no player picture";
        QImage expected, turned;
        const auto renderFor = [&](const QRect& at) {
            expected = offscreenRender(clip, c.view, at.size(), output + c.name + "_render.png");
            turned = c.turned.isEmpty() || expected.isNull()
                         ? turnedPanorama(expected)
                         : offscreenRender(clip, c.turned, at.size(), output + c.name + "_turned.png");
        };
        renderFor(area);
        QImage shown;
        std::vector<double> same;
        vel_testing::PumpUntil([&] {
            grab = window.grab();
            // The window's panels may still settle after the first picture, moving the player.
            const QRect now = playerArea(grab);
            if (!now.isEmpty() && now != area) {
                area = now;
                renderFor(area);
            }
            shown = grab.copy(area);
            same = vel_testing::RegionDifference::Compute(shown, expected);
            return !same.empty() && vel_testing::RegionDifference::Max(same) <= 3.0;
        });
        ASSERT_FALSE(expected.isNull());
        ASSERT_FALSE(turned.isNull());
        grab.save(output + c.name + "_window.png");
        shown.save(output + c.name + "_player.png");
        QImage grey(area.size(), QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));

        using vel_testing::RegionDifference;
        EXPECT_LE(RegionDifference::Max(same), 3.0) << RegionDifference::Describe(same).toStdString();
        const std::vector<double> other = RegionDifference::Compute(shown, turned);
        EXPECT_GE(RegionDifference::Min(other), 20.0) << RegionDifference::Describe(other).toStdString();
        const std::vector<double> flat = RegionDifference::Compute(shown, grey);
        EXPECT_GE(RegionDifference::Min(flat), 20.0) << RegionDifference::Describe(flat).toStdString();

        // A key that reaches the window before Qt has made it active is dropped: press again.
        for (int press = 0; press < 5 && program->state() != QProcess::NotRunning; ++press) {
            EXPECT_TRUE(window.sendKeys("ctrl+q"));
            vel_testing::PumpUntil([&] { return program->state() == QProcess::NotRunning; }, 5000);
        }
        ASSERT_TRUE(finishes(*program));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << program->readAll().toStdString();
        const QString log = home.log();
        EXPECT_FALSE(log.contains(QRegularExpression(" E [^ ]+\\.cpp:"))) << log.toStdString();
        EXPECT_TRUE(log.contains("Velmora Studio is shutting down..."));
    }
}

// The crash reports the handler wrote into the program's crash folder.
QStringList crashReports(const ProgramHome& home) {
    return QDir(home.dataFolder() + "/crashes").entryList({"*.txt"}, QDir::Files);
}

// Presses the keys until the window is gone: a key that reaches it before Qt made it active is dropped.
void pressUntilGone(vel_testing::XServerWindow& window, const char* keys) {
    for (int press = 0; press < 5 && window.exists(); ++press) {
        EXPECT_TRUE(window.sendKeys(keys));
        vel_testing::PumpUntil([&] { return !window.exists(); }, 5000);
    }
}

// With the bottom logo on and a picture of the user's own, the preview draws the logo; quitting
// with Ctrl+Q and the language switch's restart both end the program cleanly, and the restart
// brings the window back.
TEST(Program, WithTheBottomLogoOnCtrlQAndTheLanguageRestartEndCleanly) {
    QTemporaryDir clipFolder;
    const QString clip = stillClip(clipFolder.path());
    ASSERT_FALSE(clip.isEmpty());
    const QString logo = clipFolder.filePath("my_logo.png");
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 255));
        ASSERT_TRUE(picture.save(logo));
    }
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "language restart" : "Ctrl+Q");
        ProgramHome home;
        home.setSetting("logo/default_logo_enabled", true);
        home.setSetting("logo/default_logo_path", logo);
        auto program = home.start({}, {clip});
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.connected());
        ASSERT_TRUE(window.find(clip + " - " + kTitle, program->processId())) << program->readAll().toStdString();
        // The logo's magenta at the nadir, the bottom rows of the flat panorama.
        QImage grab;
        QRect area;
        ASSERT_TRUE(vel_testing::PumpUntil([&] {
            grab = window.grab();
            area = grab.isNull() ? QRect() : playerArea(grab);
            if (area.isEmpty()) return false;
            for (int y = area.bottom() - 8; y <= std::min(area.bottom(), grab.height() - 1); ++y) {
                int magenta = 0;
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb p = grab.pixel(x, y);
                    magenta += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200 ? 1 : 0;
                }
                if (magenta * 2 >= area.width()) return true;
            }
            return false;
        })) << "no logo at the nadir";
        if (restart) {
            int barHeight = 0;
            std::vector<int> titles;
            vel_testing::PumpUntil([&] {
                titles = menuTitleCentres(firstFrame(window, &barHeight), barHeight, 700);
                return titles.size() == 6u;
            });
            ASSERT_EQ(titles.size(), 6u);
            ASSERT_TRUE(window.click(QPoint(titles[3], barHeight / 2)));
            for (const char* key : {"Down", "Down", "Right", "Return"}) ASSERT_TRUE(window.sendKeys(key));
            vel_testing::XServerWindow question;
            ASSERT_TRUE(question.findBesides(kTitle, program->processId(), window));
            for (int press = 0; press < 5 && question.exists(); ++press) {
                ASSERT_TRUE(question.sendKeys("Return"));
                vel_testing::PumpUntil([&] { return !question.exists(); }, 3000);
            }
        } else {
            pressUntilGone(window, "ctrl+q");
        }
        ASSERT_TRUE(finishes(*program));
        const QString output = QString::fromLocal8Bit(program->readAll());
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("after gfx discarded")) << output.toStdString();
        EXPECT_TRUE(crashReports(home).isEmpty()) << crashReports(home).join(", ").toStdString();
        EXPECT_TRUE(home.log().contains("Velmora Studio is shutting down..."));
        if (!restart) continue;

        // The new instance, no child of ours, comes back in Chinese with the logo still on.
        vel_testing::XServerWindow restarted;
        ASSERT_TRUE(restarted.find(kTitle, 0));
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return home.log().contains("lang: zh\n"); }));
        int bar = 0;
        QImage chinese;
        EXPECT_TRUE(vel_testing::PumpUntil([&] {
            chinese = firstFrame(restarted, &bar);
            return menuTitleCentres(chinese, bar, 700).size() == 6u;
        }));
        QDir().mkpath(STUDIO_TEST_OUTPUT);
        chinese.save(QString(STUDIO_TEST_OUTPUT) + "/restarted_with_logo.png");
        pressUntilGone(restarted, "ctrl+q");
        EXPECT_FALSE(restarted.exists());
        EXPECT_TRUE(
            vel_testing::PumpUntil([&] { return home.log().count("Velmora Studio is shutting down...") == 2; }));
        EXPECT_TRUE(crashReports(home).isEmpty()) << crashReports(home).join(", ").toStdString();
        EXPECT_EQ(QSettings(home.dataFolder() + "/startup.ini", QSettings::IniFormat)
                      .value("logo/default_logo_enabled")
                      .toBool(),
                  true);
    }
}

TEST(Program, AStartRemovesTheTemporaryOfAnExportKilledWithItsProcessAndNoFileOfTheUsers) {
    ProgramHome home;
    QTemporaryDir output;
    ASSERT_TRUE(output.isValid());
    // A process gone as a kill -9 leaves it: its id names no running process any more.
    QProcess gone;
    gone.start("sleep", {"300"});
    ASSERT_TRUE(gone.waitForStarted(20000));
    const qint64 deadPid = gone.processId();
    gone.kill();
    ASSERT_TRUE(gone.waitForFinished(20000));

    // What the killed export left: its note in the program's data and its hidden temporary.
    const QString temporary = output.filePath(".clip.mp4.part");
    const QString notes = home.dataFolder() + "/exports";
    ASSERT_TRUE(QDir().mkpath(notes));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(notes + "/" + QString::number(deadPid) + "-0.export", temporary.toUtf8()));
    const QStringList kept{"clip.mp4", ".other.mp4.part", "notes.txt"};
    for (const QString& name : kept) ASSERT_TRUE(write(output.filePath(name), "bytes"));
    ASSERT_TRUE(write(temporary, "partial"));

    auto program = home.start();
    vel_testing::XServerWindow window;
    ASSERT_TRUE(window.connected());
    ASSERT_TRUE(window.find(kTitle, program->processId())) << program->readAll().toStdString();
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_TRUE(QDir(notes).entryList(QDir::Files).isEmpty());
    for (const QString& name : kept) EXPECT_TRUE(QFile::exists(output.filePath(name))) << name.toStdString();
    EXPECT_TRUE(window.sendKeys("ctrl+q"));
    ASSERT_TRUE(finishes(*program));
    EXPECT_TRUE(home.log().contains("Removed the temporary of an ended export: " + temporary));
}

// A shutdown, a container stop or Ctrl+C in the terminal: the unsaved edit is in the autosave copy,
// the program ends through its normal path, and the next start offers the edit back.
TEST(Program, ATerminationSignalKeepsTheUnsavedEditForTheNextStartToRestore) {
    QTemporaryDir clipFolder;
    const QString clip = stillClip(clipFolder.path());
    ASSERT_FALSE(clip.isEmpty());
    const QString modifiedTitle = clip + "* - " + kTitle;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ProgramHome home;
        auto program = home.start({}, {clip});
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.find(clip + " - " + kTitle, program->processId())) << program->readAll().toStdString();
        // A keyframe at the start, not saved: the title gets its asterisk. A second press may
        // leave its refusal open, which the signal has to get past.
        vel_testing::XServerWindow modified;
        for (int press = 0; press < 5 && !modified.find(modifiedTitle, program->processId(), 3000); ++press)
            ASSERT_TRUE(window.sendKeys("ctrl+k"));
        ASSERT_TRUE(modified.exists());
        ASSERT_TRUE(home.autosaveCopies().isEmpty());

        ASSERT_EQ(::kill(pid_t(program->processId()), signal), 0);
        ASSERT_TRUE(finishes(*program));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 128 + signal) << program->readAll().toStdString();
        EXPECT_EQ(home.autosaveCopies().size(), 1);
        EXPECT_TRUE(home.log().contains("Velmora Studio is shutting down..."));
        EXPECT_TRUE(crashReports(home).isEmpty());

        // A signal while the next start asks ends it as well, and keeps the copy for the one after.
        if (signal == SIGTERM) {
            auto asking = home.start({}, {clip});
            vel_testing::XServerWindow main;
            vel_testing::XServerWindow box;
            ASSERT_TRUE(main.find(kTitle, asking->processId())) << asking->readAll().toStdString();
            ASSERT_TRUE(box.findBesides(kTitle, asking->processId(), main)) << "no restore question";
            ASSERT_EQ(::kill(pid_t(asking->processId()), SIGTERM), 0);
            ASSERT_TRUE(finishes(*asking));
            EXPECT_EQ(asking->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(asking->exitCode(), 128 + SIGTERM) << asking->readAll().toStdString();
            EXPECT_EQ(home.autosaveCopies().size(), 1);
        }

        // The next start asks; OK brings the edit back, unsaved.
        auto again = home.start({}, {clip});
        vel_testing::XServerWindow first;
        vel_testing::XServerWindow second;
        ASSERT_TRUE(first.find(kTitle, again->processId())) << again->readAll().toStdString();
        ASSERT_TRUE(second.findBesides(kTitle, again->processId(), first)) << "no restore question";
        vel_testing::XServerWindow& question = first.geometry().width() < second.geometry().width() ? first : second;
        for (int press = 0; press < 5 && question.exists(); ++press) {
            ASSERT_TRUE(question.sendKeys("Return"));
            vel_testing::PumpUntil([&] { return !question.exists(); }, 3000);
        }
        vel_testing::XServerWindow restored;
        EXPECT_TRUE(restored.find(modifiedTitle, again->processId()));
        ASSERT_EQ(::kill(pid_t(again->processId()), SIGTERM), 0);
        ASSERT_TRUE(finishes(*again));
        EXPECT_EQ(again->exitCode(), 128 + SIGTERM);
        EXPECT_EQ(home.autosaveCopies().size(), 1) << "still unsaved";
    }
}

// Two instances share one home: the first's export runs (a stand-in that holds its note as an
// export thread does), and a second starts from a copy of the program at another path.
TEST(Program, AnInstanceStartedFromACopyElsewhereKeepsTheRunningExportOfAnotherWhole) {
    ProgramHome home;
    QTemporaryDir output;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(output.isValid() && elsewhere.isValid());
    const QString temporary = output.filePath(".clip.mp4.part");
    QProcess first;
    first.setProcessEnvironment(home.environment());
    first.start(STUDIO_EXPORT_HOLDER, {temporary});
    ASSERT_TRUE(first.waitForStarted(20000));
    ASSERT_TRUE(first.waitForReadyRead(20000));
    ASSERT_EQ(first.readLine(), "ready\n");
    const QString notes = home.dataFolder() + "/exports";
    ASSERT_EQ(QDir(notes).entryList(QDir::Files).size(), 1);

    const QString copy = elsewhere.filePath("VelmoraStudio");
    ASSERT_TRUE(QFile::copy(STUDIO_PROGRAM, copy));
    auto second = home.start({}, {}, copy);
    vel_testing::XServerWindow window;
    ASSERT_TRUE(window.connected());
    ASSERT_TRUE(window.find(kTitle, second->processId())) << second->readAll().toStdString();
    EXPECT_TRUE(QFile::exists(temporary)) << "the running export's file is kept";
    EXPECT_EQ(QDir(notes).entryList(QDir::Files).size(), 1) << "and its note";
    EXPECT_TRUE(window.sendKeys("ctrl+q"));
    ASSERT_TRUE(finishes(*second));
    EXPECT_FALSE(home.log().contains("Removed the temporary of an ended export"));

    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    QFile written(temporary);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "the first half, the second half") << "written whole";
}

TEST(Program, RunCommandWithoutADisplaySaysSoInOneLineAndEndsWithOne) {
    vel_testing::ProcessOptions options;
    options.environment = {"DISPLAY"};
    options.deadline = std::chrono::seconds(20);
    const vel_testing::ProcessResult run = vel_testing::RunProcess({STUDIO_RUN_SCRIPT}, options);
    ASSERT_FALSE(run.timedOut) << run.describe();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    const QString errors = QString::fromLocal8Bit(run.err.c_str());
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("display")) << errors.toStdString();
    EXPECT_TRUE(run.out.empty()) << "nothing set up or built";
}

TEST(Program, WindowComesBackWhereItWasMovedAndResized) {
    ProgramHome home;
    const QRect moved(120, 90, 1400, 900);
    {
        auto program = home.start();
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.find(kTitle, program->processId()));
        window.moveResize(moved);
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return window.geometry() == moved; }));
        EXPECT_TRUE(window.sendKeys("ctrl+q"));
        ASSERT_TRUE(finishes(*program));
        EXPECT_EQ(program->exitCode(), 0) << program->readAll().toStdString();
    }
    auto program = home.start();
    vel_testing::XServerWindow window;
    ASSERT_TRUE(window.find(kTitle, program->processId()));
    EXPECT_TRUE(vel_testing::PumpUntil([&] { return window.geometry() == moved; }))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.geometry().width() << "x"
        << window.geometry().height();
    EXPECT_TRUE(window.sendKeys("ctrl+q"));
    ASSERT_TRUE(finishes(*program));
}

TEST(Program, WithoutOpenGL33ItSaysSoAndEndsWithOneShowingNoWindow) {
    ProgramHome home;
    auto program = home.start({{"MESA_GL_VERSION_OVERRIDE", "3.2"}});
    vel_testing::XServerWindow box;
    ASSERT_TRUE(box.find(kTitle, program->processId())) << program->readAll().toStdString();
    EXPECT_LT(box.geometry().width(), 1280);  // the message box, not the main window
    EXPECT_TRUE(box.sendKeys("Return"));
    ASSERT_TRUE(finishes(*program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1) << program->readAll().toStdString();
    const QString log = home.log();
    EXPECT_TRUE(log.contains(QRegularExpression(" W gl_test_widget.cpp:\\d+:  OpenGL has Shaders: [01]\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(" W gl_test_widget.cpp:\\d+:  OpenGL has Framebuffers: [01]\n")));
    EXPECT_FALSE(log.contains("Velmora Studio is shutting down..."));
}

TEST(Program, TranslationWarningsNameTheMissingFiles) {
    struct Case {
        const char* lang;  // nullptr: the setting is not written
        bool emptyInstallFolder;
        QString appFile;
        QString qtFile;
        bool warns;
    };
    QTemporaryDir emptyInstall;
    const QString missing = emptyInstall.path() + "/translations/";
    const Case cases[] = {
        {nullptr, true, missing + "en_studio.qm", missing + "qt_en.qm", true},
        {"EN", false, "", "", true},
        {"", false, "", "", true},
        {"zh", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(default)");
        ProgramHome home;
        if (c.lang) home.setSetting("preference/lang", QString(c.lang));
        QMap<QString, QString> env;
        if (c.emptyInstallFolder) env.insert("VELMORA_INSTALL_LOCATION", emptyInstall.path());
        auto program = home.start(env);
        vel_testing::XServerWindow window;
        ASSERT_TRUE(window.find(kTitle, program->processId()));
        EXPECT_TRUE(window.sendKeys("ctrl+q"));
        ASSERT_TRUE(finishes(*program));
        EXPECT_EQ(program->exitCode(), 0) << program->readAll().toStdString();
        const QString log = home.log();
        EXPECT_TRUE(log.contains("lang: " + QString(c.lang ? c.lang : "en") + "\n"));
        const QString appWarning = "Application translation file can't be installed: " + c.appFile + "\n";
        const QString qtWarning = "Qt translation file can't be installed: " + c.qtFile + "\n";
        EXPECT_EQ(log.contains(appWarning), c.warns) << log.toStdString();
        EXPECT_EQ(log.contains(qtWarning), c.warns);
    }
}

TEST(Program, SwitchingToChineseRestartsOnceInChineseAndTheNewInstanceQuitsOnCtrlQ) {
    ProgramHome home;
    auto program = home.start();
    vel_testing::XServerWindow window;
    ASSERT_TRUE(window.find(kTitle, program->processId())) << program->readAll().toStdString();
    int barHeight = 0;
    const QImage english = firstFrame(window, &barHeight);
    const std::vector<int> titles = menuTitleCentres(english, barHeight, 700);
    ASSERT_EQ(titles.size(), 6u);  // File, Edit, Play, Settings, Window, Help

    // Settings > Languages > the first entry, Chinese; the restart question's default is Yes.
    ASSERT_TRUE(window.click(QPoint(titles[3], barHeight / 2)));
    for (const char* key : {"Down", "Down", "Right", "Return"}) ASSERT_TRUE(window.sendKeys(key));
    vel_testing::XServerWindow question;
    ASSERT_TRUE(question.findBesides(kTitle, program->processId(), window));
    EXPECT_LT(question.geometry().width(), 1280);
    // A key that reaches the box before Qt has made it the active window is dropped: press again
    // while it is still up, as a person would.
    for (int press = 0; press < 5 && question.exists(); ++press) {
        ASSERT_TRUE(question.sendKeys("Return"));
        vel_testing::PumpUntil([&] { return !question.exists(); }, 3000);
    }
    ASSERT_TRUE(finishes(*program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAll().toStdString();

    // The new instance is no child of ours: it is found through the X server and its log.
    vel_testing::XServerWindow restarted;
    ASSERT_TRUE(restarted.find(kTitle, 0));
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return home.log().contains("lang: zh\n"); }));
    int chineseBar = 0;
    const QImage chinese = firstFrame(restarted, &chineseBar);
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    chinese.save(QString(STUDIO_TEST_OUTPUT) + "/restarted_in_chinese.png");
    EXPECT_EQ(menuTitleCentres(chinese, chineseBar, 700).size(), 6u);
    EXPECT_NE(chinese.copy(0, 0, 700, chineseBar), english.copy(0, 0, 700, barHeight));
    vel_testing::XServerWindow second;
    EXPECT_FALSE(second.findBesides(kTitle, 0, restarted, 0));
    EXPECT_EQ(home.log().count("lang: zh\n"), 1);

    for (int press = 0; press < 5 && restarted.exists(); ++press) {
        EXPECT_TRUE(restarted.sendKeys("ctrl+q"));
        vel_testing::PumpUntil([&] { return !restarted.exists(); }, 5000);
    }
    EXPECT_FALSE(restarted.exists());
    EXPECT_EQ(home.log().count("Velmora Studio is shutting down..."), 2);
}

}  // namespace
