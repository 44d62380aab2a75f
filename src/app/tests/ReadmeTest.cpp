// The README against the program it describes: its keys are the shortcuts of the main window's
// actions, the files it names in the build folder are built, its cameras are in the camera table,
// and the folders and files it gives under the home are where the program, started as a person
// starts it, puts its settings, logs, crash reports and projects.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "CameraModel/VelmoCamera.h"
#include "GeneratedFootage.h"
#include "QtTestEnvironment.h"
#include "app/VelmoraStudio.h"

namespace {

// The parts of the README a machine can check.
class Readme {
public:
    explicit Readme(const QString& path) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) text_ = QString::fromUtf8(file.readAll());
    }

    bool empty() const { return text_.isEmpty(); }

    // Every key written as <kbd>…</kbd>, in order.
    QStringList keys() const { return captures(QStringLiteral("<kbd>([^<]+)</kbd>"), text_); }

    // The rows of the key table: the row's keys and its text without them.
    QList<QPair<QStringList, QString>> keyRows() const {
        QList<QPair<QStringList, QString>> rows;
        for (const QString& line : section(QStringLiteral("Keys")).split('\n')) {
            if (!line.startsWith('|')) continue;
            const QStringList rowKeys = captures(QStringLiteral("<kbd>([^<]+)</kbd>"), line);
            if (rowKeys.isEmpty()) continue;
            QString rest = line;
            rest.remove(QRegularExpression(QStringLiteral("<kbd>[^<]+</kbd>")));
            rows.append({rowKeys, rest});
        }
        return rows;
    }

    // Paths in the build folder, as the README writes them ("build/…"), wherever they stand.
    QStringList buildPaths() const {
        QStringList paths = captures(QStringLiteral("(?<![\\w/.-])build/([\\w.+/-]*[\\w+])"), text_);
        paths.removeDuplicates();
        return paths;
    }

    // The paths under the home ("~/…" in backquotes) of the table of where the program keeps
    // things.
    QStringList homePaths() const {
        QStringList paths;
        for (const QString& line : section(QStringLiteral("Where it keeps things")).split('\n')) {
            if (line.startsWith('|')) paths << captures(QStringLiteral("`~/([^`]+)`"), line);
        }
        paths.removeDuplicates();
        return paths;
    }

    // How the first session says a file of the footage list is shown: "click" or "double-click".
    QString showsAFootageRowBy() const {
        return captures(QStringLiteral("([\\w-]+) one to show it"), section(QStringLiteral("A first session"))).value(0);
    }

    // What the first session says happens to a file opened with Ctrl+O.
    QString whatOpeningAFileDoes() const {
        return captures(QStringLiteral("opened with <kbd>Ctrl\\+O</kbd> ([^.;]+)"),
                        section(QStringLiteral("A first session")))
            .value(0)
            .simplified();
    }

    // Camera names in backquotes.
    QStringList cameras() const {
        QStringList names = captures(QStringLiteral("`(Velmora [^`/]+)`"), text_);
        names.removeDuplicates();
        return names;
    }

private:
    static QStringList captures(const QString& pattern, const QString& text) {
        QStringList out;
        auto it = QRegularExpression(pattern).globalMatch(text);
        while (it.hasNext()) out << it.next().captured(1);
        return out;
    }

    // A "## " section's text up to the next one.
    QString section(const QString& title) const {
        const int start = text_.indexOf(QStringLiteral("\n## ") + title);
        if (start < 0) return {};
        const int end = text_.indexOf(QStringLiteral("\n## "), start + 1);
        return text_.mid(start, end < 0 ? -1 : end - start);
    }

    QString text_;
};

const Readme& readme() {
    static const Readme r(QStringLiteral(STUDIO_SOURCE_DIR "/README.md"));
    return r;
}

// What a menu shows of an action's text: "Open(&O)..." is "Open".
QString plainText(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove('&');
    text.remove(QStringLiteral("..."));
    return text.trimmed();
}

// The window's actions by shortcut.
QMultiHash<QString, QString> shortcutsOf(QWidget& window) {
    QMultiHash<QString, QString> byKey;
    for (QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts())
            byKey.insert(key.toString(QKeySequence::PortableText), plainText(action->text()));
    }
    return byKey;
}

