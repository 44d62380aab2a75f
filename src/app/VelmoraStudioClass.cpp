/*
 * Builds the main window's form from two constant tables, one for the actions and one for the
 * menus. setupUi creates each action and stores it in its field through a pointer to member, then
 * creates the bars and menus, places the actions in them and ends with retranslateUi. That method
 * walks the same tables again and sets titles, tips and shortcuts, so it can be repeated after a
 * change of language without creating anything. The tables hold source texts only; the translation
 * is looked up at each call. The window owns the actions and, directly or through its menu bar,
 * the widgets.
 */
#include "app/VelmoraStudioClass.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace {

// Must equal the context literal in the QT_TRANSLATE_NOOP marks of this file. Those marks file the
// strings under their own literal, while translated looks them up under this constant; if the two
// differ, the lookup finds nothing and the source text is shown.
constexpr const char* kContext = "VelmoraStudioClass";
// A shortcut cell that sets an explicitly empty sequence, unlike a cell that sets nothing.
constexpr const char* kEmptyShortcut = "";

// Bits of ActionRow::flags, combined with |: Checkable | Checked is 3, and with Disabled it is 7.
// The enum is unscoped so that the combination converts to the int field.
enum Flag { Checkable = 1, Checked = 2, Disabled = 4 };

// One action of the form. name and text are used unconditionally and must not be null; tip,
// whatsThis and shortcut may be. Rows are initialised by position, so a new or moved field means
// changing ROW as well.
struct ActionRow {
    QAction* VelmoraStudioClass::*member;
    const char* name;
    const char* text;
    const char* tip;
    const char* whatsThis;
    // Has three cases: null leaves the action's shortcut alone, an empty string sets an empty
    // sequence, and any other text is translated and parsed. action_full_screen has null here,
    // action_about the empty string and action_exit "Ctrl+Q".
    const char* shortcut;
    int flags;
};

