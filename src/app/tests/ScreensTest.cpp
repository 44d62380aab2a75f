// Every screen of the studio in each language and window size: no text is wider than the room
// its widget gives it, and in Chinese no text the translation file translates is left in English.
// A grab of each screen is kept under the test output's "screens" folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "GeneratedFootage.h"
#include "QtTestEnvironment.h"
#include "StudioState.h"
#include "TextFitInspector.h"
#include "TranslationTable.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "models/KeyframeModel.h"
#include "models/TimelinePanel.h"
#include "models/TimelineWidget.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/dialogs/AboutStudio.h"
#include "widgets/dialogs/BatchExportDialog.h"
#include "widgets/dialogs/CustomRatioDialog.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/UpdateDialog.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerWidget.h"

namespace {

using vel_testing::PumpUntil;
using vel_testing::TextFitInspector;

// One parameter of the suite. `lang` is both the language setting and part of the translation file
// names: "zh" loads zh_studio.qm and qt_zh.qm.
struct Look {
    const char* lang;
    QSize size;
};

// Gives each run a readable name from its parameter, such as en_1280x800. GoogleTest accepts only
// letters, digits and underscores here, and names must be unique within the suite, so two looks
// may not share both language and size.
std::string lookName(const ::testing::TestParamInfo<Look>& info) {
    return std::string(info.param.lang) + "_" + std::to_string(info.param.size.width()) + "x" +
           std::to_string(info.param.size.height());
}

// Holds one studio window in one language and size. SetUp prepares the translations, startWindow()
// builds the window, and the lookAt helpers bring up a menu or dialog and pass it to look(), which
// does the checking. An ASSERT in a helper leaves only that helper, so the test body wraps the
// steps it can't go on without in ASSERT_NO_FATAL_FAILURE.
class ScreensTest : public ::testing::TestWithParam<Look> {
protected:
    // The language is set and both translators are installed before any window exists, so texts
    // fetched while the window is being built are already translated. A failed load is fatal:
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        const Look look = GetParam();
        studio::WorkspaceSettings::instance()->setLanguage(look.lang);
        ASSERT_TRUE(appTranslator.load(QStringLiteral(STUDIO_TRANSLATIONS "/%1_studio.qm").arg(look.lang)));
        ASSERT_TRUE(qtTranslator.load(QStringLiteral(STUDIO_TRANSLATIONS "/qt_%1.qm").arg(look.lang)));
        QCoreApplication::installTranslator(&appTranslator);
        QCoreApplication::installTranslator(&qtTranslator);
        // Only the Chinese runs fill this table. In the English runs it stays empty, which look()
        // takes as the sign to skip the search for untranslated texts.
        if (QString(look.lang) == "zh") {
            QString error;
            ASSERT_TRUE(chinese.load(QStringLiteral(STUDIO_TS_DIR "/zh_studio.ts"), &error)) << error.toStdString();
            // A table with few entries would let the untranslated check pass with hardly anything
            // to compare, so 100 entries or fewer fail the run.
            ASSERT_GT(chinese.size(), 100);
        }
        outputDir = QStringLiteral(STUDIO_TEST_OUTPUT "/screens");
        QDir().mkpath(outputDir);
        prefix = QStringLiteral("%1_%2x%3").arg(look.lang).arg(look.size.width()).arg(look.size.height());
    }
    void TearDown() override {
        // The window is null when SetUp or startWindow() failed before creating it.
        if (window) window->setWindowModified(false);
        // The application object outlives this test, so it has to drop its pointer before the
        // window is destroyed.
        static_cast<studio::StudioApplication*>(qApp)->setMainWindow(nullptr);
        window.reset();
        resetStudioState();
        QCoreApplication::removeTranslator(&appTranslator);
        QCoreApplication::removeTranslator(&qtTranslator);
        // The settings instance is shared by the whole process; without this a Chinese run would
        // pass its language on to the next test.
        studio::WorkspaceSettings::instance()->setLanguage("en");
    }

    void startWindow() {
        window = std::make_unique<studio::VelmoraStudio>();
        static_cast<studio::StudioApplication*>(qApp)->setMainWindow(window.get());
        window->resize(GetParam().size);
        window->move(0, 0);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Exposure alone doesn't prove that the requested size was applied, since the window
        // system may deliver or change it later. Every text check depends on the size, so a window
        // that never reaches it fails here.
        ASSERT_TRUE(PumpUntil([&] { return window->size() == GetParam().size; }, 5000))
            << window->width() << "x" << window->height();
        settle();
    }

