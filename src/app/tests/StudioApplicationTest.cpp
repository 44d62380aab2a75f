#include <gtest/gtest.h>

#include <QFile>
#include <QOpenGLWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>

#include "Core/GLTurn.h"
#include "app/StudioApplication.h"
#include "models/ProjectManager.h"

namespace {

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
    app()->setCurrentFile(media);
    const auto manager = app()->projectManager();
    const auto project = app()->currentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->source(), media);
    EXPECT_EQ(app()->currentProject(), project);
    // The project is the one the application's own manager holds for the file, and it stays there.
    EXPECT_EQ(app()->projectManager(), manager);
    EXPECT_EQ(manager->getProject(media), project);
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
        inTurn = Oryol::GLTurn::Held();
    }
};

TEST(StudioApplicationTest, WindowsComposedWithGLPaintInsideTheGLTurnOthersOutsideIt) {
    struct Row {
        bool glChild;
        bool inTurn;
    };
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
        const int before = probe->paints;
        ASSERT_TRUE(QTest::qWaitFor([&] { return probe->paints > before; }, 10000));
        EXPECT_EQ(probe->inTurn, row.inTurn);
        EXPECT_FALSE(Oryol::GLTurn::Held()) << "the turn ends with the event";
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Project files go below the documents folder of a home of the test's own.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    studio::StudioApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
