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
#include <QQuickItem>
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

// Where a keyframe's dot is drawn on the timeline.
QPoint keyframeAt(studio::TimelineTracksModel* tracks, int64_t timeMs) {
    return QPoint(kPadding + int(tracks->timeMs2Position(timeMs)), kKeyframeY);
}

// The left button pressed, moved with or released over the timeline.
void mouse(QQuickWidget* quick, QEvent::Type type, QPoint where) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, where, quick->mapToGlobal(where), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(quick, &event);
}

// The middle of the selected keyframe's dot (drawn pink) on the keyframes' line of the timeline's
// picture; -1 when there is none.
int selectedDotIn(const QImage& timeline) {
    int first = -1, last = -1;
    for (int x = 0; x < timeline.width(); ++x) {
        const QColor c = timeline.pixelColor(x, kKeyframeY);
        if (c.red() > 200 && c.green() > 90 && c.green() < 160 && c.blue() > 90 && c.blue() < 160) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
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
    const QPoint from = keyframeAt(tracks(), 3600), to = keyframeAt(tracks(), 2700);
    mouse(quick, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 10; ++i) mouse(quick, QEvent::MouseMove, from + (to - from) * i / 10);
    mouse(quick, QEvent::MouseButtonRelease, to);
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

// While a keyframe is dragged past its neighbour, its dot and its "Time:" tip show where it will
// land, clear of the neighbour, and it lands there on release.
TEST_F(EditCommandsTest, ADraggedKeyframeShowsWhereItWillLandWhileItMoves) {
    const Made clip = make(folder.filePath("clip"), true, [](FootageConfig& config) {
        config.duration = 4.0;
        config.fps = 25;
    });
    open(clip.path, true);
    pause();
    QTest::mouseClick(window->findChild<QPushButton*>("captureMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 1);
    for (int64_t t : {1000, 3000}) {
        seek(t);
        timeline()->clearKeyframeSelection();
        action("action_add_keyframe")->trigger();
    }
    ASSERT_EQ(keyframeCount(), 2);
    QQuickWidget* quick = timeline()->timelineWidget()->quickWidget();
    const auto picture = [&] {
        QCoreApplication::processEvents();
        return quick->grabFramebuffer();
    };
    // The keyframe added last is the selected one.
    const int before = selectedDotIn(picture());
    ASSERT_NEAR(before, keyframeAt(tracks(), 3000).x(), 1) << "the selected dot";

    const QPoint from = keyframeAt(tracks(), keyframes()->rows().last().inTime);
    const QPoint to = keyframeAt(tracks(), 500);
    mouse(quick, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 10; ++i) mouse(quick, QEvent::MouseMove, from + (to - from) * i / 10);
    const QImage dragging = picture();
    dragging.save(folder.filePath("dragging.png"));
    const int during = selectedDotIn(dragging);
    // The tip of the keyframe's marker, which the delegate's items hold.
    QObject* tip = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QObject* child : item->children()) {
            if (child->inherits("QQuickToolTip") && child->property("text").toString().startsWith("Time:")) tip = child;
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(quick->rootObject());
    ASSERT_TRUE(tip) << "no \"Time:\" tip";
    const QString tipText = tip->property("text").toString();
    EXPECT_TRUE(tip->property("visible").toBool());
    auto* tipMarker = tip->property("parent").value<QQuickItem*>();
    ASSERT_TRUE(tipMarker);
    const double tipX = tipMarker->mapToScene(QPointF(tip->property("x").toReal(), 0)).x();

    mouse(quick, QEvent::MouseButtonRelease, to);
    ASSERT_TRUE(PumpUntil([&] { return keyframes()->rows().last().inTime != 3000; }));
    const int64_t landed = keyframes()->rows().last().inTime;
    const int after = selectedDotIn(picture());

    // Drawn during the drag where it landed: beside its neighbour, not under the pointer.
    EXPECT_EQ(during, after) << "picture in " << folder.path().toStdString();
    EXPECT_NEAR(after, keyframeAt(tracks(), landed).x(), 1);
    EXPECT_GT(during, to.x() + 4);
    EXPECT_GT(landed, keyframes()->rows().first().inTime);
    EXPECT_EQ(tipText, QString("Time: %1 ").arg(landed / 1000.0, 0, 'f', 1));
    EXPECT_NEAR(tipX, during - 4, 2) << "the tip stands over the dot's left edge";
    folder.setAutoRemove(!HasFailure());
}

}  // namespace
}  // namespace vel_testing
