#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "DialogsTestSupport.h"
#include "ExportDialogsFixture.h"
#include "RunProcess.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"
#include "utilities/helpers.h"
#include "widgets/dialogs/PropertiesDialog.h"

namespace {

using vel_testing::FootageConfig;

QString text(QWidget& dialog, const char* name) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit ? edit->text() : QString();
}

class PropertiesDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = new QTemporaryDir; }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    static FootageConfig small(const std::string& camera) {
        FootageConfig c;
        c.camera = camera;
        c.width = 320;
        c.height = 160;
        c.duration = 0.2;
        c.fps = 30;
        return c;
    }

    static QString make(const FootageConfig& config, const QString& name, bool photo = false) {
        return vel_testing::generateFootage(config, folder_->path() + "/" + name, photo);
    }

    static QString sparse(qint64 bytes) {
        const QString path = folder_->path() + "/size_" + QString::number(bytes) + ".bin";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(bytes));
        return path;
    }

    static QTemporaryDir* folder_;
};

QTemporaryDir* PropertiesDialogTest::folder_ = nullptr;

TEST_F(PropertiesDialogTest, FileSizesUseStrictThresholds) {
    const std::pair<qint64, const char*> rows[] = {
        {512, "0.50KB"},           {1048575, "1024.00KB"}, {1048576, "1.00MB"},
        {1073741824, "1024.00MB"}, {1100000000, "1.02GB"}, {5368709120LL, "5.00GB"},
    };
    for (const auto& row : rows) {
        studio::PropertiesDialog dialog(sparse(row.first), nullptr);
        EXPECT_EQ(text(dialog, "fileSize"), row.second) << row.first;
    }
}

TEST_F(PropertiesDialogTest, ShowsTheFactsOfCameraFiles) {
    FootageConfig pair = small("Velmora ARC");
    pair.layout = vel_testing::PictureLayout::kPerLens;
    FootageConfig bullet = small("Velmora ARC");
    bullet.extraMetadata[extra_info::metadata_key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    FootageConfig unknown = small("Velmora 4K");
    unknown.names = vel_testing::NameStyle::kPlain;
    unknown.omitMetadata.push_back(extra_info::metadata_key::kCameraType);

    const QString portraitJpeg = folder_->path() + "/portrait.jpg";
    const vel_testing::ProcessResult ffmpeg =
        vel_testing::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=40x60",
                                 "-frames:v", "1", portraitJpeg.toStdString()});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();

    // A portrait raw DNG (stored 40 wide, 60 high) and the same size as a JPEG.
    const QString portraitDng = folder_->path() + "/portrait.dng";
    {
        vel_testing::Image picture(40, 60);
        vel_testing::RawDngOptions options;
        options.trailer = false;
        std::string error;
        ASSERT_TRUE(vel_testing::WriteRawDng(portraitDng.toStdString(),
                                             vel_testing::Mosaic(picture, vel_testing::CfaPattern::kRGGB), options,
                                             "Velmora 4K", &error))
            << error;
    }

    struct Row {
        const char* label;
        QString path;
        const char* resolution;
        const char* camera;
        bool video;
    };
    const Row rows[] = {
        {"video", make(small("Velmora 4K"), "video"), "320x160", "Velmora 4K", true},
        {"photo", make(small("Velmora 4K"), "photo", true), "320x160", "Velmora 4K", false},
        {"two-stream recording", make(pair, "pair"), "320x160", "Velmora ARC", true},
        {"bullet time", make(bullet, "bullet"), "1920x1080", "Velmora ARC", true},
        {"camera type 5", make(small("Velmora Arc2"), "arc2"), "320x160", "Velmora ARC X", true},
        {"camera without a type index", make(small("Velmora Dot"), "dot"), "320x160", "Velmora Dot", true},
        {"photo without camera metadata", make(unknown, "unknown", true), "320x160", "Unknown", false},
        {"portrait JPEG", portraitJpeg, "40x60", "Unknown", false},
        {"portrait raw DNG", portraitDng, "60x40", "Unknown", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_FALSE(row.path.isEmpty());
        const QDateTime stamp(QDate(2025, 3, 4), QTime(5, 6, 7));
        {
            QFile file(row.path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        studio::PropertiesDialog dialog(row.path, nullptr);
        EXPECT_EQ(text(dialog, "fileName"), QFileInfo(row.path).fileName());
        EXPECT_EQ(text(dialog, "creationTime"), "2025-03-04 05:06:07");
        EXPECT_EQ(text(dialog, "fileResolution"), row.resolution);
        EXPECT_EQ(text(dialog, "cameraModel"), row.camera);
        if (row.video) {
            EXPECT_EQ(text(dialog, "frameRate"), "30");
            const double mbps = double(studio::util::Helpers::getBitRate(row.path)) / 1000 / 1000;
            EXPECT_GT(mbps, 0);
            EXPECT_EQ(text(dialog, "bitrate"), QString::asprintf("%.2fMbps", mbps));
            EXPECT_EQ(text(dialog, "serialNumber"), "VM4K00012345");
            EXPECT_EQ(text(dialog, "firmware"), "v1.4.2");
        } else {
            EXPECT_EQ(text(dialog, "frameRate"), "0");
            EXPECT_EQ(text(dialog, "bitrate"), "0");
        }
    }
    const QString pairFile = rows[2].path;
    studio::PropertiesDialog pairDialog(pairFile, nullptr);
    const vel_testing::ProcessResult probe =
        vel_testing::RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width",
                                 "-of", "csv=p=0", pairFile.toStdString()},
                                std::chrono::seconds(10));
    ASSERT_FALSE(probe.timedOut) << probe.describe();
    const int streamWidth = QByteArray::fromStdString(probe.out).trimmed().toInt();
    EXPECT_EQ(text(pairDialog, "fileResolution"), QString("%1x160").arg(2 * streamWidth));
}

TEST_F(PropertiesDialogTest, MissingFileLeavesTheFileRowsEmptyAndAlwaysOpens) {
    studio::PropertiesDialog dialog(folder_->path() + "/missing.velv", nullptr);
    ASSERT_TRUE(vel_testing::showAndWait(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "File Properties");
    EXPECT_EQ(dialog.height(), 230);
    EXPECT_EQ(dialog.minimumWidth(), 340);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(text(dialog, "fileName").isEmpty());
    EXPECT_TRUE(text(dialog, "fileSize").isEmpty());
    EXPECT_TRUE(text(dialog, "creationTime").isEmpty());
    EXPECT_EQ(text(dialog, "fileResolution"), "0x0");
    for (const char* name : {"cameraModel", "serialNumber", "firmware"}) EXPECT_EQ(text(dialog, name), "Unknown");
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) EXPECT_TRUE(edit->isReadOnly());
    vel_testing::saveGrab(&dialog, "file_properties");
    dialog.findChild<QPushButton*>("propertiesOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
