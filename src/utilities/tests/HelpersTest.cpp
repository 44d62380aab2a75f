/*
 * Checks media helpers against independent sources: ffprobe for durations and bit rates, ffmpeg's
 * decoder for snapshots, and pictures and files that the tests write themselves. Further tests
 * replay a recording into a project, reveal paths through a replaceable launcher, and try style
 * sheets, elided names and a folder validator. The launcher and the style sheet are shared by the
 * whole process, so the tests that change them restore or clear them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QValidator>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

#include "RunProcess.h"
#include "ShellTestSupport.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "utilities/FilePathValidator.h"
#include "utilities/helpers.h"

namespace {

using studio::util::Helpers;
using vel_testing::probe;

const std::map<std::string, std::string>& files() { return vel_testing::generatedFootage(); }
QString q(const std::string& path) { return QString::fromStdString(path); }
std::string dir() { return vel_testing::scratch("helpers"); }

// ffmpeg's own BGR decode of a file's first frame.
cv::Mat ffmpegFrame(const std::string& file, int width, int height) {
    // OpenCV takes rows before columns, hence height first. A freshly allocated matrix has no gaps
    // between rows, so the raw bgr24 output can be copied in one block.
    cv::Mat frame(height, width, CV_8UC3);
    const vel_testing::ProcessResult ffmpeg =
        vel_testing::RunProcess({"ffmpeg", "-v", "error", "-ss", "0", "-i", file, "-frames:v", "1", "-pix_fmt", "bgr24",
                                 "-f", "rawvideo", "-"});
    // Too little output, as from a failed run, gives an empty Mat, which callers must check for
    // before comparing.
    if (ffmpeg.out.size() < frame.total() * 3) return cv::Mat();
    std::memcpy(frame.data, ffmpeg.out.data(), frame.total() * 3);
    return frame;
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    double most = 0;
    // No location is asked for, which is what lets minMaxLoc take a three-channel image and report
    // the largest value over all channels.
    cv::minMaxLoc(cv::abs(a - b) + cv::abs(b - a), nullptr, &most);
    return most;
}

TEST(HelpersTest, DurationAndBitRateAgreeWithFfprobe) {
    const std::string single = files().at("4k");
    const std::string first = files().at("pair00");
    const std::string second = files().at("pair10");
    // ffprobe prints seconds, so 2.5 becomes 2500 ms; the cast drops fractions of a millisecond.
    auto durationMs = [](const std::string& f) { return int64_t(std::stod(probe(f, "format=duration")) * 1000); };
    auto bitRate = [](const std::string& f) { return std::stoll(probe(f, "format=bit_rate")); };

    EXPECT_EQ(Helpers::mediaDuration(q(single)), durationMs(single));
    // Either file of a pair must give the same answer, the shorter of the two durations: 2000 and
    // 1960 ms would give 1960.
    EXPECT_EQ(Helpers::mediaDuration(q(first)), std::min(durationMs(first), durationMs(second)));
    EXPECT_EQ(Helpers::mediaDuration(q(second)), std::min(durationMs(first), durationMs(second)));
    // A second stream without its first counts as 0, just like an empty path.
    EXPECT_EQ(Helpers::mediaDuration(q(files().at("lone10"))), 0);
    EXPECT_EQ(Helpers::mediaDuration(QString()), 0);

    EXPECT_EQ(Helpers::getBitRate(q(single)), bitRate(single));
    // The expectation for a pair is twice the first file's rate, not the sum of both files' rates.
    EXPECT_EQ(Helpers::getBitRate(q(first)), 2 * bitRate(first));
    EXPECT_EQ(Helpers::getBitRate(q(files().at("text"))), 0);
    EXPECT_EQ(Helpers::getBitRate(q(dir() + "/missing.mp4")), 0);
    EXPECT_EQ(Helpers::getBitRate(QString()), 0);
}

TEST(HelpersTest, FileSizesInMebibytes) {
    const QString path = q(dir() + "/three.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize sets the length without any content being written: 3 * 1024 * 1024 = 3145728 bytes,
    // which is 3.0 when divided by 1048576.
    ASSERT_TRUE(file.resize(3 * 1024 * 1024));
    file.close();
    EXPECT_FLOAT_EQ(Helpers::fileSizeMB(path), 3.0f);
    EXPECT_FLOAT_EQ(Helpers::fileSizeMB(q(dir() + "/missing.bin")), 0.0f);
    EXPECT_FLOAT_EQ(Helpers::fileSizeMB(QString()), 0.0f);
}

TEST(HelpersTest, SnapshotOfAPairPutsTheTwoLensesSideBySide) {
    cv::Mat image;
    // The path given is the pair's second file, yet the first file's lens must still land in the
    // left half.
    Helpers::getSnapshot(q(files().at("pair10")), image, 0);
    ASSERT_EQ(image.cols, 5760);
    ASSERT_EQ(image.rows, 2880);
    ASSERT_EQ(image.type(), CV_8UC3);
    const cv::Mat left = ffmpegFrame(files().at("pair00"), 2880, 2880);
    const cv::Mat right = ffmpegFrame(files().at("pair10"), 2880, 2880);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    // A limit above 0 leaves room for rounding between two separate colour conversions.
    EXPECT_LE(maxDifference(image(cv::Rect(0, 0, 2880, 2880)), left), 2);
    EXPECT_LE(maxDifference(image(cv::Rect(2880, 0, 2880, 2880)), right), 2);

    cv::Mat single;
    Helpers::getSnapshot(q(files().at("4k")), single, 0);
    // A single 2:1 stream keeps its own size; nothing is joined to it.
    EXPECT_EQ(single.size(), cv::Size(640, 320));
}

TEST(HelpersTest, SnapshotOfAStackedPhotoAndTheUnchangedCases) {
    const std::string stacked = dir() + "/stacked.png";
    // Rows come first, so the picture is 1000 wide and 2000 high. Channels are in BGR order: the
    // upper square is red and the lower one, filled next, is blue.
    cv::Mat picture(2000, 1000, CV_8UC3, cv::Scalar(0, 0, 255));
    picture(cv::Rect(0, 1000, 1000, 1000)).setTo(cv::Scalar(255, 0, 0));
    ASSERT_TRUE(cv::imwrite(stacked, picture));
    cv::Mat image;
    Helpers::getSnapshot(q(stacked), image, 0);
    // Size takes the width first. The upper square goes left and the lower one right, so in row
    // 500 column 500 is red and column 1500 blue.
    ASSERT_EQ(image.size(), cv::Size(2000, 1000));
    EXPECT_EQ(image.at<cv::Vec3b>(500, 500), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(image.at<cv::Vec3b>(500, 1500), cv::Vec3b(255, 0, 0));

    const std::string portrait = dir() + "/portrait.png";
    // At 1000 wide and 1500 high the photo is upright but not 1:2, so it does not divide into two
    // squares.
    ASSERT_TRUE(cv::imwrite(portrait, cv::Mat(1500, 1000, CV_8UC3, cv::Scalar(1, 2, 3))));

    // Two streams that are not two squares of one size.
    const std::string pairDir = dir() + "/oblong";
    QDir().mkpath(q(pairDir));
    const std::string oblong0 = pairDir + "/VID_20260101_120000_00_001.mp4.velv";
    const std::string oblong1 = pairDir + "/VID_20260101_120000_10_001.mp4.velv";
    // QFile::copy refuses to overwrite, so files left by an earlier run would fail the assertions
    // below.
    QFile::remove(q(oblong0));
    QFile::remove(q(oblong1));
    ASSERT_TRUE(QFile::copy(q(files().at("4k")), q(oblong0)));
    ASSERT_TRUE(QFile::copy(q(files().at("4k")), q(oblong1)));

    // A null line means that no log text is checked for the row, only that the image stays as it
    // was.
    struct Row {
        const char* label;
        std::string path;
        const char* line;
    };
    const Row rows[] = {
        {"portrait photo", portrait, "not two stacked lens images"},
        {"oblong pair", oblong0, "not two squares of one size"},
        {"missing video", dir() + "/missing.mp4", "Failed to open file for snapshot."},
        {"text", files().at("text"), nullptr},
        {"empty", "", nullptr},
    };
    for (const Row& row : rows) {
        const cv::Mat before(4, 4, CV_8UC3, cv::Scalar(9, 9, 9));
        // Copying a cv::Mat shares its pixel buffer, so an equal data pointer after the call shows
        // that the output was neither reallocated nor replaced.
        cv::Mat kept = before;
        vel_testing::LogCapture log;
        Helpers::getSnapshot(q(row.path), kept, 0);
        EXPECT_EQ(kept.data, before.data) << row.label;
        EXPECT_EQ(kept.size(), cv::Size(4, 4)) << row.label;
        if (row.line) {
            EXPECT_EQ(log.count("V", row.line), 1) << row.label;
        }
    }
}

TEST(HelpersTest, ApplyRecordingReplaysKeyframesAndWellFormedTransitions) {
    auto keyframe = [](const char* name) {
        return studio::TransitionKeyFrame(name, std::make_shared<studio::KeyFrame>());
    };
    struct Row {
        const char* connection;
        int animations;
    };
    // Only neighbouring keyframes make an animation, as a-b and b-c do. a-c names two that exist
    // but skips b, a-x names one that does not exist, and the rest are not of the form name-name.
    const Row rows[] = {{"a-b", 1}, {"a-b-c", 0}, {"a-", 0}, {"a-x", 0}, {"", 0}, {"b-c", 1}, {"a-c", 0}};
    for (const Row& row : rows) {
        auto recording = std::make_shared<studio::RecordingModel>();
        recording->addKeyframe(keyframe("a"));
        recording->addKeyframe(keyframe("b"));
        recording->addKeyframe(keyframe("c"));
        recording->addTransition(studio::Transition(row.connection, 3));
        auto project = std::make_shared<studio::Project>();
        Helpers::applyRecording(project, recording);
        // A rejected transition must not cost the keyframes: all three arrive whatever the
        // connection is.
        EXPECT_EQ(project->GetRender()->keyFrames().size(), 3) << row.connection;
        const auto animations = project->GetRender()->animations();
        ASSERT_EQ(animations.size(), row.animations) << row.connection;
        if (row.animations) {
            EXPECT_EQ(animations[0]->easing(), 3);
            // The first letter of the connection names the start, so b-c must run from the
            // keyframe added as b.
            EXPECT_EQ(animations[0]->from(), recording->keyframe(QString(row.connection).left(1)).keyFrame());
        }
    }

    auto project = std::make_shared<studio::Project>();
    // The project gets a keyframe of its own first, so the empty list below proves that applying a
    // recording clears what was there even if the recording brings no keyframes.
    project->GetRender()->AddKeyFrame(std::make_shared<studio::KeyFrame>());
    auto onlyTransitions = std::make_shared<studio::RecordingModel>();
    onlyTransitions->addTransition(studio::Transition("a-b", 1));
    Helpers::applyRecording(project, onlyTransitions);
    EXPECT_TRUE(project->GetRender()->keyFrames().isEmpty());
    // A null project and a null recording must both be tolerated; it is enough that these calls
    // return.
    Helpers::applyRecording(nullptr, onlyTransitions);
    Helpers::applyRecording(project, nullptr);
}

// Stands in for the desktop: it writes down each request as text instead of carrying it out. The
// constructor argument fixes whether a file manager is reported, which selects the branch under
// test.
class CapturingLauncher : public studio::util::DesktopLauncher {
public:
    explicit CapturingLauncher(bool fileManager) : fileManager_(fileManager) {}
    bool hasFileManager() override { return fileManager_; }
    void callFileManager(const QString& method, const QUrl& url) override { calls << method + " " + url.toString(); }
    bool openUrl(const QUrl& url) override {
        calls << "open " + url.toString();
        return true;
    }
    QStringList calls;

private:
    bool fileManager_;
};

TEST(HelpersTest, RevealGoesToTheFileManagerOrOpensTheFolder) {
    const QString folder = q(dir() + "/reveal folder");
    QDir().mkpath(folder);
    const QString file = folder + "/clip.mp4";
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    const QString folderUrl = QUrl::fromLocalFile(folder).toString();
    const QString fileUrl = QUrl::fromLocalFile(file).toString();
    struct Row {
        bool fileManager;
        QString path;
        QString call;
    };
    // With a file manager, files and folders use different methods. Without one, a file falls back
    // to opening the folder that contains it, and a folder opens itself.
    const Row rows[] = {
        {true, file, "ShowItems " + fileUrl},
        {true, folder, "ShowFolders " + folderUrl},
        {false, file, "open " + folderUrl},
        {false, folder, "open " + folderUrl},
    };
    for (const Row& row : rows) {
        auto launcher = std::make_shared<CapturingLauncher>(row.fileManager);
        // The launcher is global, so the previous one is kept and put back straight after the
        // call.
        const auto previous = Helpers::setDesktopLauncher(launcher);
        Helpers::revealInExplorer(row.path);
        Helpers::setDesktopLauncher(previous);
        // Comparing the whole list also rules out a second request, such as opening the folder
        // after the file manager was called.
        EXPECT_EQ(launcher->calls, QStringList{row.call});
    }
}

TEST(HelpersTest, StyleSheetsAndElidedTexts) {
    const QString sheet = q(dir() + "/style.qss");
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The ü takes two bytes in UTF-8, so the comparison holds only if the loader decodes the file
    // as UTF-8.
    file.write(QString("QLabel#ü { color: red; }").toUtf8());
    file.close();
    Helpers::loadStyleSheet(sheet);
    EXPECT_EQ(qApp->styleSheet(), QString("QLabel#ü { color: red; }"));
    // A file that cannot be read must leave the current style sheet in place, not clear it.
    Helpers::loadStyleSheet(q(dir() + "/missing.qss"));
    EXPECT_EQ(qApp->styleSheet(), QString("QLabel#ü { color: red; }"));
    // The sheet applies to the whole application and would otherwise carry over into later tests.
    qApp->setStyleSheet(QString());

    const QFont font;
    const QString longText = QString("VID_20260101_120000_00_001").repeated(4) + ".velv";
    const QString shortText = "a.velv";
    // The 109-character name must fit 220 pixels and keep its ending, so the ellipsis cannot
    // simply cut off the tail.
    const QString elided = Helpers::elidedText(longText, font, 220);
    EXPECT_NE(elided, longText);
    EXPECT_TRUE(elided.contains(QChar(0x2026)));
    EXPECT_TRUE(elided.endsWith(".velv"));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(elided), 220);
    EXPECT_EQ(Helpers::elidedText(shortText, font, 220), shortText);
    EXPECT_EQ(Helpers::elidedText(QString(), font, 220), QString());
}

TEST(HelpersTest, TheFolderValidator) {
    studio::FilePathValidator validator("/home/me/Videos", nullptr);
    struct Row {
        QString input;
        QValidator::State state;
    };
    // Intermediate marks text that more typing can complete, such as a trailing slash or an empty
    // field. Invalid marks what typing on cannot mend: no leading slash, a backslash, a double
    // slash or an asterisk.
    const Row rows[] = {
        {"/home/me/Videos/Export_1", QValidator::Acceptable},
        {"/home/me/My Videos", QValidator::Acceptable},
        {QString::fromUtf8("/Vidéos/été-2026.v2"), QValidator::Acceptable},
        {"/home/me/Videos/", QValidator::Intermediate},
        {"/", QValidator::Intermediate},
        {"", QValidator::Intermediate},
        {"home/me", QValidator::Invalid},
        {"C:/Videos", QValidator::Invalid},
        {"/home\\me", QValidator::Invalid},
        {"/home//me", QValidator::Invalid},
        {"/home/me*", QValidator::Invalid},
    };
    for (const Row& row : rows) {
        // validate takes its text by non-const reference, so each row works on a copy.
        QString input = row.input;
        int pos = 0;
        EXPECT_EQ(validator.validate(input, pos), row.state) << row.input.toStdString();
    }
    QString entered = "C:/Videos";
    // fixup replaces the rejected entry with the folder that was passed to the constructor.
    validator.fixup(entered);
    EXPECT_EQ(entered, "/home/me/Videos");
}

}  // namespace