    // Lets pending layouts, paints and deletions run.
    void settle() {
        // Handling one event may post others, such as a layout that asks for a paint, hence
        // several passes. processEvents() leaves deferred deletions alone, so they're sent
        // explicitly afterwards.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Looked up afresh on each call; needs a window from startWindow().
    studio::PlayerCanvas* canvas() { return window->findChild<studio::PlayerWidget*>()->canvas(); }

    void open(const QString& path, bool video) {
        ASSERT_FALSE(path.isEmpty());
        // The spy has to exist before openFiles(), or a signal emitted during that call would be
        // missed and the wait for a video would run out.
        QSignalSpy prepared(canvas(), &studio::PlayerCanvas::playerPrepareFinished);
        window->openFiles(path);
        if (video) {
            ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0; })) << path.toStdString();
        }
        // Photos and videos both wait until the loading widget is gone, so that it doesn't cover
        // the next grab.
        ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
        settle();
    }

    // Checks one shown screen and keeps its grab.
    void look(QWidget* screen, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(screen);
        // Saved before the checks, so a failing screen leaves its picture too. The empty window in
        // English at 1280 by 800 becomes en_1280x800_main_empty.png.
        screen->grab().save(QStringLiteral("%1/%2_%3.png").arg(outputDir, prefix, name));
        QList<vel_testing::TextFitProblem> problems;
        // A menu goes through both inspections, and their problems are reported together.
        if (auto* menu = qobject_cast<QMenu*>(screen)) problems = TextFitInspector::inspectMenu(menu);
        problems += TextFitInspector::inspect(screen);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n"
                                        << TextFitInspector::describe(problems).toStdString();
        if (chinese.size() > 0) {
            const QStringList english = chinese.untranslated(TextFitInspector::shownTexts(screen));
            EXPECT_TRUE(english.isEmpty()) << name.toStdString() << " shows untranslated texts: \""
                                           << english.join("\", \"").toStdString() << "\"";
        }
        // Reached even when the checks above fail, because EXPECT doesn't return: the count is of
        // screens looked at, not of screens that passed.
        ++screens;
    }

    // Pops a menu up over the window, looks at it and closes it.
    void lookAtMenu(QMenu* menu, const QString& name) {
        // Under a bare X server a popup that cannot grab the pointer yet closes at once: try again.
        bool exposed = false;
        // Stops at the first attempt that leaves the menu exposed and still visible.
        for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
            // Low enough that the player tool bar may lift its menus above their buttons.
            menu->popup(window->mapToGlobal(QPoint(window->width() / 3, window->height() / 2)));
            // The wait ends at the exposure; its bound only catches a server that never answers.
            exposed = QTest::qWaitForWindowExposed(menu, 30000) && menu->isVisible();
            // Hidden first so that the next attempt starts from a closed menu.
            if (!exposed) menu->hide();
            settle();
        }
        ASSERT_TRUE(exposed) << name.toStdString();
        settle();
        look(menu, "menu_" + name);
        menu->hide();
        settle();
    }

    // Runs `trigger`, which opens a modal dialog; looks at the dialog once shown (and whatever
    // `more` does with it), then closes it.
    void lookAtModal(const std::function<void()>& trigger, const QString& name, bool centred = true,
                     const std::function<void(QWidget*)>& more = {}) {
        // `trigger` is expected to block in the dialog's own event loop. The timer fires inside
        // that loop, and closing the dialog from there is what lets `trigger` return. The lambda
        // holds references to these locals, which is sound because the timer ends with this
        // function.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || seen || !modal->isVisible()) return;
            // Marked and stopped before anything below waits: the waits process events, and
            // another tick would enter this handler again for the same dialog.
            seen = true;
            poll.stop();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(modal)) << name.toStdString() << " was never shown";
            settle();
            look(modal, name);
            // The distance is the horizontal plus the vertical offset: 2 and 2 pass with 4, while
            // 3 and 2 fail with 5. It's measured before `more` runs, so a change made there can't
            // affect it.
            if (centred && window) {
                const QPoint offset = modal->frameGeometry().center() - window->frameGeometry().center();
                EXPECT_LE(offset.manhattanLength(), 4)
                    << name.toStdString() << " opens off the window's centre by " << offset.x() << "," << offset.y();
            }
            if (more) more(modal);
            // Rejecting ends a dialog's exec() without accepting it, so whatever the dialog would
            // do on acceptance isn't started.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        poll.start();
        trigger();
        poll.stop();
        // If `trigger` returns without a visible modal widget having been found, nothing was
        // inspected, and this is what reports it.
        EXPECT_TRUE(seen) << name.toStdString() << " did not open";
        settle();
    }

    // Runs `trigger`, which pops a menu up and waits in it; looks at the menu and closes it.
    void lookAtPopup(const std::function<void()>& trigger, const QString& name) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || seen) return;
            seen = true;
            poll.stop();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << name.toStdString() << " menu was never shown";
            settle();
            look(menu, "menu_" + name);
            menu->close();
        });
        poll.start();
        trigger();
        poll.stop();
        EXPECT_TRUE(seen) << name.toStdString() << " did not pop up";
        settle();
    }

    // The footage list's context menu over its first row, for the selected rows.
    void lookAtFootageMenu(bool all, const QString& name) {
        studio::FootageListWidget* list = window->findChild<studio::FootageListPanel*>()->listWidget();
        auto* menu = list->findChild<QMenu*>("footageContextMenu");
        ASSERT_TRUE(menu);
        ASSERT_GT(list->count(), 0);
        // Drops the selection left by an earlier call, so the menu is asked for exactly one row or
        // for all of them.
        list->clearSelection();
        list->setCurrentItem(list->item(0));
        if (all)
            list->selectAll();
        else
            list->item(0)->setSelected(true);
        ASSERT_FALSE(list->selectedItems().isEmpty());
        // In viewport coordinates, as the event's local position needs; the global position is
        // mapped from it below.
        const QPoint at = list->visualItemRect(list->item(0)).center();
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Watches this particular menu rather than whichever popup is active.
            if (shown || !menu->isVisible()) return;
            shown = true;
            poll.stop();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << name.toStdString() << " menu was never shown";
            settle();
            look(menu, "menu_" + name);
            menu->close();
        });
        poll.start();
        // The event is sent directly and handled before sendEvent() returns. The loop ends as soon
        // as the poll has seen the menu during one of the attempts.
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &event);
        }
        poll.stop();
        EXPECT_TRUE(shown) << name.toStdString() << " did not pop up (" << menu->actions().size() << " entries)";
        settle();
    }

    void lookAtMenus() {
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            // The object name becomes the name of the grab, so menus without one are passed over,
            // as are menus with no entries to show.
            if (menu->actions().isEmpty() || menu->objectName().isEmpty()) continue;
            lookAtMenu(menu, menu->objectName());
        }
    }

    // Finds an action by its object name and gives null for an unknown one. The callers use the
    // result unchecked, so their names must match the window's actions.
    QAction* action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }

    std::unique_ptr<studio::VelmoraStudio> window;
    QTranslator appTranslator;
    QTranslator qtTranslator;
    // Empty except in the Chinese runs.
    vel_testing::TranslationTable chinese;
    QString outputDir;
    QString prefix;
    // Keeps the generated photo and clip for as long as the fixture lives, and so beyond the
    // window, which TearDown destroys.
    QTemporaryDir folder;
    int screens = 0;
};

