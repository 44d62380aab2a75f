/*
 * Builds the real main window and checks what a user meets in it: the texts, shortcuts and flags
 * of its actions, its menus, languages, panels, title and layout, and which commands are enabled
 * for which file. Each test gets its window from makeWindow() and reaches the parts by object name
 * or by type, so those names are part of what is tested. The kActions table serves twice, as the
 * expected form and as the English baseline for the translation test. Language and loop playback
 * live in the shared WorkspaceSettings, and the window takes them up while it is built, so a test
 * that wants other values stores them before makeWindow().
 */
#include <gtest/gtest.h>

#include <QSlider>

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "QtTestEnvironment.h"
#include "RunProcess.h"
#include "app/VelmoraStudio.h"
#include "models/MainWindowAccessor.h"
#include "footage/FootageGenerator.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "models/TimelinePanel.h"
#include "models/TimelineZoomer.h"

namespace {

using studio::VelmoraStudio;

// The caller owns the window: it goes at the end of the scope, or earlier through reset() where a
// test needs it gone before the next one is built.
std::unique_ptr<VelmoraStudio> makeWindow() { return std::make_unique<VelmoraStudio>(); }

// Searches the whole tree below the window, not just its direct children. A missing name is
// recorded as a non-fatal failure and null is returned, so callers that use the result at once
// rely on the name being there.
QAction* action(QWidget& window, const char* name) {
    auto* found = window.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Same contract as action(): a miss records a failure and still returns null.
QMenu* menu(QWidget& window, const char* name) {
    auto* found = window.findChild<QMenu*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A menu's entries: object names, "-" for separators, "menu:<name>" for submenus.
QStringList contents(QMenu* m) {
    QStringList out;
    // The separator test comes first, as a separator is an action too and would otherwise add its
    // object name. A submenu is listed by the name of the menu it opens, and its entries are not
    // followed: playMenu gives "action_play_pause", "menu:audioMenu", "action_loop_playback".
    for (QAction* a : m->actions()) {
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << "menu:" + a->menu()->objectName();
        else
            out << a->objectName();
    }
    return out;
}

// What one action must look like in a freshly built English window. The rows stand in the order in
// which the form creates its actions, and that order is tested as well, so a new action needs its
// row at the matching place.
struct ActionRow {
    const char* name;
    // The text as set, with the "&" of the mnemonic and the trailing dots, not as a menu draws it.
    const char* text;
    // Compared with statusTip(), the text for the status bar, not with toolTip().
    const char* tip;
    const char* whatsThis;
    // An empty sequence, written {} in the table, equals the shortcut of an action that has none.
    QKeySequence shortcut;
    bool checkable;
    // The state under the settings that SetUp stores: "action_loop_playback" is expected checked
    // because loop playback is set to true there.
    bool checked;
};

// Enabled states depend on the open file, so they are checked apart from this table.
const ActionRow kActions[] = {
    {"action_batch_exporting",
     "Batch Export...",
     "Batch Exporting",
     "Batch exporting for all selected footages",
     {},
     false,
     false},
    {"action_exit", "Quit(&Q)", "", "Quit this program", QKeySequence("Ctrl+Q"), false, false},
    {"action_export", "Export(&B)...", "", "start to export clips including in the timeline", QKeySequence("Ctrl+B"),
     false, false},
    {"action_official_website", "Official Website...", "go to our official website", "", {}, false, false},
    {"action_about", "About Velmora Studio", "", "", {}, false, false},
    {"action_log_directory", "Log Directory", "open directory containing log files and crash dumps", "",
     QKeySequence("Ctrl+Shift+L"), false, false},
    {"action_show_status_bar", "Show Status Bar", "show status bar", "", {}, true, true},
    {"action_play_pause", "Play/Pause", "play or pause player", "", QKeySequence("Space"), false, false},
    {"action_loop_playback", "Loop Playback", "Check to loop playback", "", {}, true, true},
    {"action_level_up", "Level Up", "", "", QKeySequence("Ctrl+Up"), false, false},
    {"action_level_down", "Level Down", "", "", QKeySequence("Ctrl+Down"), false, false},
    {"action_mute", "Mute", "", "", QKeySequence("Ctrl+M"), false, false},
    {"action_file_properties", "File Properties...", "Inspect file properties", "", QKeySequence("Ctrl+I"), false,
     false},
    {"action_full_screen", "Fullscreen", "", "", QKeySequence(Qt::Key_F12), false, false},
    {"action_preference_settings", "Preferences...", "", "", QKeySequence("Ctrl+Shift+P"), false, false},
    {"action_export_progress", "Export Progress", "", "", QKeySequence("Ctrl+P"), false, false},
    {"action_stitching_panel", "Stitching Panel", "", "", {}, true, true},
    {"action_timeline_panel", "Timeline Panel", "", "", {}, true, true},
    {"action_footages_panel", "Footages Panel", "", "", {}, true, true},
    {"action_check_updates", "Check Updates...", "", "", {}, false, false},
    {"action_open_file", "Open(&O)...", "Open media files or project files", "", QKeySequence("Ctrl+O"), false, false},
    {"action_save_file", "Save(&S)...", "Save changes in project file", "", QKeySequence("Ctrl+S"), false, false},
    {"action_close_file", "Close", "Close current working project", "", QKeySequence("Ctrl+W"), false, false},
    {"action_no_active_project", "No active project", "", "", {}, true, true},
    {"action_copy_keyframe", "Copy Keyframe", "Copy selected keyframe in timeline", "", QKeySequence("Ctrl+C"), false,
     false},
    {"action_paste_keyframe", "Paste Keyframe", "Paste keyframe right at the playhead", "", QKeySequence("Ctrl+V"),
     false, false},
    {"action_delete_keyframe", "Delete Keyframe", "Delete selected keyframe from timeline", "", QKeySequence("Del"),
     false, false},
    {"action_add_keyframe", "Add Keyframe", "Add keyframe right at the playhead", "", QKeySequence("Ctrl+K"), false,
     false},
    {"action_jump_to_start", "Jump to Trim Start", "Jump to the beginning of trim range", "", QKeySequence("["), false,
     false},
    {"action_jump_to_end", "Jump to Trim End", "Jump to the end of trim range", "", QKeySequence("]"), false, false},
    {"action_mark_as_trim_start", "Mark as Trim Start", "Mark as the beginning of trim range", "",
     QKeySequence("Ctrl+["), false, false},
    {"action_mark_as_trim_end", "Mark as Trim End", "Mark as the end of trim range", "", QKeySequence("Ctrl+]"), false,
     false},
    {"action_zoom_in", "Zoom In", "", "", QKeySequence("Ctrl+="), false, false},
    {"action_zoom_out", "Zoom Out", "", "", QKeySequence("Ctrl+-"), false, false},
    {"action_take_snapshot", "Take snapshot", "Take snapshot to save as file", "", QKeySequence("Ctrl+T"), false,
     false},
    {"action_recording_tutorial",
     "Recording Tutorial",
     "Learn more about how to record creative content with Studio",
     "",
     {},
     false,
     false},
    {"action_clear_all", "Clear All", "clear all keyframes and transitions", "", {}, false, false},
};

class MainWindowTest : public ::testing::Test {
protected:
    // The settings object is shared by the tests and nothing restores it afterwards. The languages
    // test, for one, ends with an empty language, which would carry over into the next window
    // without these two lines.
    void SetUp() override {
        studio::WorkspaceSettings::instance()->setLanguage("en");
        studio::WorkspaceSettings::instance()->setLoopPlayback(true);
    }
};

// Compares the form with kActions in two steps: first the list of names, then the properties of
// each action.
TEST_F(MainWindowTest, FormHoldsEveryActionWithItsTextsShortcutAndFlagsInOrder) {
    auto window = makeWindow();
    EXPECT_EQ(window->objectName(), "VelmoraStudioClass");
    EXPECT_EQ(window->windowTitle(), "Velmora Studio for ARC X");

    // findChildren returns children in the order they were added, so this list shows the creation
    // order. Taking direct children leaves out actions owned by the menus, such as the ones that
    // stand for the menus themselves.
    QStringList formActions;
    for (QAction* a : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->objectName().startsWith("action_")) formActions << a->objectName();
    QStringList expectedNames;
    for (const ActionRow& row : kActions) expectedNames << row.name;
    // Comparing whole lists catches a missing, extra, doubled or moved action at once.
    EXPECT_EQ(formActions, expectedNames);

    for (const ActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        QAction* a = action(*window, row.name);
        // Ends the test here, since the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), row.text);
        EXPECT_EQ(a->statusTip(), row.tip);
        EXPECT_EQ(a->whatsThis(), row.whatsThis);
        EXPECT_EQ(a->shortcut(), row.shortcut);
        EXPECT_EQ(a->isCheckable(), row.checkable);
        EXPECT_EQ(a->isChecked(), row.checked);
        EXPECT_TRUE(a->icon().isNull());
    }
    // The table holds no enabled flag, so this entry, which is checked and yet disabled, is tested
    // by itself.
    EXPECT_FALSE(action(*window, "action_no_active_project")->isEnabled());
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrderUnderTheirTitles) {
    auto window = makeWindow();
    QStringList bar;
    // Object name and title are joined, as in "fileMenu|File(&F)", so one comparison covers names,
    // titles and order. Every entry of the bar must open a menu, because a->menu() is
    // dereferenced.
    for (QAction* a : window->menuBar()->actions()) bar << a->menu()->objectName() + "|" + a->text();
    EXPECT_EQ(bar, (QStringList{"fileMenu|File(&F)", "editMenu|Edit(&E)", "playMenu|Play", "settingsMenu|Settings",
                                "windowMenu|Window", "helpMenu|Help(&H)"}));
    EXPECT_EQ(menu(*window, "fileMenu")->statusTip(), "Files and projects");
    EXPECT_EQ(menu(*window, "audioMenu")->title(), "Audio");
    EXPECT_EQ(menu(*window, "languagesMenu")->title(), "Languages");

    EXPECT_EQ(
        contents(menu(*window, "fileMenu")),
        (QStringList{"action_open_file", "action_save_file", "-", "action_file_properties", "-", "action_export",
                     "action_batch_exporting", "action_export_progress", "action_close_file", "-", "action_exit"}));
    EXPECT_EQ(contents(menu(*window, "editMenu")),
              (QStringList{"action_add_keyframe", "action_copy_keyframe", "action_paste_keyframe",
                           "action_delete_keyframe", "action_clear_all", "-", "action_jump_to_start",
                           "action_jump_to_end", "action_mark_as_trim_start", "action_mark_as_trim_end", "-",
                           "action_zoom_in", "action_zoom_out", "-", "action_take_snapshot"}));
    EXPECT_EQ(contents(menu(*window, "playMenu")),
              (QStringList{"action_play_pause", "menu:audioMenu", "action_loop_playback"}));
    // contents() named this submenu in playMenu without going into it, so its entries are compared
    // here.
    EXPECT_EQ(contents(menu(*window, "audioMenu")),
              (QStringList{"action_level_up", "action_level_down", "action_mute"}));
    EXPECT_EQ(contents(menu(*window, "settingsMenu")),
              (QStringList{"action_show_status_bar", "menu:languagesMenu", "action_preference_settings", "-",
                           "action_log_directory"}));
    EXPECT_EQ(contents(menu(*window, "windowMenu")),
              (QStringList{"action_full_screen", "action_stitching_panel", "action_timeline_panel",
                           "action_footages_panel", "-", "action_no_active_project"}));
    // The list opens with a separator that belongs to the menu's actions although the open menu
    // does not draw it; the next test looks at the drawn menu.
    EXPECT_EQ(contents(menu(*window, "helpMenu")), (QStringList{"-", "action_official_website", "action_check_updates",
                                                                "action_recording_tutorial", "-", "action_about"}));
}

TEST_F(MainWindowTest, HelpMenusLeadingSeparatorIsHiddenWhenShown) {
    auto window = makeWindow();
    window->show();
    QMenu* help = menu(*window, "helpMenu");
    // popup() returns at once, where exec() would block the test until the menu closed.
    help->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return help->isVisible(); }));
    QStringList shown;
    // An entry that the menu leaves out of its layout has an empty rectangle. Of the six actions
    // in the Help menu, five remain: the leading separator drops out, the one before "About
    // Velmora Studio" stays.
    for (QAction* a : help->actions())
        if (!help->actionGeometry(a).isEmpty()) shown << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(shown, (QStringList{"Official Website...", "Check Updates...", "Recording Tutorial", "-",
                                  "About Velmora Studio"}));
    // An open popup takes the mouse and keyboard input, so it is closed before the window is
    // destroyed.
    help->close();
}

