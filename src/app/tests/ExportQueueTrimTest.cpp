// Trimmed clips exported through the video dialog: the frames, sound and projection of the file.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <cmath>
#include <initializer_list>

#include "ExportQueueFixture.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "widgets/common/ProgressButton.h"

namespace vel_testing {
namespace {

// The trim leaves the window modified, so the export action raises the save question before the
// settings dialog; the file is probed only after the wait, when the queue has finished writing it.
TEST_F(ExportQueueTest, AVelmora4KClipExportedThroughTheVideoDialogIsTheTrimmedEquirectangularMp4) {
    const QString clip = makeClip(clipConfig("Velmora 4K", 640, 2.0, 30), folder_->filePath("velmora4k"));
    ASSERT_FALSE(clip.isEmpty());
    window().openFiles(clip);
    ASSERT_EQ(app()->currentFile(), clip);
    showTaskList();
    auto* tracks = window().findChild<studio::TimelinePanel*>()->timelineWidget()->tracksModel();
    ASSERT_NE(tracks, nullptr);
    // Both points are in seconds. With 0.5 and 1.5 they cut at both ends of the two second clip,
    // so an export that ignored either point would have the wrong frame count.
    tracks->setTrimIn(0.5);
    tracks->setTrimOut(1.5);
    ASSERT_TRUE(window().isWindowModified());

    // The path is put together by hand from the output folder and the name typed into the dialog
    // below, so the two must change together.
    const QString dest = out_ + "/velmora4k.mp4";
    // The script has to exist before the action is triggered, because it answers the dialogs that
    // come up during that call, in the order of its steps.
    DialogScript script({click("OK"), {"", [](QDialog* dialog) {
                                           dialog->findChild<QLineEdit*>("outWidth")->setText("320");
                                           dialog->findChild<QLineEdit*>("outHeight")->setText("160");
                                           dialog->findChild<QLineEdit*>("fileName")->setText("velmora4k");
                                           dialog->findChild<QPushButton*>("videoOkButton")->click();
                                       }}});
    window().findChild<QAction*>("action_export")->trigger();
    ASSERT_EQ(script.failure(), "");
    // The count is asserted, not just expected, because the checks below index both entries.
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0].text, "The changes you made hasn't been saved.\nDo you want to save your changes?");
    EXPECT_FALSE(window().isWindowModified()) << "saved before the export";
    EXPECT_EQ(script.seen()[1].className, "studio::VideoExportSettings");
    ASSERT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();

    // Saving a pixmap does not create missing directories, so the folder is made first. No
    // expectation rests on the two images.
    QDir().mkpath(STUDIO_TEST_OUTPUT);
    tasks()->grab().save(QStringLiteral(STUDIO_TEST_OUTPUT) + "/export_queue_task_list.png");
    window()
        .menuBar()
        ->cornerWidget(Qt::TopRightCorner)
        ->grab()
        .save(QStringLiteral(STUDIO_TEST_OUTPUT) + "/export_queue_corner.png");
    EXPECT_EQ(window().findChild<studio::ProgressButton*>("progressButton")->text(), "1/1");

    EXPECT_EQ(probeValue(dest, "stream", "codec_name"), "h264");
    // The size is the one typed into the dialog. Its 2:1 shape is that of an equirectangular
    // frame, 360 by 180 degrees.
    EXPECT_EQ(probeValue(dest, "stream", "width"), "320");
    EXPECT_EQ(probeValue(dest, "stream", "height"), "160");
    // One second at 30 frames a second: the trim is the span [start, end).
    EXPECT_EQ(probeValue(dest, "stream", "nb_frames").toInt(), 30);
    EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), 1.0, 0.1);
    int code = -1;
    // The projection is held as side data of the video stream; codec, size and frame count would
    // read the same without it.
    const std::string sideData =
        vel_testing::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "stream_side_data", "-of", "flat", dest.toStdString()},
                                &code);
    EXPECT_NE(sideData.find("Spherical Mapping"), std::string::npos) << sideData;
}

// Trims exported one after another; each row is its own clip.
class ExportQueueTrimTest : public ExportQueueTest {
protected:
    // Tables are written as brace lists, so member order matters: {25, 0.5, 2.5} is 25 fps from
    // 0.5 s to 2.5 s.
    struct Row {
        int fps;
        double trimIn, trimOut;
    };