TEST(Readme, ListsOnlyKeysThatAreShortcutsOfTheWindowsActions) {
    ASSERT_FALSE(readme().empty());
    studio::VelmoraStudio window;
    const QMultiHash<QString, QString> actions = shortcutsOf(window);
    ASSERT_FALSE(actions.isEmpty());

    const QStringList keys = readme().keys();
    EXPECT_GE(keys.size(), 10) << "the README's keys are written as <kbd>…</kbd>";
    for (const QString& key : keys) {
        const QString portable = QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
        EXPECT_FALSE(portable.isEmpty()) << key.toStdString() << " is not a key";
        EXPECT_TRUE(actions.contains(portable)) << key.toStdString() << " is no shortcut of a window action";
    }

    // A row of the key table names the command its keys run, as the menu shows it.
    const auto rows = readme().keyRows();
    EXPECT_GE(rows.size(), 10);
    for (const auto& row : rows) {
        for (const QString& key : row.first) {
            const QString portable = QKeySequence(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
            bool named = false;
            for (const QString& text : actions.values(portable))
                named = named || row.second.contains(text, Qt::CaseInsensitive);
            EXPECT_TRUE(named) << key.toStdString() << ": the row \"" << row.second.toStdString() << "\" names none of "
                               << actions.values(portable).join(", ").toStdString();
        }
    }
}

// The footage list previews a file on a double-click, a click only selects it (both are tested
// with the list): the first session says so.
TEST(Readme, ShowsAListedFileTheWayTheFootageListDoes) {
    EXPECT_EQ(readme().showsAFootageRowBy(), "double-click");
}

// A file opened with Ctrl+O joins the list, is shown at once and plays (tested with the window's
// Open command): the first session says so.
TEST(Readme, SaysWhatOpeningAFileDoes) {
    EXPECT_EQ(readme().whatOpeningAFileDoes(), "joins the footage list, is shown at once and starts playing");
}

TEST(Readme, NamesOnlyFilesThatTheBuildMakes) {
    const QStringList paths = readme().buildPaths();
    EXPECT_GE(paths.size(), 5);
    for (const QString& path : paths) {
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(STUDIO_BINARY_DIR "/") + path))
            << "build/" << path.toStdString() << " is not in the build folder";
    }
}

TEST(Readme, NamesOnlyCamerasOfTheCameraTable) {
    const QStringList cameras = readme().cameras();
    EXPECT_GE(cameras.size(), 8);
    for (const QString& name : cameras)
        EXPECT_NE(kelrender::VelmoCamera::CameraByName(name.toStdString()), nullptr) << name.toStdString();
}

// The program in a home of its own, as a person starts it on a camera file: every folder and file
// the README gives under "~/" appears there.
TEST(Readme, GivesThePathsWhereTheProgramKeepsItsFiles) {
    const QStringList paths = readme().homePaths();
    ASSERT_GE(paths.size(), 4);
    const auto settings =
        std::find_if(paths.begin(), paths.end(), [](const QString& p) { return p.endsWith("/startup.ini"); });
    EXPECT_NE(settings, paths.end()) << "the README gives no settings file";

    QTemporaryDir home;
    QTemporaryDir footage;
    ASSERT_TRUE(home.isValid() && footage.isValid());
    const QString clip = generated(footage.path(), true);
    ASSERT_FALSE(clip.isEmpty());
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "VELMORA_INSTALL_LOCATION"})
        env.remove(name);
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(STUDIO_PROGRAM), {clip});
    ASSERT_TRUE(program.waitForStarted(20000));

    // A path ending in "/" is a folder.
    const auto present = [&](const QString& path) {
        const QFileInfo info(home.filePath(path));
        return path.endsWith('/') ? info.isDir() : info.isFile();
    };
    const bool all = vel_testing::PumpUntil(
        [&] { return program.state() != QProcess::Running || std::all_of(paths.begin(), paths.end(), present); },
        60000);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(20000);
    EXPECT_TRUE(running) << program.readAll().toStdString();
    EXPECT_TRUE(all);
    for (const QString& path : paths) EXPECT_TRUE(present(path)) << "~/" << path.toStdString() << " was not made";
}

}  // namespace
