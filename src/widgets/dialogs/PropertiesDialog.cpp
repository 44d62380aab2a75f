/*
 * Builds a grid of captions and read-only fields in code and fills it once, from the file system
 * for the name, size and time and from the metadata cache and helpers for what concerns the
 * recording. The constructor does all the work, and its order matters: the form first, then the
 * values, then the fitting of fields to their final texts, and last the resize that depends on
 * those widths. Nothing is refreshed later, so a change to the file while the window is open is
 * not shown. A field that gets no value keeps what the form left in it.
 */
#include "widgets/dialogs/PropertiesDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/TextFit.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class propertiesDialog {
public:
    QVBoxLayout* verticalLayout_2;
    QWidget* widget;
    QGridLayout* gridLayout;
    QLabel* label;
    QLineEdit* fileName;
    QLabel* label_2;
    QLineEdit* fileSize;
    QLabel* label_10;
    QLineEdit* firmware;
    QLabel* label_5;
    QLineEdit* fileResolution;
    QLabel* label_3;
    QLineEdit* cameraModel;
    QLabel* label_8;
    QLineEdit* frameRate;
    QLabel* label_4;
    QLineEdit* serialNumber;
    QLabel* label_9;
    QLineEdit* bitrate;
    QLabel* label_7;
    QLineEdit* creationTime;
    QWidget* propertyBottomContainer;
    QHBoxLayout* horizontalLayout_11;
    QPushButton* propertiesOk;

    // Creates the widgets and assigns the pointers above, which hold nothing usable until this has
    // run. Every widget gets a parent inside the dialog, so the dialog deletes them and this class
    // must not.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("propertiesDialog"));
        dialog->resize(374, 173);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        widget = new QWidget(dialog);
        widget->setObjectName(QStringLiteral("widget"));
        gridLayout = new QGridLayout(widget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        auto caption = [&](const char* name, int row, int column) {
            auto* l = new QLabel(widget);
            l->setObjectName(QString::fromLatin1(name));
            gridLayout->addWidget(l, row, column);
            return l;
        };
        // A read-only line edit rather than a label, so that the user can still select and copy
        // the value. The span defaults to one column; the file name passes 3 and so fills the rest
        // of its row.
        auto value = [&](const char* name, int row, int column, int columnSpan = 1) {
            auto* e = new QLineEdit(widget);
            e->setObjectName(QString::fromLatin1(name));
            e->setReadOnly(true);
            gridLayout->addWidget(e, row, column, 1, columnSpan);
            return e;
        };
        label = caption("label", 0, 0);
        fileName = value("fileName", 0, 1, 3);
        label_2 = caption("label_2", 1, 0);
        fileSize = value("fileSize", 1, 1);
        label_10 = caption("label_10", 1, 2);
        firmware = value("firmware", 1, 3);
        label_5 = caption("label_5", 2, 0);
        fileResolution = value("fileResolution", 2, 1);
        label_3 = caption("label_3", 2, 2);
        cameraModel = value("cameraModel", 2, 3);
        label_8 = caption("label_8", 3, 0);
        frameRate = value("frameRate", 3, 1);
        label_4 = caption("label_4", 3, 2);
        serialNumber = value("serialNumber", 3, 3);
        label_9 = caption("label_9", 4, 0);
        bitrate = value("bitrate", 4, 1);
        label_7 = caption("label_7", 4, 2);
        creationTime = value("creationTime", 4, 3);
        verticalLayout_2->addWidget(widget);

        propertyBottomContainer = new QWidget(dialog);
        propertyBottomContainer->setObjectName(QStringLiteral("propertyBottomContainer"));
        propertyBottomContainer->setMaximumHeight(40);
        horizontalLayout_11 = new QHBoxLayout(propertyBottomContainer);
        horizontalLayout_11->setObjectName(QStringLiteral("horizontalLayout_11"));
        horizontalLayout_11->setContentsMargins(6, 0, 10, 0);
        horizontalLayout_11->addItem(new QSpacerItem(218, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        propertiesOk = new QPushButton(propertyBottomContainer);
        propertiesOk->setObjectName(QStringLiteral("propertiesOk"));
        horizontalLayout_11->addWidget(propertiesOk);
        verticalLayout_2->addWidget(propertyBottomContainer);

        // Each call puts its second widget right after its first, so the calls have to stay in
        // chain order. The chain runs from the OK button through the fields to the file size.
        QWidget::setTabOrder(propertiesOk, firmware);
        QWidget::setTabOrder(firmware, fileResolution);
        QWidget::setTabOrder(fileResolution, cameraModel);
        QWidget::setTabOrder(cameraModel, frameRate);
        QWidget::setTabOrder(frameRate, serialNumber);
        QWidget::setTabOrder(serialNumber, bitrate);
        QWidget::setTabOrder(bitrate, creationTime);
        QWidget::setTabOrder(creationTime, fileName);
        QWidget::setTabOrder(fileName, fileSize);

        retranslateUi(dialog);
    }

    // Also puts "0" in the frame rate and bit rate. The constructor replaces these only for a
    // video, so a still image keeps showing 0 in both.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("propertiesDialog", "File Properties"));
        label->setText(QCoreApplication::translate("propertiesDialog", "File Name:"));
        label_2->setText(QCoreApplication::translate("propertiesDialog", "File Size:"));
        label_10->setText(QCoreApplication::translate("propertiesDialog", "Firmware:"));
        label_5->setText(QCoreApplication::translate("propertiesDialog", "Resolution:"));
        label_3->setText(QCoreApplication::translate("propertiesDialog", "Camera:"));
        label_8->setText(QCoreApplication::translate("propertiesDialog", "Frame Rate:"));
        frameRate->setText(QCoreApplication::translate("propertiesDialog", "0"));
        label_4->setText(QCoreApplication::translate("propertiesDialog", "S.N.:"));
        label_9->setText(QCoreApplication::translate("propertiesDialog", "Bitrate:"));
        bitrate->setText(QCoreApplication::translate("propertiesDialog", "0"));
        label_7->setText(QCoreApplication::translate("propertiesDialog", "Creation:"));
        propertiesOk->setText(QCoreApplication::translate("propertiesDialog", "OK"));
    }
};

}  // namespace Ui