TEST_F(MainWindowTest, ChineseTranslationCoversTheMenusAndActions) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString(STUDIO_TRANSLATIONS) + "/zh_studio.qm"));
    // Installed before the window exists, because the texts are looked up while it is being built.
    // It is removed right afterwards, so the checks below see what the window took up then, and
    // later tests get English again.
    QCoreApplication::installTranslator(&translator);
    auto window = makeWindow();
    QCoreApplication::removeTranslator(&translator);
    QStringList titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"文件(&F)", "编辑(&E)", "播放", "设置", "窗口", "帮助(&H)"}));
    EXPECT_EQ(menu(*window, "audioMenu")->title(), "音频");
    EXPECT_EQ(menu(*window, "languagesMenu")->title(), "语言");
    for (const ActionRow& row : kActions) {
        SCOPED_TRACE(row.name);
        // An entry without a translation falls back to its source text, which equals the row's
        // text and fails here. The check asks for a different text, not for a particular one.
        EXPECT_NE(action(*window, row.name)->text(), row.text);
        // Shortcuts stay as they are unless a translation changes them.
        EXPECT_EQ(action(*window, row.name)->shortcut(), row.shortcut);
    }
    // The counterpart of "Ready", which the status bar test expects in English.
    EXPECT_EQ(window->statusBar()->currentMessage(), "就绪");
}

