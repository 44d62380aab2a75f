// The main window's static form: its actions, menus and status bar, written out by hand in the
// shape of a compiled designer form. It holds no behaviour; the window wires it.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QWidget>

// Gathers the raw pointers through which the window code reaches its actions, menus and bars. None
// has an initialiser, so they hold no usable value until they are assigned. The window then
// connects to the actions' triggered signals and refreshes their enabled state as a menu is about
// to open.
class VelmoraStudioClass {
public:
    QAction* action_batch_exporting;
    QAction* action_exit;
    QAction* action_export;
    QAction* action_official_website;
    QAction* action_about;
    QAction* action_log_directory;
    QAction* action_show_status_bar;
    QAction* action_play_pause;
    QAction* action_loop_playback;
    QAction* action_level_up;
    QAction* action_level_down;
    QAction* action_mute;
    QAction* action_file_properties;
    QAction* action_full_screen;
    QAction* action_preference_settings;
    QAction* action_export_progress;
    // Full-screen mode triggers the three panel actions to hide and bring back their panels, then
    // sets their check marks itself.
    QAction* action_stitching_panel;
    QAction* action_timeline_panel;
    QAction* action_footages_panel;
    QAction* action_check_updates;
    QAction* action_open_file;
    QAction* action_save_file;
    QAction* action_close_file;
    QAction* action_no_active_project;
    QAction* action_copy_keyframe;
    QAction* action_paste_keyframe;
    QAction* action_delete_keyframe;
    QAction* action_add_keyframe;
    QAction* action_jump_to_start;
    QAction* action_jump_to_end;
    QAction* action_mark_as_trim_start;
    QAction* action_mark_as_trim_end;
    QAction* action_zoom_in;
    QAction* action_zoom_out;
    QAction* action_take_snapshot;
    QAction* action_recording_tutorial;
    QAction* action_clear_all;
    QWidget* centralWidget;
    QMenuBar* menuBar;
    QMenu* fileMenu;
    QMenu* playMenu;
    QMenu* audioMenu;
    QMenu* settingsMenu;
    QMenu* languagesMenu;
    QMenu* helpMenu;
    QMenu* windowMenu;
    QMenu* editMenu;
    QStatusBar* statusBar;

    // By Qt's form convention this creates the objects, so it comes before setupEditWiring, which
    // dereferences them.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