    // Returns void because the ASSERT macros need it. A failed one leaves this function at once,
    // so the remaining rows are not run.
    void exportTrims(std::initializer_list<Row> table) {
        showTaskList();
        for (const Row& row : table) {
            SCOPED_TRACE(::testing::Message() << row.fps << " fps, " << row.trimIn << "-" << row.trimOut);
            auto config = clipConfig("Velmora 4K", 320, 3.0, row.fps);
            config.audio = true;
            // The name carries the rate and the start in whole milliseconds: 30 fps from 59/30 s
            // gives trim_30_1966. Rows of one test that share both would share clip and
            // destination paths.
            const QString name = QString("trim_%1_%2").arg(row.fps).arg(int(row.trimIn * 1000));
            const QString clip = makeClip(config, folder_->filePath(name));
            ASSERT_FALSE(clip.isEmpty());
            window().openFiles(clip);
            ASSERT_EQ(app()->currentFile(), clip);
            auto* tracks = window().findChild<studio::TimelinePanel*>()->timelineWidget()->tracksModel();
            tracks->setTrimIn(row.trimIn);
            tracks->setTrimOut(row.trimOut);
            const QString dest = out_ + "/" + name + ".mp4";
            DialogScript script({click("OK"), {"", [&](QDialog* dialog) {
                                                   dialog->findChild<QLineEdit*>("fileName")->setText(name);
                                                   dialog->findChild<QPushButton*>("videoOkButton")->click();
                                               }}});
            window().findChild<QAction*>("action_export")->trigger();
            ASSERT_EQ(script.failure(), "");
            ASSERT_TRUE(waitFinished({dest})) << statusOf(dest).toStdString();

            const double span = row.trimOut - row.trimIn;
            // Rounding keeps a product that lands a hair under a whole number from losing a frame:
            // 0.3 to 1.7 at 30 fps is 42.
            const int frames = int(std::lround(span * row.fps));
            EXPECT_EQ(probeValue(dest, "stream", "nb_frames").toInt(), frames);
            // The tolerance is far below one frame even at 60 fps (16.7 ms), so a missing or extra
            // frame fails here.
            EXPECT_NEAR(probeValue(dest, "stream", "duration").toDouble(), double(frames) / row.fps, 0.0015);
            // Sound ends with the pictures, give or take one AAC frame.
            EXPECT_NEAR(probeValue(dest, "stream", "duration", "a:0").toDouble(), span, 1024.0 / 48000 + 0.001);
            // The container lasts as long as its longest stream, so it needs the same slack as the
            // sound, about 22 ms.
            EXPECT_NEAR(probeValue(dest, "format", "duration", "").toDouble(), span, 1024.0 / 48000 + 0.001);
        }
    }
};

// Two rows a test, so that each stays well inside the time a test may take under the race detector.
TEST_F(ExportQueueTrimTest, ATrimExportsExactlyItsSpanOfFramesAndAsMuchSoundAtFilmAndPalRates) {
    exportTrims({{24, 0, 2.0}, {25, 0.5, 2.5}});
}

TEST_F(ExportQueueTrimTest, ATrimExportsExactlyItsSpanOfFramesAndAsMuchSoundAtNtscRate) {
    // Sixty frames at 29.97 would last 2.002 s, outside the 1.5 ms tolerance, so the first row
    // also proves that the rate stays at 30.
    exportTrims({{30, 0, 2.0}, {30, 0.3, 1.7}});
}

TEST_F(ExportQueueTrimTest, ATrimExportsExactlyItsSpanOfFramesAndAsMuchSoundAtDoubleRateAndOnFrameTimes) {
    // The last row's points are the times of frames 59 and 89, as the timeline sets them.
    exportTrims({{60, 0.25, 2.0}, {30, 59 / 30.0, 89 / 30.0}});
}

// Clips at rates the export does not write (it writes them at 29.97) keep their length and their
// sound: frames are repeated or dropped by time.
TEST_F(ExportQueueTest, ClipsAtRatesTheExportDoesNotWriteKeepTheirLengthAndSound) {
    showTaskList();
    // One rate on each side of the output rate: two seconds hold 30 frames at 15 fps and 96 at 48,
    // against about 60 in the export.
    for (int fps : {15, 48}) {
        SCOPED_TRACE(::testing::Message() << fps << " fps");
        auto config = clipConfig("Velmora 4K", 320, 2.0, fps);
        config.audio = true;
        const QString clip = makeClip(config, folder_->filePath(QString("rate_%1").arg(fps)));
        ASSERT_FALSE(clip.isEmpty());
        const QStringList dests = queueBatch({clip});
        ASSERT_EQ(dests.size(), 1);
        ASSERT_TRUE(waitFinished(dests)) << statusOf(dests[0]).toStdString();
        // One output frame, about 33.4 ms. Two seconds is not a whole number of them (59.94), so
        // the length can only match to within a frame.
        const double frame = 1001.0 / 30000;
        EXPECT_EQ(probeValue(dests[0], "stream", "r_frame_rate"), "30000/1001");
        const double video = probeValue(dests[0], "stream", "duration").toDouble();
        EXPECT_NEAR(video, 2.0, frame);
        // Sound is held against the measured picture length, not the nominal 2.0, since what
        // matters here is that the two end together.
        EXPECT_NEAR(probeValue(dests[0], "stream", "duration", "a:0").toDouble(), video, frame);
    }
}

}  // namespace
}  // namespace vel_testing