TEST_F(MainWindowTest, LanguagesOfferChineseThenEnglishAndCheckOnlyAnExactSetting) {
    // Pairs of the stored language and the code of the entry that must be checked, where an empty
    // second value means no entry. "EN" shows that the match is case-sensitive: it checks nothing,
    // while "en" checks English.
    const std::pair<QString, QString> cases[] = {{"en", "en"}, {"zh", "zh"}, {"EN", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        studio::WorkspaceSettings::instance()->setLanguage(c.first);
        // Built inside the loop, so each window is gone before the next one reads the changed
        // setting.
        auto window = makeWindow();
        QStringList entries, checked;
        for (QAction* a : menu(*window, "languagesMenu")->actions()) {
            // Joins the visible name with the code held in the action's data, for example
            // "English=en".
            entries << a->text() + "=" + a->data().toString();
            EXPECT_TRUE(a->isCheckable());
            EXPECT_NE(a->actionGroup(), nullptr);
            if (a->isChecked()) checked << a->data().toString();
        }
        EXPECT_EQ(entries, (QStringList{QLocale::languageToString(QLocale::Chinese) + "=zh",
                                        QLocale::languageToString(QLocale::English) + "=en"}));
        // An exclusive group keeps two languages from being checked together, yet it may start
        // with none checked, as the last two cases need.
        EXPECT_TRUE(menu(*window, "languagesMenu")->actions().first()->actionGroup()->isExclusive());
        EXPECT_EQ(checked, c.second.isEmpty() ? QStringList() : QStringList{c.second});
    }
}

// The commands that need a file, the Edit and Audio menus and the corner export button.
struct FileStates {
    // Expected for the commands that any open file enables.
    bool fileCommands;
    // Expected for the export action and the corner button, which also need a lens offset in the
    // file. It can be false while fileCommands is true.
    bool exportCommands;
};

// Checks the window against one pair of states. The failures are non-fatal, so a wrong state shows
// all the commands it affects, each with its name.
void expectFileStates(VelmoraStudio& window, const FileStates& states) {
    // Batch exporting belongs to this group and not to the export commands: it is enabled even for
    // a file without a lens offset.
    for (const char* name :
         {"action_export_progress", "action_batch_exporting", "action_play_pause", "action_loop_playback",
          "action_file_properties", "action_save_file", "action_close_file", "action_take_snapshot"})
        EXPECT_EQ(action(window, name)->isEnabled(), states.fileCommands) << name;
    EXPECT_EQ(menu(window, "editMenu")->isEnabled(), states.fileCommands);
    EXPECT_EQ(menu(window, "audioMenu")->isEnabled(), states.fileCommands);
    // The player's toolbar has its own snapshot button, which must agree with
    // "action_take_snapshot" above.
    EXPECT_EQ(window.findChild<studio::PlayerWidget*>()->toolBar()->snapshotButton()->isEnabled(), states.fileCommands);
    // The zoom serves videos only; these are stills.
    EXPECT_FALSE(window.findChild<studio::TimelineZoomer*>()->findChild<QSlider*>()->isEnabled());
    EXPECT_EQ(action(window, "action_export")->isEnabled(), states.exportCommands);
    // The corner button and the menu action start the same job, so they must be enabled together.
    EXPECT_EQ(window.findChild<studio::CustomButton*>("startExport")->isEnabled(), states.exportCommands);
    // Always reachable: the task list opens whatever the file.
    EXPECT_TRUE(window.findChild<studio::ProgressButton*>("progressButton")->isEnabled());
    // These must work with no file open, so they are expected enabled in every state.
    for (const char* name : {"action_open_file", "action_exit", "action_preference_settings"})
        EXPECT_TRUE(action(window, name)->isEnabled()) << name;
}

// Writes a small 2:1 photo under the given camera name and returns its path. On failure the error
// is recorded and the path may be empty, so the caller has to check for that before using it.
std::string generatedPhoto(const QString& folder, const std::string& camera) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = 640;
    config.height = 320;
    config.jpegQuality = 85;
    vel_testing::FootageGenerator generator(config);
    vel_testing::FootageResult result;
    std::string error;
    EXPECT_TRUE(generator.MakePhoto(folder.toStdString(), &result, &error)) << error;
    return result.files.empty() ? std::string() : result.files[0];
}