// Takes the field and the object name from one token, so they cannot drift apart: ROW(action_exit,
// ...) yields &VelmoraStudioClass::action_exit and "action_exit". Renaming a field therefore also
// renames the object.
#define ROW(member, text, tip, whats, shortcut, flags) \
    { &VelmoraStudioClass::member, #member, text, tip, whats, shortcut, flags }

// The row order is the order of creation only; the place in a menu comes from setupUi. An action
// needs both a row here and an addAction there, since setupUi uses the fields without a null
// check. QT_TRANSLATE_NOOP just marks the literal for extraction and leaves it untranslated.
const ActionRow kActions[] = {
    ROW(action_batch_exporting, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Batch Export..."),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Batch Exporting"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Batch exporting for all selected footages"), nullptr, 0),
    ROW(action_exit, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Quit(&Q)"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Quit this program"), QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+Q"),
        0),
    ROW(action_export, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Export(&B)..."), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "start to export clips including in the timeline"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+B"), 0),
    ROW(action_official_website, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Official Website..."),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "go to our official website"), nullptr, nullptr, 0),
    ROW(action_about, QT_TRANSLATE_NOOP("VelmoraStudioClass", "About Velmora Studio"), nullptr, nullptr, kEmptyShortcut,
        0),
    ROW(action_log_directory, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Log Directory"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "open directory containing log files and crash dumps"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+Shift+L"), 0),
    ROW(action_show_status_bar, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Show Status Bar"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "show status bar"), nullptr, nullptr, Checkable | Checked),
    ROW(action_play_pause, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Play/Pause"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "play or pause player"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Space"), 0),
    ROW(action_loop_playback, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Loop Playback"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Check to loop playback"), nullptr, nullptr, Checkable | Checked),
    ROW(action_level_up, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Level Up"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+Up"), 0),
    ROW(action_level_down, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Level Down"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+Down"), 0),
    ROW(action_mute, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Mute"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+M"), 0),
    ROW(action_file_properties, QT_TRANSLATE_NOOP("VelmoraStudioClass", "File Properties..."),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Inspect file properties"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+I"), 0),
    ROW(action_full_screen, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Fullscreen"), nullptr, nullptr, nullptr, 0),
    ROW(action_preference_settings, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Preferences..."), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+Shift+P"), 0),
    ROW(action_export_progress, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Export Progress"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+P"), 0),
    ROW(action_stitching_panel, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Stitching Panel"), nullptr, nullptr, nullptr,
        Checkable | Checked),
    ROW(action_timeline_panel, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Timeline Panel"), nullptr, nullptr, nullptr,
        Checkable | Checked),
    ROW(action_footages_panel, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Footages Panel"), nullptr, nullptr, nullptr,
        Checkable | Checked),
    ROW(action_check_updates, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Check Updates..."), nullptr, nullptr, nullptr,
        0),
    ROW(action_open_file, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Open(&O)..."),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Open media files or project files"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+O"), 0),
    ROW(action_save_file, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Save(&S)..."),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Save changes in project file"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+S"), 0),
    ROW(action_close_file, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Close"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Close current working project"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+W"), 0),
    ROW(action_no_active_project, QT_TRANSLATE_NOOP("VelmoraStudioClass", "No active project"), nullptr, nullptr,
        nullptr, Checkable | Checked | Disabled),
    ROW(action_copy_keyframe, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Copy Keyframe"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Copy selected keyframe in timeline"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+C"), 0),
    ROW(action_paste_keyframe, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Paste Keyframe"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Paste keyframe right at the playhead"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+V"), 0),
    ROW(action_delete_keyframe, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Delete Keyframe"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Delete selected keyframe from timeline"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Del"), 0),
    ROW(action_add_keyframe, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Add Keyframe"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Add keyframe right at the playhead"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+K"), 0),
    ROW(action_jump_to_start, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Jump to Trim Start"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Jump to the beginning of trim range"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "["), 0),
    ROW(action_jump_to_end, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Jump to Trim End"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Jump to the end of trim range"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "]"), 0),
    ROW(action_mark_as_trim_start, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Mark as Trim Start"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Mark as the beginning of trim range"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+["), 0),
    ROW(action_mark_as_trim_end, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Mark as Trim End"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Mark as the end of trim range"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+]"), 0),
    ROW(action_zoom_in, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Zoom In"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+="), 0),
    ROW(action_zoom_out, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Zoom Out"), nullptr, nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+-"), 0),
    ROW(action_take_snapshot, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Take snapshot"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Take snapshot to save as file"), nullptr,
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Ctrl+T"), 0),
    ROW(action_recording_tutorial, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Recording Tutorial"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "Learn more about how to record creative content with Studio"), nullptr,
        nullptr, 0),
    ROW(action_clear_all, QT_TRANSLATE_NOOP("VelmoraStudioClass", "Clear All"),
        QT_TRANSLATE_NOOP("VelmoraStudioClass", "clear all keyframes and transitions"), nullptr, nullptr, 0),
};

// Holds no parent, because the parents differ: setupUi creates the menus one by one and uses these
// rows just for object names, as retranslateUi does for titles.
struct MenuRow {
    QMenu* VelmoraStudioClass::*member;
    const char* name;
    const char* title;
};

// Field order, which is also the order of creation.
const MenuRow kMenus[] = {
    {&VelmoraStudioClass::fileMenu, "fileMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "File(&F)")},
    {&VelmoraStudioClass::playMenu, "playMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Play")},
    {&VelmoraStudioClass::audioMenu, "audioMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Audio")},
    {&VelmoraStudioClass::settingsMenu, "settingsMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Settings")},
    {&VelmoraStudioClass::languagesMenu, "languagesMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Languages")},
    {&VelmoraStudioClass::helpMenu, "helpMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Help(&H)")},
    {&VelmoraStudioClass::windowMenu, "windowMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Window")},
    {&VelmoraStudioClass::editMenu, "editMenu", QT_TRANSLATE_NOOP("VelmoraStudioClass", "Edit(&E)")},
};

#undef ROW

// Returns the source text when no installed translator knows it, so a caller must have the new
// translator installed before it runs retranslateUi.
QString translated(const char* text) { return QCoreApplication::translate(kContext, text); }

}  // namespace

