/*
 * Collects the size, bit rate, name and folder of a video export and writes them into a shared
 * record. The constructor takes what follows from the source file, its project and the previewer
 * mode, and fixes the aspect ratio for the life of the dialog. While the user edits, width and
 * height are recomputed from each other by that ratio, and the expected size follows from the bit
 * rate and the trimmed duration. Nothing the user enters reaches the record until OK has checked
 * it, so the record is complete only after the dialog was accepted.
 */
#include "widgets/dialogs/VideoExportSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "models/ProjectSettings.h"
#include "utilities/FilePathValidator.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/TextFit.h"
#include "widgets/common/FootageDelegate.h"
#include "widgets/dialogs/CustomIntValidator.h"
#include "widgets/dialogs/ExportDialogSupport.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class exportVideo {
public:
    QVBoxLayout* verticalLayout_2;
    QWidget* widget;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_5;
    QLabel* label_2;
    QHBoxLayout* horizontalLayout_2;
    QLineEdit* outWidth;
    QLabel* resolutionHeight;
    QLineEdit* outHeight;
    QHBoxLayout* horizontalLayout_6;
    QLabel* label_3;
    QComboBox* bitRate;
    QLineEdit* customBitrate;
    QHBoxLayout* horizontalLayout_7;
    QLabel* label_4;
    QLineEdit* fileName;
    QHBoxLayout* horizontalLayout_8;
    QLabel* label_5;
    QHBoxLayout* horizontalLayout_3;
    QLineEdit* filePath;
    QPushButton* changeVideoDirectory;
    QFrame* videoExportBottomContainer;
    QHBoxLayout* horizontalLayout;
    QLabel* label_7;
    QLabel* expectFileSize;
    QPushButton* videoCancelButton;
    QPushButton* videoOkButton;

    // The common minimum height of 32 keeps the rows evenly spaced, whatever fields they hold.
    static QLabel* rowLabel(QWidget* parent, const char* name) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumHeight(32);
        return label;
    }
    // Returns a new item on every call, because the layout that receives a spacer owns and deletes
    // it.
    static QSpacerItem* stretch() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

    // Must run before any pointer above is used. Layouts created without a parent are adopted by
    // the addLayout calls, and the widgets belong to the dialog through their parents.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("exportVideo"));
        dialog->resize(383, 200);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        widget = new QWidget(dialog);
        widget->setObjectName(QStringLiteral("widget"));
        verticalLayout = new QVBoxLayout(widget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // A margin of -1 leaves that side at the style's default, so only left and right are set
        // here.
        verticalLayout->setContentsMargins(10, -1, 10, -1);

        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
        label_2 = rowLabel(widget, "label_2");
        horizontalLayout_5->addWidget(label_2);
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        outWidth = new QLineEdit(widget);
        outWidth->setObjectName(QStringLiteral("outWidth"));
        outWidth->setMinimumSize(QSize(80, 24));
        // 16777215 is Qt's largest widget size and means no limit, so only the width is held at
        // 80.
        outWidth->setMaximumSize(QSize(80, 16777215));
        horizontalLayout_2->addWidget(outWidth);
        resolutionHeight = new QLabel(widget);
        resolutionHeight->setObjectName(QStringLiteral("resolutionHeight"));
        resolutionHeight->setMinimumSize(QSize(12, 0));
        resolutionHeight->setMaximumSize(QSize(12, 24));
        resolutionHeight->setAlignment(Qt::AlignCenter);
        horizontalLayout_2->addWidget(resolutionHeight);
        outHeight = new QLineEdit(widget);
        outHeight->setObjectName(QStringLiteral("outHeight"));
        outHeight->setMinimumSize(QSize(80, 24));
        outHeight->setMaximumSize(QSize(80, 16777215));
        horizontalLayout_2->addWidget(outHeight);
        horizontalLayout_2->addItem(stretch());
        horizontalLayout_5->addLayout(horizontalLayout_2);
        verticalLayout->addLayout(horizontalLayout_5);

        horizontalLayout_6 = new QHBoxLayout();
        horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
        label_3 = rowLabel(widget, "label_3");
        horizontalLayout_6->addWidget(label_3);
        bitRate = new QComboBox(widget);
        bitRate->setObjectName(QStringLiteral("bitRate"));
        bitRate->setMinimumHeight(24);
        horizontalLayout_6->addWidget(bitRate);
        customBitrate = new QLineEdit(widget);
        customBitrate->setObjectName(QStringLiteral("customBitrate"));
        customBitrate->setMinimumSize(QSize(0, 24));
        horizontalLayout_6->addWidget(customBitrate);
        horizontalLayout_6->addItem(stretch());
        verticalLayout->addLayout(horizontalLayout_6);

        horizontalLayout_7 = new QHBoxLayout();
        horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
        label_4 = rowLabel(widget, "label_4");
        horizontalLayout_7->addWidget(label_4);
        fileName = new QLineEdit(widget);
        fileName->setObjectName(QStringLiteral("fileName"));
        fileName->setMinimumHeight(24);
        horizontalLayout_7->addWidget(fileName);
        horizontalLayout_7->addItem(stretch());
        verticalLayout->addLayout(horizontalLayout_7);

        horizontalLayout_8 = new QHBoxLayout();
        horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
        label_5 = rowLabel(widget, "label_5");
        horizontalLayout_8->addWidget(label_5);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        filePath = new QLineEdit(widget);
        filePath->setObjectName(QStringLiteral("filePath"));
        filePath->setMinimumHeight(24);
        horizontalLayout_3->addWidget(filePath);
        changeVideoDirectory = new QPushButton(widget);
        changeVideoDirectory->setObjectName(QStringLiteral("changeVideoDirectory"));
        changeVideoDirectory->setMinimumSize(QSize(72, 24));
        changeVideoDirectory->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_3->addWidget(changeVideoDirectory);
        horizontalLayout_3->addItem(stretch());
        horizontalLayout_8->addLayout(horizontalLayout_3);
        verticalLayout->addLayout(horizontalLayout_8);
        verticalLayout_2->addWidget(widget);

        videoExportBottomContainer = new QFrame(dialog);
        videoExportBottomContainer->setObjectName(QStringLiteral("videoExportBottomContainer"));
        videoExportBottomContainer->setMinimumSize(QSize(0, 64));
        videoExportBottomContainer->setMaximumSize(QSize(16777215, 64));
        videoExportBottomContainer->setFrameShape(QFrame::StyledPanel);
        videoExportBottomContainer->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(videoExportBottomContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(10, -1, 10, -1);
        label_7 = new QLabel(videoExportBottomContainer);
        label_7->setObjectName(QStringLiteral("label_7"));
        horizontalLayout->addWidget(label_7);
        expectFileSize = new QLabel(videoExportBottomContainer);
        expectFileSize->setObjectName(QStringLiteral("expectFileSize"));
        horizontalLayout->addWidget(expectFileSize);
        horizontalLayout->addItem(new QSpacerItem(173, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        videoCancelButton = new QPushButton(videoExportBottomContainer);
        videoCancelButton->setObjectName(QStringLiteral("videoCancelButton"));
        videoCancelButton->setMinimumSize(QSize(72, 32));
        videoCancelButton->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(videoCancelButton);
        videoOkButton = new QPushButton(videoExportBottomContainer);
        videoOkButton->setObjectName(QStringLiteral("videoOkButton"));
        videoOkButton->setMinimumSize(QSize(72, 32));
        videoOkButton->setCursor(QCursor(Qt::PointingHandCursor));
        videoOkButton->setAutoDefault(true);
        videoOkButton->setDefault(true);
        horizontalLayout->addWidget(videoOkButton);
        verticalLayout_2->addWidget(videoExportBottomContainer);

        label_2->setBuddy(outWidth);
        label_3->setBuddy(bitRate);
        label_4->setBuddy(fileName);
        label_5->setBuddy(filePath);
        QWidget::setTabOrder(outWidth, bitRate);
        QWidget::setTabOrder(bitRate, customBitrate);
        QWidget::setTabOrder(customBitrate, fileName);
        QWidget::setTabOrder(fileName, filePath);
        QWidget::setTabOrder(filePath, videoOkButton);
        QWidget::setTabOrder(videoOkButton, videoCancelButton);
        QWidget::setTabOrder(videoCancelButton, outHeight);
        QWidget::setTabOrder(outHeight, changeVideoDirectory);

        retranslateUi(dialog);
        // Only connects slots named after the pattern on_object_signal. The handlers below are not
        // named that way, so the constructor connects each of them itself.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("exportVideo", "Video Exporting"));
        label_2->setText(QCoreApplication::translate("exportVideo", "Resolution:"));
        resolutionHeight->setText(QCoreApplication::translate("exportVideo", "X"));
        label_3->setText(QCoreApplication::translate("exportVideo", "Bitrate(MB):"));
        label_4->setText(QCoreApplication::translate("exportVideo", "File Name:"));
        label_5->setText(QCoreApplication::translate("exportVideo", "File Path:"));
        changeVideoDirectory->setText(QCoreApplication::translate("exportVideo", "Browse..."));
        label_7->setText(QCoreApplication::translate("exportVideo", "Expect Size:"));
        // Placeholder only: the constructor replaces it with the first estimate.
        expectFileSize->setText(QCoreApplication::translate("exportVideo", "Unknown"));
        videoCancelButton->setText(QCoreApplication::translate("exportVideo", "Cancel"));
        videoOkButton->setText(QCoreApplication::translate("exportVideo", "OK"));
    }
};

}  // namespace Ui

namespace studio {

namespace {

// Keys for the two values stored with each bit rate entry: its preset number from 1 to 5, and its
// rate in Mbps. onBitrateChanged reads them back.
constexpr int kPresetRole = Qt::UserRole;
constexpr int kMbpsRole = Qt::UserRole + 1;
// Number of the "Customize" entry. Entries are numbered by position plus one, so this must change
// when an entry is added or moved before it.
constexpr int kCustomPreset = 5;
// In bits per second. It gives the first size estimate in mode 1 and has to match the "18" put in
// the bit rate field there.
constexpr int64_t kCaptureBitrate = 18000000;

QString sizeText(double megabytes) { return QString("%1MB").arg(QString::asprintf("%.2f", megabytes)); }

}  // namespace

// Fills the record first and the widgets afterwards, because the proposed size depends on the
// ratio and source size in the record. The signals are connected at the very end, so filling the
// fields runs none of the handlers.
VideoExportSettings::VideoExportSettings(const QString& file, float start, float end, QWidget* parent)
    : QDialog(parent), ui(new Ui::exportVideo), param(std::make_shared<PersistentExportParam>()) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Video Export Settings"));
    TextFit::alignColumn({ui->label_2, ui->label_3, ui->label_4, ui->label_5});
    TextFit::widenField(ui->fileName, 28);
    TextFit::widenField(ui->filePath, 28);
    TextFit::showStart(ui->fileName);
    TextFit::showStart(ui->filePath);
    param->sourceFile = file;
    param->trimStart = start;
    param->trimEnd = end;

    PanoAspectRatio projectRatio;
    // Without a project for the file, the record keeps its default stitching values and the
    // project ratio stays at its default too.
    if (const auto project = export_dialog::projectOf(file)) {
        param->stabilization = project->stitching().stabilization();
        param->directionLock = project->stitching().directionalLock();
        param->shellType = project->stitching().shellType();
        param->projectionLayout = int32_t(project->stitching().projectionLayout());
        projectRatio = {project->timeline().aspectWidth(), project->timeline().aspectHeight()};
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
    const int mode = export_dialog::previewerMode();
    // A flat picture takes the project's ratio. Otherwise the layout decides: 1:1 if one of the
    // vertical layout bits is set, 2:1 if not.
    const bool flat = mode == 1 || meta.isBulletTime;
    const bool vertical = (uint32_t(param->projectionLayout) & export_dialog::kVerticalLayouts) != 0;
    const PanoAspectRatio ratio = flat ? projectRatio : vertical ? PanoAspectRatio{1, 1} : PanoAspectRatio{2, 1};
    param->aspectWidth = ratio.width;
    param->aspectHeight = ratio.height;
    param->offset = QString::fromStdString(meta.offset);

    int w = meta.width;
    int h = meta.height;
    // If the metadata has no size, the record's source fields keep their defaults and both size
    // fields show what was read. A zero left there is refused when OK is clicked.
    if (w != 0 && h != 0) {
        // A square frame is counted at double width, so 2880x2880 becomes a source of 5760x2880,
        // which fits the 2:1 ratio.
        if (w == h) w = 2 * h;
        // Must be set before resolutionForRatio is called below, which returns this source size
        // for a 2:1 ratio.
        param->sourceWidth = w;
        param->sourceHeight = h;
        param->frameRate = meta.frameRate;
        param->spherical = meta.captureMode == 1;
        WorkspaceSettings* settings = WorkspaceSettings::instance();
        param->logoEnabled = settings->defaultLogoEnabled();
        param->logoPath = settings->defaultLogoPath();
        // The setting is scaled by half of pi before it goes into the record: 0.2 is stored as
        // about 0.314.
        param->logoSize = float(settings->defaultLogoSize() * M_PI * 0.5);
        if (flat) {
            const QSize size = resolutionForRatio(ratio);
            w = size.width();
            h = size.height();
            if (meta.isBulletTime) {
                // The export runs at a quarter of the recorded rate, so 120 frames per second
                // become 30.
                param->frameRate = meta.frameRate / 4;
                param->spherical = false;
            }
        } else if (vertical) {
            // The vertical layouts are exported square at the full source width, in line with the
            // 1:1 ratio chosen above.
            h = w;
        }
    }
    // The fraction is cut off: a trim from 0 to 10.9 counts as 10. Both size estimates use this
    // value; the record keeps the exact trim points.
    duration = int64_t(end - start);

    ui->outWidth->setValidator(new CustomIntValidator(100, 10000, this));
    ui->outWidth->setText(QString::number(w));
    ui->outHeight->setText(QString::number(h));
    ui->customBitrate->setValidator(new CustomIntValidator(2, 100, this));

    const QString lastDir = WorkspaceSettings::instance()->lastVisitDir();
    // Filled in before the name is proposed, because proposeFreeName is given this field as the
    // folder. Only the last suffix of the source name is replaced, so "a.b.mov" leads to
    // "a.b.mp4".
    ui->filePath->setText(lastDir);
    ui->filePath->setValidator(new FilePathValidator(lastDir, this));
    export_dialog::proposeFreeName(ui->filePath, ui->fileName, QFileInfo(file).completeBaseName() + ".mp4");
    // A camera's file names are all of one length: show the proposed one whole.
    ui->fileName->setMinimumWidth(
        std::max(ui->fileName->minimumWidth(), TextFit::lineEditWidthFor(ui->fileName, ui->fileName->text())));

    // Mode 1 offers no presets. The custom field is the only bit rate input, and since it stays
    // shown, both the estimate and OK read the rate from it.
    if (mode == 1) {
        ui->bitRate->hide();
        ui->customBitrate->setText("18");
        ui->customBitrate->setFixedWidth(180);
        ui->customBitrate->show();
        sourceBitrate = kCaptureBitrate;
    } else {
        bitrateList = new QListWidget(this);
        bitrateList->setItemDelegate(new FootageDelegate(bitrateList));
        sourceBitrate = util::Helpers::getBitRate(file);
        const double sourceMbps = double(sourceBitrate) / 1000 / 1000;
        currentMbps = float(sourceMbps);
        // Runs parallel to the rates below: position i of both arrays describes the same entry, so
        // they must be changed together.
        const QString labels[] = {
            QObject::tr("Original%1").arg(QString::asprintf("(%.2fMbps)", sourceMbps)),
            tr("Superb(150Mbps)"),
            tr("Medium(75Mbps)"),
            tr("Low Quality(30Mbps)"),
            tr("Customize"),
        };
        // The first rate is that of the source. The 0 for "Customize" is not used as a rate,
        // because onBitrateChanged handles that entry by its number.
        const double mbps[] = {sourceMbps, 150, 75, 30, 0};
        for (int i = 0; i < 5; ++i) {
            auto* item = new QListWidgetItem(bitrateList);
            item->setData(kPresetRole, i + 1);
            item->setData(kMbpsRole, mbps[i]);
            // The text lives in a label widget and not in the item, so the model has no text to
            // offer. That is why the combo box text is set by hand here and in onBitrateChanged.
            bitrateList->setItemWidget(item, new QLabel(labels[i]));
        }
        // Only an editable combo box has a line edit, which is needed here to show the chosen
        // label. Making that line edit read-only keeps the user from typing into it.
        ui->bitRate->setEditable(true);
        // The model has to be set before the view: a QListWidget works only with its own model,
        // and setView would otherwise try to give it the combo box's.
        ui->bitRate->setModel(bitrateList->model());
        ui->bitRate->setView(bitrateList);
        ui->bitRate->lineEdit()->setReadOnly(true);
        ui->bitRate->lineEdit()->setText(labels[0]);
        // The entries are label widgets, which the combo box cannot measure itself.
        ui->bitRate->setMinimumWidth(
            TextFit::comboWidthFor(ui->bitRate, QStringList(std::begin(labels), std::end(labels))));
        ui->customBitrate->hide();
    }
    // Bits are divided by 8 for bytes and twice by 1024: 18,000,000 bits per second over 10
    // seconds are 180,000,000 bits and read "21.46MB".
    ui->expectFileSize->setText(sizeText(double(sourceBitrate * duration) / 1024 / 1024 / 8));

    ui->videoOkButton->setDefault(true);
    connect(ui->videoOkButton, &QPushButton::clicked, this, &VideoExportSettings::onOkClicked);
    connect(ui->videoCancelButton, &QPushButton::clicked, this, &VideoExportSettings::onCancelClicked);
    connect(ui->customBitrate, &QLineEdit::textChanged, this, &VideoExportSettings::needUpdateExpectSize);
    // editingFinished is not emitted by setText. The width and height handlers write into each
    // other's field, so with textChanged they would set each other off and rewrite numbers while
    // the user types.
    connect(ui->outWidth, &QLineEdit::editingFinished, this, &VideoExportSettings::onOutputWidthChanged);
    connect(ui->outHeight, &QLineEdit::editingFinished, this, &VideoExportSettings::onOutputHeightChanged);
    connect(ui->changeVideoDirectory, &QPushButton::clicked, this, &VideoExportSettings::onChangeDirectory);
    // Mode 1 created no list, so there is nothing to connect then.
    if (mode == 0) connect(bitrateList, &QListWidget::itemPressed, this, &VideoExportSettings::onBitrateChanged);
}

// Only the struct of pointers is freed here; the widgets, validators and list have parents that
// delete them.
VideoExportSettings::~VideoExportSettings() { delete ui; }

// Reads the ratio stored by the constructor. The handlers do not change it, so a typed size is
// always fitted to the same ratio.
PanoAspectRatio VideoExportSettings::aspectRatio() const { return {param->aspectWidth, param->aspectHeight}; }

// Gives the default size for a ratio. The fixed sizes are multiples of 8 on both sides, as OK
// demands. For 235:100 a height of 1080 would need a width of 2538, and the next multiple of 8 is
// 2544.
QSize VideoExportSettings::resolutionForRatio(PanoAspectRatio ratio) const {
    if (ratio == PanoAspectRatio{1, 1}) return {1440, 1440};
    if (ratio == PanoAspectRatio{2, 1}) return {param->sourceWidth, param->sourceHeight};
    if (ratio == PanoAspectRatio{4, 3}) return {1440, 1080};
    if (ratio == PanoAspectRatio{9, 16}) return {1008, 1792};
    if (ratio == PanoAspectRatio{16, 9}) return {1920, 1080};
    if (ratio == PanoAspectRatio{235, 100}) return {2544, 1080};
    return {ratio.width, ratio.height};
}

// Drops what the user typed and returns to the default size. The setText calls do not run the size
// handlers, so callers update the estimate themselves.
void VideoExportSettings::resetSizeFromRatio() {
    const QSize size = resolutionForRatio(aspectRatio());
    ui->outWidth->setText(QString::number(size.width()));
    ui->outHeight->setText(QString::number(size.height()));
}

// Tests isHidden and not isVisible, because a child is not visible before its dialog is on screen,
// and the answer must hold then too. It also serves as the mark that the rate is a custom one.
bool VideoExportSettings::customBitrateShown() const { return !ui->customBitrate->isHidden(); }

void VideoExportSettings::onCancelClicked() { reject(); }

// Derives the height from the width in whole numbers: 1920 at 16:9 gives 1080. An empty field
// changes nothing, while a zero brings back the default size.
void VideoExportSettings::onOutputWidthChanged() {
    const QString text = ui->outWidth->text();
    if (text.isEmpty()) return;
    const int value = text.toInt();
    const PanoAspectRatio ratio = aspectRatio();
    if (value != 0 && ratio.width != 0) {
        int height = value * ratio.height / ratio.width;
        // Rounds down to a multiple of 8: 2544 gives 1082 and then 1080, which matches the default
        // size. Other ratios are not rounded, so 1000 at 16:9 gives 562, and OK refuses it.
        if (ratio == PanoAspectRatio{235, 100}) height -= height % 8;
        ui->outHeight->setText(QString::number(height));
    } else {
        resetSizeFromRatio();
    }
    needUpdateExpectSize();
}

// The counterpart for a typed height. Empty text converts to 0 and so restores the default size,
// unlike an empty width.
void VideoExportSettings::onOutputHeightChanged() {
    const int value = ui->outHeight->text().toInt();
    const PanoAspectRatio ratio = aspectRatio();
    if (value != 0 && ratio.height != 0) {
        int width = value * ratio.width / ratio.height;
        // Goes up where the width handler goes down, so that the two agree: 1080 gives 2538, which
        // becomes 2536 and then 2544, and 2544 leads back to 1080.
        if (ratio == PanoAspectRatio{235, 100}) width = width / 8 * 8 + 8;
        ui->outWidth->setText(QString::number(width));
    } else {
        resetSizeFromRatio();
    }
    needUpdateExpectSize();
}

// Runs when an entry of the bit rate list is pressed. It sets the current rate and whether the
// custom field is shown, then updates the combo box text and the estimate.
void VideoExportSettings::onBitrateChanged(QListWidgetItem* pressedItem) {
    if (!pressedItem || !bitrateList) return;
    if (pressedItem->data(kPresetRole).toInt() == kCustomPreset) {
        ui->customBitrate->show();
        const double sourceMbps = double(sourceBitrate) / 1000 / 1000;
        currentMbps = float(sourceMbps);
        // Offers the source rate as a starting value. The text change also reaches
        // needUpdateExpectSize, which from now on takes the rate from this field.
        ui->customBitrate->setText(QString::number(sourceMbps, 'g', 6));
    } else {
        // Hiding the field is more than looks: if it stayed shown, the update at the end would
        // overwrite the preset's rate with the field's text.
        ui->customBitrate->hide();
        currentMbps = float(pressedItem->data(kMbpsRole).toDouble());
    }
    // Copies the text from the entry's label, since the item itself carries none for the combo box
    // to show.
    if (auto* label = qobject_cast<QLabel*>(bitrateList->itemWidget(pressedItem))) {
        ui->bitRate->lineEdit()->setText(label->text());
    }
    ui->bitRate->hidePopup();
    needUpdateExpectSize();
}

// Kept for the meta-object table; there are no social-network presets.
void VideoExportSettings::onSocialNetworkChanged(QListWidgetItem*) {}

void VideoExportSettings::onChangeDirectory() {
    export_dialog::chooseFolder(this, ui->filePath, "studio::VideoExportSettings");
}

// Recomputes the estimate from the current rate and the whole duration: 75 Mbps over 20 seconds
// are 1,500,000,000 bits and read "178.81MB". While the custom field is shown, its text replaces
// the current rate; an empty field counts as 0 and gives "0.00MB".
void VideoExportSettings::needUpdateExpectSize() {
    if (customBitrateShown()) currentMbps = ui->customBitrate->text().toFloat();
    const float bits = currentMbps * 1000.0f * 1000.0f * float(duration);
    ui->expectFileSize->setText(sizeText(double(bits) / 1024 / 1024 / 8));
}

// Checks the input step by step and returns at the first problem, which leaves the dialog open
// with the entries intact. The record is written only after the destination is confirmed.
void VideoExportSettings::onOkClicked() {
    const QString title = QCoreApplication::applicationName();
    const QString folder = ui->filePath->text();
    const QString name = ui->fileName->text();
    if (folder.isEmpty() || name.isEmpty()) {
        CustomMessageBox::warning(this, title, tr("File name or path can't be empty!"), QMessageBox::Ok);
        return;
    }
    // Text that is not a number converts to 0, which passes the test for multiples of 8 and is
    // stopped by the resolution check further down.
    const int width = ui->outWidth->text().toInt();
    const int height = ui->outHeight->text().toInt();
    if (width % 8 != 0 || height % 8 != 0) {
        CustomMessageBox::warning(this, title, tr("Width and height should be divisble by 8!"), QMessageBox::Ok);
        return;
    }
    // Kept for the end of the function, where it selects the source of the bit rate.
    const bool custom = customBitrateShown();
    if (custom && ui->customBitrate->text().isEmpty()) {
        CustomMessageBox::warning(this, title, tr("Custom bitrate shouldn't be empty!"), QMessageBox::Ok);
        return;
    }
    // The suffix is added only if missing: "clip" and "clip.mp4" both become "clip.mp4". This has
    // to come before the destination is built, so that the confirmation concerns the name really
    // written.
    const QString outputName = name.endsWith(".mp4") ? name : name + ".mp4";
    const QString destination = export_dialog::destinationPath(folder, outputName);
    if (!export_dialog::confirmDestination(this, folder, destination, QMessageBox::Question,
                                           "studio::VideoExportSettings")) {
        return;
    }
    param->kind = 3;
    param->isVideo = true;
    param->outputName = outputName;
    param->outputFolder = folder;
    param->destFile = destination;
    param->opticalFlow = WorkspaceSettings::instance()->opticalflowEnabled();
    // The mode is asked for again here, so the record holds the previewer's mode at the moment of
    // OK and not that of opening.
    param->captureMode = export_dialog::previewerMode() == 1;
    // An empty or zero height would only fail later, in the export.
    if (width < 1 || width % 2 != 0 || height < 1) {
        CustomMessageBox::warning(this, title, tr("Export resolution is invalid!"), QMessageBox::Ok);
        return;
    }
    param->width = width;
    param->height = height;
    // The custom text is read directly. Otherwise the rate is the one last chosen from the list,
    // or the source's own if nothing was chosen.
    const float mbps = custom ? ui->customBitrate->text().toFloat() : currentMbps;
    // The record holds bits per second, so 75 becomes 75,000,000.
    param->bitRate = int64_t(mbps * 1000.0f * 1000.0f);
    // Comes last, because an accepted result tells the caller that the record can be used.
    accept();
}

}  // namespace studio