TEST_F(MainWindowTest, FileCommandsFollowTheOpenFileAndItsLensOffset) {
    QTemporaryDir folder;
    // The folder and the pictures in it are deleted when the test ends.
    ASSERT_TRUE(folder.isValid());
    const QString withOffset = QString::fromStdString(generatedPhoto(folder.filePath("arc"), "Velmora 4K"));
    ASSERT_FALSE(withOffset.isEmpty());
    // A picture of no camera: ffmpeg's test pattern, no metadata.
    const QString withoutOffset = folder.filePath("plain.jpg");
    const vel_testing::ProcessResult ffmpeg =
        vel_testing::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x160", "-frames:v",
                                 "1", withoutOffset.toStdString()});
    // Without the ffmpeg picture the second state below could not be told from a missing file, so
    // the test stops here.
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();

    auto window = makeWindow();
    // The states run from no file, to a file without an offset, to one with it, and back to none.
    // The two middle calls differ only in the path, so the export commands must follow the file.
    // The last step shows that closing turns them off again after they were on.
    expectFileStates(*window, {false, false});
    window->setFileActionsEnabled(true, withoutOffset);
    expectFileStates(*window, {true, false});
    window->setFileActionsEnabled(true, withOffset);
    expectFileStates(*window, {true, true});
    window->setFileActionsEnabled(false, QString());
    expectFileStates(*window, {false, false});
}

