// A keyframe dragged past its neighbour on the window's timeline, then the Capture Mode export of
// the clip against what the player shows.
#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QQuickWidget>
#include <cmath>

#include "EditCommandsFixture.h"
#include "footage/PictureCompare.h"
#include "models/TimelineQuickWidget.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/keyframe/KeyFrameSettingsDock.h"

namespace vel_testing {
namespace {

constexpr int kPadding = 24;
constexpr int kKeyframeY = 45;

QDoubleSpinBox* panField(studio::KeyFrameSettingsDock* dock) {
    for (QDoubleSpinBox* field : dock->findChildren<QDoubleSpinBox*>()) {
        if (field->minimum() == -360 && field->maximum() == 360) return field;
    }
    return nullptr;
}

void typeInto(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

std::vector<QImage> decodeFrames(const QString& video, const QString& folder) {
    QDir().mkpath(folder);
    RunProcess({"ffmpeg", "-v", "error", "-y", "-i", video.toStdString(), (folder + "/frame%04d.png").toStdString()},
               std::chrono::seconds(120));
    std::vector<QImage> frames;
    for (int i = 1;; ++i) {
        QImage image(folder + QString("/frame%1.png").arg(i, 4, 10, QChar('0')));
        if (image.isNull()) break;
        frames.push_back(image.convertToFormat(QImage::Format_RGB888));
    }
    return frames;
}

TEST_F(EditCommandsTest, AKeyframeDraggedPastItsNeighbourStaysInOrderAndTheExportFollowsPlayback) {
    const Made clip = make(folder.filePath("clip"), true, [](FootageConfig& config) {
        config.width = 640;
        config.height = 320;
        config.duration = 4.4;
        config.fps = 25;
    });
    open(clip.path, true);
    pause();
    QTest::mouseClick(window->findChild<QPushButton*>("captureMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 1);
    studio::KeyFrameSettingsDock* dock = timeline()->keyframeDock();

    // Three keyframes looking three ways; the last one then dragged left past the second.
    const struct {
        int64_t time;
        const char* pan;
    } made[] = {{1000, "0"}, {3000, "90"}, {3600, "-90"}};
    for (const auto& k : made) {
        seek(k.time);
        // With a keyframe selected the command would only warn.
        timeline()->clearKeyframeSelection();
        const int before = keyframeCount();
        ModalBoxResponder responder;
        responder.arm("OK");
        action("action_add_keyframe")->trigger();
        ASSERT_FALSE(responder.answered()) << responder.seen().text.toStdString();
        ASSERT_EQ(keyframeCount(), before + 1);
        ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
        QDoubleSpinBox* pan = panField(dock);
        ASSERT_TRUE(pan);
        typeInto(pan, k.pan);
    }
    ASSERT_EQ(keyframeCount(), 3);
    const QString dragged = keyframes()->rows().last().name;

    QQuickWidget* quick = timeline()->timelineWidget()->quickWidget();
    const auto at = [&](int64_t timeMs) {
        return QPoint(kPadding + int(tracks()->timeMs2Position(timeMs)), kKeyframeY);
    };
    const auto mouse = [&](QEvent::Type type, QPoint where) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, where, quick->mapToGlobal(where),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(quick, &event);
    };
    const QPoint from = at(3600), to = at(2700);
    mouse(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 10; ++i) mouse(QEvent::MouseMove, from + (to - from) * i / 10);
    mouse(QEvent::MouseButtonRelease, to);
    ASSERT_TRUE(PumpUntil([&] { return keyframes()->rows().last().inTime != 3600; }));

    // In time order with times of their own, in the timeline and in the project alike.
    int64_t last = -1;
    for (const auto& row : keyframes()->rows()) {
        if (row.type != 0) continue;
        EXPECT_GT(row.inTime, last) << row.name.toStdString();
        last = row.inTime;
    }
    last = -1;
    std::vector<int64_t> times;
    for (const auto& k : app()->currentProject()->timeline().recording().keyframes()) {
        EXPECT_GT(k.keyFrame()->time, last) << k.name().toStdString();
        last = k.keyFrame()->time;
        times.push_back(last);
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(keyframes()->rows().last().name, dragged);
    EXPECT_EQ(app()->selectedKeyframe(), dragged);

    // The player's pictures at the keyframes and halfway along the first transition; times on
    // whole frames of the 25 fps clip.
    const auto onFrame = [](int64_t t) { return (t + 39) / 40 * 40; };
    const std::vector<int64_t> shownAt = {onFrame(times[0]), onFrame((times[0] + times[1]) / 2), onFrame(times[1]),
                                          onFrame(times[2])};
    app()->setSelectedKeyframe(QString());
    std::vector<QImage> shown;
    for (int64_t t : shownAt) {
        seek(t);
        shown.push_back(settledGrab());
        shown.back().save(folder.filePath(QString("shown_%1.png").arg(t)));
    }

    // Saved, then exported through the window's export command.
    action("action_save_file")->trigger();
    ASSERT_FALSE(window->isWindowModified());
    const QString out = folder.filePath("out");
    QDir().mkpath(out);
    const QString video = out + "/captured.mp4";
    exportThroughWindow(video, QSize(640, 360));

    const std::vector<QImage> frames = decodeFrames(video, folder.filePath("frames"));
    ASSERT_GE(frames.size(), size_t(shownAt.back() / 40 + 1));
    for (size_t i = 0; i < shownAt.size(); ++i) {
        SCOPED_TRACE(shownAt[i]);
        const QImage& frame = frames[size_t(shownAt[i] / 40)];
        frame.save(folder.filePath(QString("exported_%1.png").arg(shownAt[i])));
        const double db = scaledPsnr(frame, shown[i]);
        std::cout << "[ keyframes ] export against the player at " << shownAt[i] << " ms: " << db << " dB\n";
        EXPECT_GE(db, 30.0);
    }
    // The views differ: a test of the poses, not of a still picture.
    EXPECT_LT(scaledPsnr(shown[0], shown[2]), 20.0);
    EXPECT_LT(scaledPsnr(shown[2], shown[3]), 20.0);
}

}  // namespace
}  // namespace vel_testing
