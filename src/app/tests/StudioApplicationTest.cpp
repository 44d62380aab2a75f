/*
 * Checks the application object's own state, its GL turn around paint events and its handling of
 * termination signals. One StudioApplication, built in main, serves the whole run, so what a test
 * sets is still there for the next one. The check of the empty start therefore relies on running
 * first, in the order of declaration, and the signal tests put their watch back before they end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QOpenGLWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "Core/GLTurn.h"
#include "app/StudioApplication.h"
#include "models/ProjectManager.h"

namespace {

// The downcast is unchecked; it holds because main builds a StudioApplication as the one
// application object.
studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }

TEST(StudioApplicationTest, StartsEmptyWithItsOwnProjectManager) {
    EXPECT_TRUE(app()->currentFile().isEmpty());
    EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    EXPECT_TRUE(app()->copiedKeyframe().isEmpty());
    EXPECT_EQ(app()->previewerMode(), 0);
    EXPECT_EQ(app()->mainWindow(), nullptr);
    ASSERT_NE(app()->projectManager(), nullptr);
}

TEST(StudioApplicationTest, ADifferentCurrentFileClearsTheKeyframeNamesTheSameKeepsThem) {
    app()->setCurrentFile("/footage/a.velv");
    app()->setSelectedKeyframe("point1");
    app()->setCopiedKeyframe("point2");

    // Setting the same path again must not count as a change of file, or the selected and the
    // copied keyframe would be lost.
    app()->setCurrentFile("/footage/a.velv");
    EXPECT_EQ(app()->selectedKeyframe(), "point1");
    EXPECT_EQ(app()->copiedKeyframe(), "point2");

    app()->setCurrentFile("/footage/b.velv");
    EXPECT_EQ(app()->currentFile(), "/footage/b.velv");
    EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    EXPECT_TRUE(app()->copiedKeyframe().isEmpty());
}

TEST(StudioApplicationTest, CurrentProjectFollowsTheCurrentFile) {
    app()->setCurrentFile(QString());
    EXPECT_EQ(app()->currentProject(), nullptr);

    QTemporaryDir folder;
    const QString media = folder.filePath("c.velv");
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty file on disk is enough here: the project is looked up by the path, which source()
    // gives back unchanged.
    app()->setCurrentFile(media);
    const auto manager = app()->projectManager();
    const auto project = app()->currentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->source(), media);
    EXPECT_EQ(app()->currentProject(), project);
    // The project is the one the application's own manager holds for the file, and it stays there.
    EXPECT_EQ(app()->projectManager(), manager);
    EXPECT_EQ(manager->getProject(media), project);
    // The current file stays set, so a different result below shows that currentProject() asks the
    // manager again and doesn't hold on to the earlier project.
    manager->removeProject(media);
    EXPECT_NE(app()->currentProject(), project);
}

// Records whether its paints ran inside the process's GL turn.
class TurnProbe : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    bool inTurn = false;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        // Sampled during the paint, since the turn is over again once the event has been
        // delivered.
        inTurn = Oryol::GLTurn::Held();
    }
};

TEST(StudioApplicationTest, WindowsComposedWithGLPaintInsideTheGLTurnOthersOutsideIt) {
    struct Row {
        bool glChild;
        bool inTurn;
    };
    // The probe is the same plain widget in both rows; only a QOpenGLWidget beside it in the
    // window changes what its paint should see.
    for (const Row row : {Row{true, true}, Row{false, false}}) {
        SCOPED_TRACE(row.glChild ? "window with a GL widget" : "raster window");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* probe = new TurnProbe;
        probe->setMinimumSize(40, 40);
        layout->addWidget(probe);
        if (row.glChild) layout->addWidget(new QOpenGLWidget);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe->paints > 0; }, 10000));
        EXPECT_EQ(probe->inTurn, row.inTurn);
        probe->update();
        // update() only queues a paint, so the count read here is still the old one and the wait
        // below needs a new paint.
        const int before = probe->paints;
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe->paints > before; }, 10000));
        EXPECT_EQ(probe->inTurn, row.inTurn);
        EXPECT_FALSE(Oryol::GLTurn::Held()) << "the turn ends with the event";
    }
}

// Both watches: the pipe the event loop reads, and the flag it looks at where there is no pipe.
TEST(StudioApplicationTest, TerminationSignalsReachTheObserverOnTheEventLoopNotInTheHandler) {
    std::vector<int> seen;
    bool onGuiThread = true;
    app()->setQuitSignalObserver([&](int signal) {
        seen.push_back(signal);
        // Combined over every call, so a single call on another thread leaves it false for good.
        onGuiThread = onGuiThread && QThread::currentThread() == app()->thread();
    });
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "flag" : "pipe");
        app()->watchQuitSignals(portable);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            seen.clear();
            ASSERT_EQ(std::raise(signal), 0);
            // raise() returns after the handler has run on this thread, so an empty list here
            // shows that the handler itself didn't call the observer.
            EXPECT_TRUE(seen.empty()) << "told from the handler";
            ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 10000));
            EXPECT_EQ(seen, std::vector<int>{signal});
        }
    }
    EXPECT_TRUE(onGuiThread);
    // The observer refers to locals of this test and has to go before they do.
    app()->setQuitSignalObserver(nullptr);
    app()->watchQuitSignals(false);
    // Six signals were raised, SIGTERM, SIGINT and SIGHUP in each mode; the later five don't
    // replace the first.
    EXPECT_EQ(app()->quitSignal(), SIGTERM) << "the first one";
}

// Under nohup a hang-up stays ignored; an interrupt ignored from the start (a background job of a
// script) still quits.
TEST(StudioApplicationTest, AHangUpIgnoredFromTheStartStaysIgnoredAnInterruptIsHandled) {
    // Both are ignored before the watch starts, the state a process may inherit from its parent.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    for (const bool portable : {false, true}) {
        app()->watchQuitSignals(portable);
        struct sigaction hangUp {};
        struct sigaction interrupt {};
        // With no new action given, sigaction() only reports the current one.
        ASSERT_EQ(sigaction(SIGHUP, nullptr, &hangUp), 0);
        ASSERT_EQ(sigaction(SIGINT, nullptr, &interrupt), 0);
        EXPECT_EQ(hangUp.sa_handler, SIG_IGN) << (portable ? "flag" : "pipe");
        EXPECT_NE(interrupt.sa_handler, SIG_IGN) << (portable ? "flag" : "pipe");
    }
    // Back to the default before watching again, so that the new watch doesn't find the hang-up
    // ignored.
    std::signal(SIGHUP, SIG_DFL);
    app()->watchQuitSignals(false);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Project files go below the documents folder of a home of the test's own.
    QTemporaryDir home;
    // HOME is set before the application is built, so paths it works out from then on lie below
    // the temporary folder. That folder is declared first and so outlives the application.
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    studio::StudioApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