TEST_F(MainWindowTest, ProgressButtonAndExportProgressOpenTheTaskListWithoutAFile) {
    auto window = makeWindow();
    window->show();
    auto* tasks = window->findChild<studio::ExportTasksList*>();
    ASSERT_NE(tasks, nullptr);
    EXPECT_FALSE(tasks->isVisible());
    // The list runs modally: it is seen open from its own event loop, then closed.
    auto opensModally = [tasks](const std::function<void()>& open) {
        bool modal = false;
        QTimer poll;
        // The opening call blocks in the dialog's own event loop, so the check has to run from a
        // timer started beforehand. Ticks are ignored until the list is visible; then its state is
        // noted and reject() ends the loop, which lets open() return. If the list does not open
        // modally, modal stays false.
        QObject::connect(&poll, &QTimer::timeout, tasks, [&] {
            if (!tasks->isVisible()) return;
            modal = tasks->isModal() && tasks->isWindow();
            tasks->reject();
        });
        poll.start(10);
        open();
        return modal;
    };
    EXPECT_TRUE(opensModally(
        [&] { QTest::mouseClick(window->findChild<studio::ProgressButton*>("progressButton"), Qt::LeftButton); }));
    // The list must be hidden again before the second opening, or the poll would find it visible
    // before the action had opened it.
    EXPECT_FALSE(tasks->isVisible());

    // "action_export_progress" is one of the file commands and disabled without a file, unlike the
    // progress button, so it is enabled first. The path serves as a name; no such file is needed.
    window->setFileActionsEnabled(true, QString("/nowhere/a.mp4"));
    EXPECT_TRUE(opensModally([&] { action(*window, "action_export_progress")->trigger(); }));
}