// The steps build on one another: the empty window and its dialogs first, then a photo, a clip, a
// keyframe and a transition. Moving a step changes what the later screens contain.
TEST_P(ScreensTest, EveryScreenOfTheStudioShowsItsTextsWhole) {
    ASSERT_NO_FATAL_FAILURE(startWindow());
    look(window.get(), "main_empty");
    lookAtMenus();
    lookAtModal([&] { action("action_preference_settings")->trigger(); }, "preferences", true,
                [&](QWidget* dialog) {
                    auto* pages = dialog->findChild<QListWidget*>();
                    if (!pages || pages->count() < 2) return;
                    pages->setCurrentRow(1);
                    // Changing the current row in code doesn't emit itemPressed, which normally
                    // comes from a mouse press, so it's emitted by hand for code that listens to
                    // it.
                    emit pages->itemPressed(pages->item(1));
                    settle();
                    look(dialog, "preferences_page2");
                });
    lookAtModal([&] { action("action_about")->trigger(); }, "about");
    lookAtModal([&] { action("action_export_progress")->trigger(); }, "export_tasks");
    lookAtModal(
        [&] {
            // Lives on the stack of the trigger: exec() blocks until the poll rejects the dialog,
            // and only then is it destroyed.
            studio::UpdateDialog dialog("v9.9.9", "Faster exports.\nNew icons.", window.get());
            dialog.exec();
        },
        "update");
    lookAtModal(
        [&] {
            studio::CustomRatioDialog dialog(window.get());
            dialog.exec();
        },
        "custom_ratio");
    lookAtModal(
        [&] {
            studio::BatchExportDialog dialog(true, true, window.get());
            dialog.exec();
        },
        "batch_export", true,
        [&](QWidget* dialog) {
            auto* pages = dialog->findChild<QListWidget*>();
            if (!pages || pages->count() < 2) return;
            pages->setCurrentRow(1);
            emit pages->itemPressed(pages->item(1));
            settle();
            look(dialog, "batch_export_images");
        });
    // The restart question of a language switch, answered No.
    QAction* other = nullptr;
    // Picks the grouped action whose data is the language not in use: "zh" in an English run, "en"
    // in a Chinese one.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->actionGroup() && a->data().toString() == (QString(GetParam().lang) == "zh" ? "en" : "zh")) other = a;
    ASSERT_TRUE(other);
    lookAtModal([&] { other->trigger(); }, "restart_question");

    // With a clip and a photo in the footage list.
    const QString photo = generated(folder.filePath("photo"), false);
    const QString clip = generated(folder.filePath("clip"), true);
    ASSERT_NO_FATAL_FAILURE(open(photo, false));
    // Runs while the photo is the only file this test has opened; the same action is triggered
    // again for the clip further down.
    lookAtModal([&] { action("action_export")->trigger(); }, "export_image");
    ASSERT_NO_FATAL_FAILURE(open(clip, true));
    look(window.get(), "main_clip");
    // The same menus again, now with footage open. Their grabs have the same names as before and
    // replace those of the empty window.
    lookAtMenus();
    lookAtFootageMenu(false, "footage_one");
    lookAtFootageMenu(true, "footage_all");
    // The last footage menu left all rows selected and the first one current, so the second row is
    // made current for the two dialogs that follow.
    window->findChild<studio::FootageListPanel*>()->listWidget()->setCurrentRow(1);
    lookAtModal([&] { action("action_file_properties")->trigger(); }, "file_properties");
    lookAtModal([&] { action("action_export")->trigger(); }, "export_video");
    // The keyframe dock comes with a keyframe.
    action("action_add_keyframe")->trigger();
    settle();
    look(window.get(), "main_keyframe");
    // A transition between two keyframes: its list shows every easing whole, without scrolling.
    studio::KeyframeModel* keyframes = window->findChild<studio::TimelinePanel*>()->timelineWidget()->keyframeModel();
    // Exactly one row shows that the action added its keyframe, and makes first() below valid.
    ASSERT_EQ(keyframes->rows().size(), 1);
    // Placed 1000 after the first keyframe's inTime, so 0 would give 1000.
    keyframes->addKeyframe(keyframes->rows().first().inTime + 1000);
    settle();
    QString transition;
    // With two keyframes in place, the row of type 1 is taken as the transition between them;
    // selecting it by name is what the visible easing list below relies on.
    for (const auto& row : keyframes->rows())
        if (row.type == 1) transition = row.name;
    ASSERT_FALSE(transition.isEmpty());
    keyframes->setSelectedKeyframe(transition);
    settle();
    auto* easings = window->findChild<QListWidget*>("transitionList");
    ASSERT_TRUE(easings && easings->isVisible());
    for (int row = 0; row < easings->count(); ++row) {
        // The rectangle is relative to the viewport, so a row that needs scrolling falls outside
        // it. In a viewport 200 high, a row from 180 to 209 fails because the last line inside is
        // 199.
        const QRect rect = easings->visualItemRect(easings->item(row));
        EXPECT_TRUE(easings->viewport()->rect().contains(rect))
            << easings->item(row)->text().toStdString() << " at " << rect.top() << "-" << rect.bottom() << " of "
            << easings->viewport()->height();
    }
    look(window.get(), "main_transition");
    // Guards against a run that passes because its helpers gave up before reaching look().
    EXPECT_GT(screens, 10);
}

// Two languages by two window sizes give four separate runs, each with a fixture and a window of
// its own.
INSTANTIATE_TEST_SUITE_P(Looks, ScreensTest,
                         ::testing::Values(Look{"en", QSize(1280, 800)}, Look{"en", QSize(1920, 1080)},
                                           Look{"zh", QSize(1280, 800)}, Look{"zh", QSize(1920, 1080)}),
                         lookName);

}  // namespace