namespace studio {

namespace {
constexpr int kFixedHeight = 230;
constexpr int kMinimumWidth = 340;
// The camera whose table name is "Velmora Arc2" is sold under another name.
constexpr int32_t kArcXCameraType = 5;

// "0.50KB", "1.00MB", "1.02GB": strict thresholds, so 1024 MiB still reads in MB.
QString formatFileSize(qint64 bytes) {
    // Units are steps of 1024: 1,572,864 bytes give 1.5 and read "1.50MB", while 512 bytes go back
    // up by 1024 to "0.50KB". An empty file reads "0.00KB".
    const float mib = static_cast<float>(static_cast<double>(bytes) / 1024 / 1024);
    if (mib > 1024) return QString::asprintf("%.2fGB", static_cast<double>(mib / 1024));
    if (mib < 1) return QString::asprintf("%.2fKB", static_cast<double>(mib * 1024));
    return QString::asprintf("%.2fMB", static_cast<double>(mib));
}

}  // namespace

PropertiesDialog::PropertiesDialog(const QString& filePath, QWidget* parent)
    : QDialog(parent), ui(new Ui::propertiesDialog) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Replaces the height of 173 that the form asked for. Only the width can still change, from
    // the minimum upwards.
    setFixedHeight(kFixedHeight);
    setMinimumWidth(kMinimumWidth);

    const QFileInfo info(filePath);
    // For a path that does not exist, the name, size and time stay blank, but the metadata below
    // is still looked up and shown.
    if (info.exists()) {
        ui->fileName->setText(info.fileName());
        ui->fileSize->setText(formatFileSize(info.size()));
        ui->creationTime->setText(
            info.fileTime(QFileDevice::FileModificationTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }

    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(filePath);
    if (meta.isVideo) {
        // Six significant digits without trailing zeros hide the rounding noise of a float: 29.97
        // reads "29.97" and 30 reads "30".
        ui->frameRate->setText(QString::number(static_cast<double>(meta.frameRate), 'g', 6));
        // Bit rates count in thousands, unlike the file size above: 120,000,000 bits per second
        // read "120.00Mbps".
        const double mbps = static_cast<double>(util::Helpers::getBitRate(filePath)) / 1000 / 1000;
        ui->bitrate->setText(QStringLiteral("%1Mbps").arg(QString::asprintf("%.2f", mbps)));
        // The metadata width of a multi-stream file is doubled for display, so 2880x2880 is shown
        // as "5760x2880". The height stays as it is.
        const int width = util::PathResolver::isMultiStreamFile(filePath) ? meta.width * 2 : meta.width;
        ui->fileResolution->setText(QStringLiteral("%1x%2").arg(width).arg(meta.height));
        // Has to come after the general case, because it overwrites the size just computed from
        // the metadata.
        if (meta.isBulletTime) ui->fileResolution->setText(QStringLiteral("1920x1080"));
    } else {
        ui->fileResolution->setText(QStringLiteral("%1x%2").arg(meta.width).arg(meta.height));
        // A raw DNG stored upright is shown with its longer side first, so 3040x6080 reads
        // "6080x3040". Other stills keep the order of their metadata.
        if (meta.isRawDng && meta.height > meta.width) {
            ui->fileResolution->setText(QStringLiteral("%1x%2").arg(meta.height).arg(meta.width));
        }
    }

    // The empty name is tested before the type, so a file without a camera name reads "Unknown"
    // even if its type number is set.
    if (meta.cameraName.empty()) {
        ui->cameraModel->setText(tr("Unknown"));
    } else if (meta.cameraType == kArcXCameraType) {
        ui->cameraModel->setText(QStringLiteral("Velmora ARC X"));
    } else {
        ui->cameraModel->setText(QString::fromStdString(meta.cameraName));
    }
    ui->serialNumber->setText(meta.serialNumber.empty() ? tr("Unknown") : QString::fromStdString(meta.serialNumber));
    ui->firmware->setText(meta.firmwareVersion.empty() ? tr("Unknown") : QString::fromStdString(meta.firmwareVersion));

    // Every value is shown whole; only the file name, which can be any length, may scroll.
    for (QLineEdit* field : {ui->fileSize, ui->firmware, ui->fileResolution, ui->cameraModel, ui->frameRate,
                             ui->serialNumber, ui->bitrate, ui->creationTime})
        TextFit::fitLineEdit(field);
    // The tooltip holds the full path, while the field shows just the name. Moving the cursor to
    // the start makes a long name show its beginning and not its end.
    ui->fileName->setToolTip(filePath);
    ui->fileName->setCursorPosition(0);
    // Must follow the fitting above, since the new size is computed from the widths the fields
    // need now.
    adjustSize();

    connect(ui->propertiesOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Frees only the struct of pointers; the widgets go with the dialog as its children. The
// destructor is defined here because the header only declares the form class, and deleting it
// needs the full type.
PropertiesDialog::~PropertiesDialog() { delete ui; }

}  // namespace studio