TEST_F(MainWindowTest, PanelTogglesHideAndShowTheirPanels) {
    auto window = makeWindow();
    // isVisible() is true only when the parents are shown too, so the window has to be on screen
    // for the checks below.
    window->show();
    const std::pair<const char*, QWidget*> toggles[] = {
        {"action_stitching_panel", window->findChild<studio::StitchingPreferencePanel*>()},
        {"action_timeline_panel", window->findChild<studio::TimelinePanel*>()},
        {"action_footages_panel", window->findChild<studio::FootageListPanel*>()},
    };
    for (const auto& toggle : toggles) {
        SCOPED_TRACE(toggle.first);
        ASSERT_NE(toggle.second, nullptr);
        EXPECT_TRUE(toggle.second->isVisible());
        // Triggering a checkable action flips its check, and the panel must follow. The second
        // trigger brings the panel back, so the next toggle starts from a full window.
        action(*window, toggle.first)->trigger();
        EXPECT_FALSE(action(*window, toggle.first)->isChecked());
        EXPECT_FALSE(toggle.second->isVisible());
        action(*window, toggle.first)->trigger();
        EXPECT_TRUE(toggle.second->isVisible());
    }
}

TEST_F(MainWindowTest, StatusBarSaysReadyAndFollowsItsToggle) {
    auto window = makeWindow();
    window->show();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Ready");
    // The action starts checked, so the first trigger hides the bar and the second shows it again.
    action(*window, "action_show_status_bar")->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());
    action(*window, "action_show_status_bar")->trigger();
    EXPECT_TRUE(window->statusBar()->isVisible());
}

TEST_F(MainWindowTest, ModelsMarkTheWindowThroughTheAccessorUntilItIsGone) {
    auto& accessor = studio::MainWindowAccessor::instance();
    auto window = makeWindow();
    // Building a window is enough to register it with the accessor; the test makes no call for
    // that.
    ASSERT_EQ(accessor.window(), window.get());
    const QString app = QCoreApplication::applicationName();

    window->setProjectModified("/footage/VID_1.velv");
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written whether
    // or not the window is modified, so the expected text holds it literally.
    EXPECT_EQ(window->windowTitle(), "/footage/VID_1.velv[*] - " + app);
    accessor.setModified(true);
    EXPECT_TRUE(window->isWindowModified());
    accessor.setModified(false);
    EXPECT_FALSE(window->isWindowModified());
    // An empty path leaves the bare application name, without placeholder or dash.
    window->updateWindowTitle(QString());
    EXPECT_EQ(window->windowTitle(), app);

    // The accessor outlives the window and must forget it, or models would reach a destroyed
    // object. With no window left, maybeSave() answers true, so its caller may go on.
    window.reset();
    EXPECT_EQ(accessor.window(), nullptr);
    EXPECT_TRUE(accessor.maybeSave());
}

