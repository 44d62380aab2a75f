#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <optional>

#include "DialogsTestSupport.h"
#include "ExportDialogsFixture.h"
#include "ModalBoxResponder.h"
#include "RunProcess.h"
#include "widgets/dialogs/ImageExportDialog.h"

namespace vel_testing {
namespace {

using studio::ImageExportDialog;

struct ImageDialog {
    ImageExportDialog& dialog;
    QLineEdit* width() { return child<QLineEdit>(dialog, "outWidth"); }
    QLineEdit* height() { return child<QLineEdit>(dialog, "outHeight"); }
    QLineEdit* name() { return child<QLineEdit>(dialog, "fileName"); }
    QLineEdit* folder() { return child<QLineEdit>(dialog, "filePath"); }
    PersistentExportParam& record() { return *dialog.exportParam(); }
};

struct Row {
    const char* label;
    QString source;
    std::optional<uint32_t> layout;
    std::function<void(ImageDialog&)> act;
    const char* refusal = nullptr;
    int refusalIcon = QMessageBox::Warning;
    const char* answer = "OK";
    std::function<void(ImageDialog&)> check;
};

TEST_F(ExportDialogsTest, ImageExportDialogFillsTheRecordOrRefuses) {
    const QString out = outDir_;
    const QString portrait = folder_->path() + "/portrait.jpg";
    const vel_testing::ProcessResult ffmpeg =
        vel_testing::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=300x400",
                                 "-frames:v", "1", portrait.toStdString()});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
    const QString dng = folder_->path() + "/raw/shot.DNG";
    QDir().mkpath(folder_->path() + "/raw");
    QFile::remove(dng);
    ASSERT_TRUE(QFile::copy(photo_, dng));
    const QString base = QFileInfo(photo_).completeBaseName();

    const std::vector<Row> rows = {
        {"camera photo to JPEG", photo_, std::nullopt,
         [base](ImageDialog& d) {
             EXPECT_EQ(d.width()->text(), "640");
             EXPECT_EQ(d.height()->text(), "320");
             EXPECT_TRUE(d.height()->isReadOnly());
             EXPECT_EQ(d.name()->text(), base + ".jpg");
         },
         nullptr, QMessageBox::Warning, "OK",
         [out, base](ImageDialog& d) {
             EXPECT_EQ(d.record().kind, 0);
             EXPECT_EQ(d.record().width, 640);
             EXPECT_EQ(d.record().height, 320);
             EXPECT_EQ(d.record().aspectWidth, 2);
             EXPECT_EQ(d.record().destFile, out + "/" + base + ".jpg");
             EXPECT_FALSE(d.record().offset.isEmpty());
             EXPECT_FALSE(d.record().logoPath.isEmpty());
             EXPECT_FLOAT_EQ(d.record().logoSize, float(0.3 * M_PI * 0.5));
         }},
        {"portrait sides swapped", portrait, std::nullopt,
         [](ImageDialog& d) {
             EXPECT_EQ(d.width()->text(), "400");
             EXPECT_EQ(d.height()->text(), "300");
         },
         nullptr, QMessageBox::Warning, "OK", [](ImageDialog& d) { EXPECT_EQ(d.record().width, 400); }},
        {"DNG keeps its suffix", dng, std::nullopt,
         [](ImageDialog& d) {
             EXPECT_EQ(d.name()->text(), "shot.dng");
             typeInto(d.name(), "shot.dng");
             typeInto(d.width(), "1000");
             EXPECT_EQ(d.height()->text(), "500");
         },
         nullptr, QMessageBox::Warning, "OK",
         [out](ImageDialog& d) {
             EXPECT_EQ(d.record().kind, 2);
             EXPECT_EQ(d.record().outputName, "shot.dng");
             EXPECT_EQ(d.record().destFile, out + "/shot.dng");
         }},
        {"layout 32 square", photo_, 32u,
         [](ImageDialog& d) {
             EXPECT_EQ(d.height()->text(), d.width()->text());
             typeInto(d.width(), "1000");
             EXPECT_EQ(d.height()->text(), "1000");
         },
         nullptr, QMessageBox::Warning, "OK",
         [](ImageDialog& d) {
             EXPECT_EQ(d.record().aspectWidth, 1);
             EXPECT_EQ(d.record().aspectHeight, 1);
             EXPECT_EQ(d.record().projectionLayout, 32);
             EXPECT_EQ(d.record().height, 1000);
         }},
        {"width 5001 refused", photo_, std::nullopt,
         [](ImageDialog& d) {
             typeInto(d.width(), "5001");
             EXPECT_EQ(d.height()->text(), "2500");
         },
         "Target resolution is invalid!", QMessageBox::Warning, "OK",
         [](ImageDialog& d) {
             EXPECT_EQ(d.record().width, 0);
             EXPECT_FALSE(d.record().destFile.isEmpty());
         }},
        {"cleared width", photo_, std::nullopt,
         [](ImageDialog& d) {
             d.width()->clear();
             EXPECT_EQ(d.height()->text(), "0");
         },
         "Target resolution is invalid!", QMessageBox::Warning, "OK", nullptr},
        {"folder with slash", photo_, std::nullopt,
         [out](ImageDialog& d) {
             d.folder()->setText(out + "/");
             typeInto(d.name(), "pano");
         },
         nullptr, QMessageBox::Warning, "OK",
         [out](ImageDialog& d) { EXPECT_EQ(d.record().destFile, out + "/pano.jpg"); }},
        {"existing destination warns", photo_, std::nullopt, [](ImageDialog& d) { typeInto(d.name(), "pano.jpg"); },
         "The file alreay exists, continue to overwrite?", QMessageBox::Warning, "Cancel",
         [](ImageDialog& d) { EXPECT_TRUE(d.record().destFile.isEmpty()); }},
        {"empty folder refused", photo_, std::nullopt, [](ImageDialog& d) { d.folder()->clear(); },
         "File name or path can't be empty!", QMessageBox::Warning, "OK", nullptr},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_FALSE(row.source.isEmpty());
        studioApp()->projectManager()->removeAllProjects();
        if (row.layout) projectFor(row.source, *row.layout, {2, 1});
        if (QString(row.label) == "existing destination warns") {
            QFile existing(out + "/pano.jpg");
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        }
        ImageExportDialog dialog(row.source, nullptr);
        ImageDialog d{dialog};
        ASSERT_TRUE(showAndWait(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Image Export Settings");
        if (row.act) row.act(d);
        saveGrab(&dialog, QString("image_%1").arg(++index, 2, 10, QChar('0')));

        vel_testing::ModalBoxResponder responder;
        if (row.refusal) responder.arm(row.answer);
        child<QPushButton>(dialog, "imageOkButton")->click();
        if (row.refusal) {
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, row.refusal);
            EXPECT_EQ(responder.seen().icon, row.refusalIcon);
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        if (row.check) row.check(d);
    }
}

TEST_F(ExportDialogsTest, ImageExportDialogWearsTheStyleSheet) {
    ImageExportDialog dialog(photo_, nullptr);
    ASSERT_TRUE(showAndWait(&dialog));
    EXPECT_EQ(QColor(buttonColour(child<QPushButton>(dialog, "imageOkButton"))), QColor(0xFF, 0xD2, 0x00));
    child<QPushButton>(dialog, "imageCancelButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vel_testing
