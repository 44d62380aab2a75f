// A project previewer on a small GL widget, with the waits its tests share: on the render thread,
// for a seek to be shown, for a screenshot to be written.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/private/qt/OryolWidget.h"
#include "Media/RenderFrameGroup.h"
#include "ProjectFootage.h"
#include "RenderingTestSupport.h"
#include "Renderer/HybridRender.h"
#include "Source/Source.h"
#include "app/StudioApplication.h"
#include "project/Project.h"
#include "project/model/ProjectEditor.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"

// SetUp makes the widget, project and editor; the previewer exists only after OpenVideo or
// OpenStill. Prepare, the seeks, the screenshots and everything that runs on the render thread
// need one of those two calls first.
class PreviewerFixture : public ::testing::Test {
protected:
    static studio::StudioApplication* App() { return qobject_cast<studio::StudioApplication*>(qApp); }

    void SetUp() override {
        widget = std::make_unique<Oryol::OryolWidget>();
        widget->resize(384, 192);
        widget->show();
        project = std::make_shared<studio::Project>();
        editor = std::make_shared<studio::ProjectEditor>(project);
        // This state belongs to the application and outlives a test, so it is reset to keep one
        // test's file, mode or keyframe out of the next.
        App()->setCurrentFile(QString());
        App()->setPreviewerMode(0);
        App()->setSelectedKeyframe(QString());
    }
    void TearDown() override {
        // The previewer holds a raw pointer to the widget, so it is released and dropped before
        // the widget goes.
        if (previewer) previewer->Release();
        previewer.reset();
        widget.reset();
    }

    void OpenVideo(const std::vector<std::string>& files) {
        // The list must not be empty, as front() has no defined result then. The clip is added
        // before the previewer is built on the project.
        App()->setCurrentFile(QString::fromStdString(files.front()));
        ASSERT_TRUE(editor->AddVideoClip(files, 0, 0, -1));
        previewer = std::make_shared<studio::ProjectPreviewer>(project, widget.get());
    }
    void OpenStill(const QString& path) {
        App()->setCurrentFile(path);
        ASSERT_TRUE(editor->AddImageSequence(path, 2000, 30.0f, -1));
        previewer = std::make_shared<studio::ProjectPreviewer>(project, widget.get());
    }
    void Prepare() {
        // The spy is connected before Prepare is called, so a signal sent during the call is
        // counted too.
        QSignalSpy prepared(previewer.get(), &studio::ProjectPreviewer::prepared);
        previewer->Prepare();
        ASSERT_TRUE(vel_testing::WaitFor([&] { return prepared.count() == 1; }));
    }
    // Runs the task on the render thread and waits for it.
    void OnRenderThread(const std::function<void()>& task) {
        // Atomic because the render thread sets it and the test thread polls it. It is set after
        // the task, so whatever the task wrote can be read once the wait ends.
        std::atomic<bool> done{false};
        previewer->render->PostTask([&] {
            task();
            done = true;
        });
        ASSERT_TRUE(vel_testing::WaitFor([&] { return done.load(); }));
    }
    // Waits until the condition, read on the render thread, holds.
    bool WaitOnRender(const std::function<bool()>& condition) {
        // Each poll posts the condition as a new task; a poll that fails to run it counts as not
        // yet true.
        return vel_testing::WaitFor([&] {
            bool holds = false;
            OnRenderThread([&] { holds = condition(); });
            return holds;
        });
    }
    double ShownTime() {
        // -1 stands for no source or no frame group, which no seek to a time of 0 or later can
        // match.
        double time = -1;
        OnRenderThread([&] {
            auto group =
                previewer->render->GetSource() ? previewer->render->GetSource()->GetRenderFrameGroup() : nullptr;
            time = group ? group->GetTimestamp() : -1;
        });
        return time;
    }
    void SeekAndShow(int64_t ms) {
        QSignalSpy seeked(previewer.get(), &studio::ProjectPreviewer::seekCompleted);
        previewer->SeekTo(ms);
        // Two waits: the seek has to be reported complete, and then the frame with that time has
        // to be the current one. The times are compared exactly, so ms must be the timestamp of a
        // real frame.
        ASSERT_TRUE(vel_testing::WaitFor([&] { return seeked.count() >= 1; }));
        ASSERT_TRUE(vel_testing::WaitFor([&] { return ShownTime() == double(ms); })) << "shown " << ShownTime();
    }
    QImage Screenshot(const QString& name) {
        const QString path = vel_testing::TempFolder("shots") + "/" + name;
        // Removes a picture from an earlier run, which could otherwise be loaded as this one.
        QFile::remove(path);
        // The picture is complete and tagged once the delegate says so, not when a file appears.
        QObject receiver;
        // Plain bools are enough: the queued connection runs the handler in the receiver's thread,
        // which is the test's own. The connection ends with the receiver, so no late signal
        // reaches these locals after the return.
        bool finished = false, saved = false;
        QObject::connect(
            previewer->delegate.get(), &studio::ProjectRenderDelegate::screenshotFinished, &receiver,
            [&](const QString& shot, bool ok) {
                // Ignores the report of a screenshot with another path.
                if (shot != path) return;
                finished = true;
                saved = ok;
            },
            Qt::QueuedConnection);
        previewer->TakeScreenshot(path);
        QImage image;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. After
        // a failed load the image is null, which callers can test.
        EXPECT_TRUE(vel_testing::WaitFor([&] { return finished; })) << name.toStdString();
        EXPECT_TRUE(saved) << name.toStdString();
        EXPECT_TRUE(image.load(path)) << name.toStdString();
        // Nothing is left beside it.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({"." + name + "*"}, QDir::Hidden | QDir::Files),
                  QStringList());
        return image;
    }

    // Members are destroyed in reverse order, so the previewer would go before the widget even
    // without TearDown; keep the widget first.
    std::unique_ptr<Oryol::OryolWidget> widget;
    std::shared_ptr<studio::Project> project;
    std::shared_ptr<studio::ProjectEditor> editor;
    std::shared_ptr<studio::ProjectPreviewer> previewer;
};