// Meant to run once per instance: a second call would create a second set of actions and menus and
// overwrite the fields that point to the first. The actions come first because the menus take them
// from the fields.
void VelmoraStudioClass::setupUi(QMainWindow* window) {
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("VelmoraStudioClass"));
    // Just a starting size; the VelmoraStudio constructor then sets a minimum of 1280 by 800,
    // which enlarges the window.
    window->resize(597, 400);

    for (const ActionRow& row : kActions) {
        auto* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(row.name));
        // For action_no_active_project the flags are 7, so all three steps apply and it ends up
        // checked and greyed out; for action_show_status_bar they are 3 and it stays enabled. No
        // slot of VelmoraStudio is connected yet, so setting the marks triggers nothing there.
        if (row.flags & Checkable) action->setCheckable(true);
        if (row.flags & Checked) action->setChecked(true);
        if (row.flags & Disabled) action->setEnabled(false);
        this->*row.member = action;
    }

    // A placeholder: VelmoraStudio::setupLayout installs its splitter as the central widget, and
    // QMainWindow deletes the one it replaces, so this field must not be used after that.
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 597, 18));
    fileMenu = new QMenu(menuBar);
    playMenu = new QMenu(menuBar);
    // The parent settles ownership, not position: this menu becomes visible as a submenu only when
    // its menuAction is added to playMenu below. languagesMenu and settingsMenu work the same way.
    audioMenu = new QMenu(playMenu);
    audioMenu->setEnabled(true);
    settingsMenu = new QMenu(menuBar);
    languagesMenu = new QMenu(settingsMenu);
    helpMenu = new QMenu(menuBar);
    windowMenu = new QMenu(menuBar);
    editMenu = new QMenu(menuBar);
    // Dereferences the field of each row, so a menu added to kMenus must also be created above
    // this loop. The parentheses are needed because -> binds tighter than ->*.
    for (const MenuRow& row : kMenus) (this->*row.member)->setObjectName(QString::fromLatin1(row.name));
    window->setMenuBar(menuBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    // This list, not the order of creation, gives the order on the bar. audioMenu and
    // languagesMenu are left out because they open from inside other menus.
    for (QMenu* menu : {fileMenu, editMenu, playMenu, settingsMenu, windowMenu, helpMenu})
        menuBar->addAction(menu->menuAction());

    // addAction with an existing action does not take ownership, so the window keeps it. The order
    // of the calls is the order shown, and being in a menu is also what makes an action's shortcut
    // work.
    fileMenu->addAction(action_open_file);
    fileMenu->addAction(action_save_file);
    fileMenu->addSeparator();
    fileMenu->addAction(action_file_properties);
    fileMenu->addSeparator();
    fileMenu->addAction(action_export);
    fileMenu->addAction(action_batch_exporting);
    fileMenu->addAction(action_export_progress);
    fileMenu->addAction(action_close_file);
    fileMenu->addSeparator();
    fileMenu->addAction(action_exit);

    editMenu->addAction(action_add_keyframe);
    editMenu->addAction(action_copy_keyframe);
    editMenu->addAction(action_paste_keyframe);
    editMenu->addAction(action_delete_keyframe);
    editMenu->addAction(action_clear_all);
    editMenu->addSeparator();
    editMenu->addAction(action_jump_to_start);
    editMenu->addAction(action_jump_to_end);
    editMenu->addAction(action_mark_as_trim_start);
    editMenu->addAction(action_mark_as_trim_end);
    editMenu->addSeparator();
    editMenu->addAction(action_zoom_in);
    editMenu->addAction(action_zoom_out);
    editMenu->addSeparator();
    editMenu->addAction(action_take_snapshot);

    playMenu->addAction(action_play_pause);
    playMenu->addAction(audioMenu->menuAction());
    playMenu->addAction(action_loop_playback);
    audioMenu->addAction(action_level_up);
    audioMenu->addAction(action_level_down);
    audioMenu->addAction(action_mute);

    settingsMenu->addAction(action_show_status_bar);
    // The submenu is still empty here; VelmoraStudio::setupActions fills it with the language
    // actions.
    settingsMenu->addAction(languagesMenu->menuAction());
    settingsMenu->addAction(action_preference_settings);
    settingsMenu->addSeparator();
    settingsMenu->addAction(action_log_directory);

    windowMenu->addAction(action_full_screen);
    windowMenu->addAction(action_stitching_panel);
    windowMenu->addAction(action_timeline_panel);
    windowMenu->addAction(action_footages_panel);
    windowMenu->addSeparator();
    windowMenu->addAction(action_no_active_project);

    // Not visible by default, since QMenu collapses separators at the start of a menu.
    helpMenu->addSeparator();
    helpMenu->addAction(action_official_website);
    helpMenu->addAction(action_check_updates);
    helpMenu->addAction(action_recording_tutorial);
    helpMenu->addSeparator();
    helpMenu->addAction(action_about);

    // Comes last because it dereferences all the actions and menus; until this call they have no
    // text.
    retranslateUi(window);
}

void VelmoraStudioClass::retranslateUi(QMainWindow* window) {
    // Also overwrites a title made by VelmoraStudio::updateWindowTitle, so after a change of
    // language with a file open the title has to be set again.
    window->setWindowTitle(translated(QT_TRANSLATE_NOOP("VelmoraStudioClass", "Velmora Studio for ARC X")));
    for (const ActionRow& row : kActions) {
        QAction* action = this->*row.member;
        action->setText(translated(row.text));
        // A null cell is skipped and leaves the property as it was, here and for whatsThis.
        if (row.tip) action->setStatusTip(translated(row.tip));
        if (row.whatsThis) action->setWhatsThis(translated(row.whatsThis));
        // The pointer is tested before its first character is read, so a null cell passes both
        // branches untouched. For action_about the character is the terminating zero, and any
        // shortcut it had is cleared.
        if (row.shortcut && !*row.shortcut) {
            action->setShortcut(QKeySequence(QString()));
        } else if (row.shortcut) {
            // The key text goes through the translation as well, so a language can have its own
            // keys, but the translated text must still be one that QKeySequence can parse.
            action->setShortcut(QKeySequence(translated(row.shortcut), QKeySequence::NativeText));
        }
    }
    // Set apart from the loop because MenuRow has no column for a tip.
    fileMenu->setStatusTip(translated(QT_TRANSLATE_NOOP("VelmoraStudioClass", "Files and projects")));
    for (const MenuRow& row : kMenus) (this->*row.member)->setTitle(translated(row.title));
}