TEST_F(MainWindowTest, LoopPlaybackIsCheckedFromTheSettingsAndStoredWhenToggled) {
    studio::WorkspaceSettings::instance()->setLoopPlayback(false);
    auto window = makeWindow();
    QAction* loop = action(*window, "action_loop_playback");
    EXPECT_FALSE(loop->isChecked());
    // The loop action is one of the file commands, so it is enabled before it is triggered.
    window->setFileActionsEnabled(true, QString("/nowhere/a.mp4"));
    loop->trigger();
    EXPECT_TRUE(loop->isChecked());
    // The toggle must reach the shared settings, not just the action's check mark.
    EXPECT_TRUE(studio::WorkspaceSettings::instance()->loopPlayback());

    // One window at a time: the timeline scene's models live in the shared QML engine's context.
    window.reset();
    // Stored explicitly, so the check below does not depend on what the toggle above wrote.
    studio::WorkspaceSettings::instance()->setLoopPlayback(true);
    // The temporary window lives until the whole expression is evaluated, so the action is still
    // there when isChecked() runs.
    EXPECT_TRUE(action(*makeWindow(), "action_loop_playback")->isChecked());
}

TEST_F(MainWindowTest, WorkspaceSitsSideBySideOverTheTimelineAtTheMinimumSize) {
    auto window = makeWindow();
    window->show();
    // Sizes and positions are settled once the window is exposed; the geometry checks below depend
    // on that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1280, 800));
    EXPECT_EQ(window->minimumSize(), QSize(1280, 800));
    // Two nested splitters are expected: a vertical one with the timeline below, and in its upper
    // place a horizontal one with the three panels. qobject_cast gives null for another type, and
    // the assertion then ends the test.
    auto* central = qobject_cast<QSplitter*>(window->centralWidget());
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(central->orientation(), Qt::Vertical);
    auto* top = qobject_cast<QSplitter*>(central->widget(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->orientation(), Qt::Horizontal);
    EXPECT_EQ(top->handleWidth(), 0);

    QWidget* footage = window->findChild<studio::FootageListPanel*>();
    QWidget* player = window->findChild<studio::PlayerWidget*>();
    QWidget* stitching = window->findChild<studio::StitchingPreferencePanel*>();
    QWidget* timeline = window->findChild<studio::TimelinePanel*>();
    EXPECT_EQ(top->widget(0), footage);
    EXPECT_EQ(top->widget(1), player);
    EXPECT_EQ(top->widget(2), stitching);
    EXPECT_EQ(central->widget(1), timeline);
    // The panels have different parents, so their own coordinates cannot be compared; each is
    // mapped into the window first.
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    // QRect::right() is left + width - 1. A panel 300 wide at 0 would end at 299 and its neighbour
    // start at 300, so panels that touch pass. bottom() works the same way for the timeline below.
    EXPECT_LE(inWindow(footage).right(), inWindow(player).left());
    EXPECT_LE(inWindow(player).right(), inWindow(stitching).left());
    EXPECT_GT(inWindow(player).width(), inWindow(footage).width());
    for (QWidget* w : {footage, player, stitching}) EXPECT_LE(inWindow(w).bottom(), inWindow(timeline).top());

    // Widening the window widens the player alone.
    const int footageWidth = footage->width();
    // Adds 200 to the width and keeps the height; the footage list must take none of it.
    window->resize(1480, 800);
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return window->width() == 1480; }));
    EXPECT_EQ(footage->width(), footageWidth);

    QWidget* corner = window->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->objectName(), "cornerContainer");
    auto* progress = window->findChild<studio::ProgressButton*>("progressButton");
    auto* start = window->findChild<studio::CustomButton*>("startExport");
    EXPECT_EQ(progress->parentWidget(), corner);
    EXPECT_EQ(start->parentWidget(), corner);
    // Both buttons have the same parent, so their x values can be compared directly.
    EXPECT_LT(progress->x(), start->x());
    EXPECT_EQ(start->toolTip(), "Export footages");
    EXPECT_GE(start->minimumWidth(), 40);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(window->acceptDrops());
}

}  // namespace
