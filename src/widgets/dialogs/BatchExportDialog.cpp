/*
 * Lets the user choose how videos and photos are exported in batch. Ui::exportInBatch creates the
 * widgets; the BatchExportDialog constructor fills them from WorkspaceSettings and connects the
 * signals afterwards. Check boxes, sliders and logo choices are written to the settings as soon as
 * they change, so Cancel does not take them back. Resolutions, bitrate and folders stay in the
 * widgets until onOkClicked checks them, copies them with the other choices into the shared
 * params_ and accepts the dialog. A refused check leaves params_ untouched and the dialog open.
 */
#include "widgets/dialogs/BatchExportDialog.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtMath>

#include "utilities/FilePathValidator.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/FootageDelegate.h"
#include "widgets/common/TextFit.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class exportInBatch {
public:
    QHBoxLayout* horizontalLayout;
    QListWidget* batchPageListWidget;
    QVBoxLayout* verticalLayout;
    QStackedWidget* stackedWidget;
    QWidget* videoStackedPage;
    QGridLayout* videoGrid;
    QLabel* videoResLabel;
    QComboBox* videoResCombobox;
    QFrame* customResContainer;
    QLineEdit* customVideoWidth;
    QLabel* videoXLabel;
    QLineEdit* customVideoHeight;
    QLabel* bitrateLabel;
    QComboBox* targetBitrate;
    QLineEdit* customBitrate;
    QLabel* videoProcessLabel;
    QCheckBox* useVideoStabilization;
    QCheckBox* videoLockDirection;
    QCheckBox* useVideoWatermark;
    QLabel* videoLogoImage;
    QSlider* videoLogoSlider;
    QLineEdit* videoLogoSize;
    QPushButton* changeVideoLogo;
    QPushButton* resetVideoLogo;
    QLabel* videoLogoHint;
    QLabel* videoDestLabel;
    QLineEdit* videoDestDir;
    QPushButton* changeVideoDir;
    QWidget* imageStackedPage;
    QGridLayout* imageGrid;
    QLabel* imageResLabel;
    QRadioButton* radioButton4k;
    QRadioButton* radioButton3k;
    QRadioButton* radioButton2k;
    QRadioButton* radioButtonOriginal;
    QRadioButton* radioButtonCustom;
    QFrame* customImageResContainer;
    QLineEdit* customImageWidth;
    QLabel* imageXLabel;
    QLineEdit* customImageHeight;
    QLabel* imageProcessLabel;
    QCheckBox* useImageStabilization;
    QCheckBox* useImageWatermark;
    QLabel* imageLogoImage;
    QSlider* imageLogoSlider;
    QLineEdit* imageLogoSize;
    QPushButton* changeImageLogo;
    QPushButton* resetImageLogo;
    QLabel* imageLogoHint;
    QLabel* imageDestLabel;
    QLineEdit* imageDestDir;
    QPushButton* changeImageDir;
    QWidget* buttonBoxContainer;
    QHBoxLayout* buttonBoxLayout;
    QPushButton* batchCancelButton;
    QPushButton* batchOkButton;

    // The parent owns the new widget. The object name equals the member's name, and style sheets,
    // findChild and connectSlotsByName look widgets up by it.
    template <typename T>
    static T* make(QWidget* parent, const char* name) {
        auto* widget = new T(parent);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    }
    // A top-aligned label stands beside the first line of a tall cell, such as the column of radio
    // buttons; the others are centred on a single-line row.
    static QLabel* rowLabel(QWidget* parent, const char* name, bool top) {
        auto* label = make<QLabel>(parent, name);
        label->setMinimumWidth(120);
        label->setAlignment(Qt::AlignRight | (top ? Qt::AlignTop : Qt::AlignVCenter));
        return label;
    }
    static QPushButton* button(QWidget* parent, const char* name) {
        auto* b = make<QPushButton>(parent, name);
        b->setMinimumSize(QSize(72, 24));
        b->setCursor(QCursor(Qt::PointingHandCursor));
        return b;
    }
    // Width, "X" and height share one frame, so that hiding the frame hides the three together.
    // The widgets are handed back through the pointer arguments, which the caller points at the
    // form's members. The height is read-only because fillHalfHeight derives it from the width.
    static QFrame* sizeContainer(QWidget* parent, const char* name, QLineEdit** width, const char* widthName,
                                 QLabel** x, const char* xName, QLineEdit** height, const char* heightName) {
        auto* frame = make<QFrame>(parent, name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        *width = make<QLineEdit>(frame, widthName);
        (*width)->setMaximumWidth(60);
        (*width)->setAttribute(Qt::WA_MacShowFocusRect, false);
        row->addWidget(*width);
        *x = make<QLabel>(frame, xName);
        row->addWidget(*x);
        *height = make<QLineEdit>(frame, heightName);
        (*height)->setMaximumWidth(60);
        (*height)->setReadOnly(true);
        (*height)->setAttribute(Qt::WA_MacShowFocusRect, false);
        row->addWidget(*height);
        return frame;
    }
    // The watermark block: preview on the left, size and buttons on the right, hint below.
    static QWidget* logoBlock(QWidget* parent, QLabel** image, const char* imageName, QSlider** slider,
                              const char* sliderName, QLineEdit** size, const char* sizeName, QPushButton** change,
                              const char* changeName, QPushButton** reset, const char* resetName, QLabel** hint) {
        // The block is a widget of its own, so the caller can put it into a column like a check
        // box; the parts are returned through the pointer arguments and owned by the block.
        auto* block = new QWidget(parent);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout();
        *image = make<QLabel>(block, imageName);
        (*image)->setFixedSize(72, 72);
        (*image)->setScaledContents(true);
        row->addWidget(*image);
        auto* controls = new QVBoxLayout();
        auto* sizeRow = new QHBoxLayout();
        *slider = make<QSlider>(block, sliderName);
        (*slider)->setOrientation(Qt::Horizontal);
        sizeRow->addWidget(*slider);
        *size = make<QLineEdit>(block, sizeName);
        (*size)->setReadOnly(true);
        (*size)->setMaximumWidth(45);
        sizeRow->addWidget(*size);
        controls->addLayout(sizeRow);
        auto* buttons = new QHBoxLayout();
        *change = button(block, changeName);
        buttons->addWidget(*change);
        *reset = button(block, resetName);
        buttons->addWidget(*reset);
        controls->addLayout(buttons);
        row->addLayout(controls);
        row->addStretch();
        column->addLayout(row);
        *hint = new QLabel(block);
        (*hint)->setWordWrap(true);
        column->addWidget(*hint);
        return block;
    }

    // Builds the whole form before the texts: retranslateUi reaches into the list items, labels
    // and buttons created here, and connectSlotsByName needs the object names to be set.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("exportInBatch"));
        dialog->resize(640, 450);
        dialog->setMinimumSize(QSize(640, 450));
        // 16777215 is Qt's largest widget size, so the width is free above 640 while the height
        // stays at 450.
        dialog->setMaximumSize(QSize(16777215, 450));
        horizontalLayout = new QHBoxLayout(dialog);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        batchPageListWidget = make<QListWidget>(dialog, "batchPageListWidget");
        batchPageListWidget->setFixedWidth(160);
        batchPageListWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Two blank items, videos in row 0 and photos in row 1; retranslateUi gives them their
        // texts by these row numbers.
        batchPageListWidget->addItem(new QListWidgetItem());
        batchPageListWidget->addItem(new QListWidgetItem());
        horizontalLayout->addWidget(batchPageListWidget);
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        stackedWidget = make<QStackedWidget>(dialog, "stackedWidget");

        // Video page.
        videoStackedPage = make<QWidget>(stackedWidget, "videoStackedPage");
        // Column 0 holds the labels and column 1 the controls, one grid row for each setting.
        videoGrid = new QGridLayout(videoStackedPage);
        videoGrid->setContentsMargins(4, 9, 9, 9);
        videoResLabel = rowLabel(videoStackedPage, "videoResLabel", false);
        videoGrid->addWidget(videoResLabel, 0, 0);
        auto* resRow = new QHBoxLayout();
        videoResCombobox = make<QComboBox>(videoStackedPage, "videoResCombobox");
        videoResCombobox->setMinimumSize(QSize(80, 24));
        resRow->addWidget(videoResCombobox);
        customResContainer =
            sizeContainer(videoStackedPage, "customResContainer", &customVideoWidth, "customVideoWidth", &videoXLabel,
                          "videoXLabel", &customVideoHeight, "customVideoHeight");
        resRow->addWidget(customResContainer);
        resRow->addStretch();
        videoGrid->addLayout(resRow, 0, 1);
        bitrateLabel = rowLabel(videoStackedPage, "bitrateLabel", false);
        bitrateLabel->setFixedWidth(120);
        videoGrid->addWidget(bitrateLabel, 1, 0);
        auto* bitrateRow = new QHBoxLayout();
        targetBitrate = make<QComboBox>(videoStackedPage, "targetBitrate");
        targetBitrate->setMinimumSize(QSize(240, 24));
        bitrateRow->addWidget(targetBitrate);
        customBitrate = make<QLineEdit>(videoStackedPage, "customBitrate");
        customBitrate->setMinimumHeight(24);
        bitrateRow->addWidget(customBitrate);
        bitrateRow->addStretch();
        videoGrid->addLayout(bitrateRow, 1, 1);
        videoProcessLabel = rowLabel(videoStackedPage, "videoProcessLabel", true);
        videoGrid->addWidget(videoProcessLabel, 2, 0);
        auto* videoProcess = new QVBoxLayout();
        useVideoStabilization = make<QCheckBox>(videoStackedPage, "useVideoStabilization");
        videoProcess->addWidget(useVideoStabilization);
        videoLockDirection = make<QCheckBox>(videoStackedPage, "videoLockDirection");
        videoProcess->addWidget(videoLockDirection);
        useVideoWatermark = make<QCheckBox>(videoStackedPage, "useVideoWatermark");
        videoProcess->addWidget(useVideoWatermark);
        videoProcess->addWidget(logoBlock(videoStackedPage, &videoLogoImage, "videoLogoImage", &videoLogoSlider,
                                          "videoLogoSlider", &videoLogoSize, "videoLogoSize", &changeVideoLogo,
                                          "changeVideoLogo", &resetVideoLogo, "resetVideoLogo", &videoLogoHint));
        videoLogoSlider->setMaximumWidth(100);
        videoGrid->addLayout(videoProcess, 2, 1);
        videoDestLabel = rowLabel(videoStackedPage, "videoDestLabel", false);
        videoGrid->addWidget(videoDestLabel, 3, 0);
        auto* videoDestRow = new QHBoxLayout();
        videoDestDir = make<QLineEdit>(videoStackedPage, "videoDestDir");
        videoDestDir->setMinimumSize(QSize(240, 24));
        videoDestRow->addWidget(videoDestDir);
        changeVideoDir = button(videoStackedPage, "changeVideoDir");
        videoDestRow->addWidget(changeVideoDir);
        videoGrid->addLayout(videoDestRow, 3, 1);
        // Row 4 is empty and takes the spare height, which keeps rows 0 to 3 together at the top.
        videoGrid->setRowStretch(4, 1);
        // The order of the two addWidget calls fixes the page numbers: videos get index 0 and
        // photos index 1, which the constructor and onPageChanged use as plain numbers.
        stackedWidget->addWidget(videoStackedPage);

        // Photo page.
        imageStackedPage = make<QWidget>(stackedWidget, "imageStackedPage");
        imageGrid = new QGridLayout(imageStackedPage);
        imageGrid->setContentsMargins(4, 9, 9, 9);
        imageResLabel = rowLabel(imageStackedPage, "imageResLabel", true);
        imageGrid->addWidget(imageResLabel, 0, 0);
        auto* radios = new QVBoxLayout();
        radioButton4k = make<QRadioButton>(imageStackedPage, "radioButton4k");
        radios->addWidget(radioButton4k);
        radioButton3k = make<QRadioButton>(imageStackedPage, "radioButton3k");
        radios->addWidget(radioButton3k);
        radioButton2k = make<QRadioButton>(imageStackedPage, "radioButton2k");
        radios->addWidget(radioButton2k);
        radioButtonOriginal = make<QRadioButton>(imageStackedPage, "radioButtonOriginal");
        // One button is checked from the start, so the group made in the constructor has a checked
        // button before the user touches it.
        radioButtonOriginal->setChecked(true);
        radios->addWidget(radioButtonOriginal);
        auto* customRow = new QHBoxLayout();
        radioButtonCustom = make<QRadioButton>(imageStackedPage, "radioButtonCustom");
        customRow->addWidget(radioButtonCustom);
        customImageResContainer =
            sizeContainer(imageStackedPage, "customImageResContainer", &customImageWidth, "customImageWidth",
                          &imageXLabel, "imageXLabel", &customImageHeight, "customImageHeight");
        customRow->addWidget(customImageResContainer);
        customRow->addStretch();
        radios->addLayout(customRow);
        imageGrid->addLayout(radios, 0, 1);
        imageProcessLabel = rowLabel(imageStackedPage, "imageProcessLabel", true);
        imageGrid->addWidget(imageProcessLabel, 1, 0);
        auto* imageProcess = new QVBoxLayout();
        useImageStabilization = make<QCheckBox>(imageStackedPage, "useImageStabilization");
        imageProcess->addWidget(useImageStabilization);
        useImageWatermark = make<QCheckBox>(imageStackedPage, "useImageWatermark");
        imageProcess->addWidget(useImageWatermark);
        imageProcess->addWidget(logoBlock(imageStackedPage, &imageLogoImage, "imageLogoImage", &imageLogoSlider,
                                          "imageLogoSlider", &imageLogoSize, "imageLogoSize", &changeImageLogo,
                                          "changeImageLogo", &resetImageLogo, "resetImageLogo", &imageLogoHint));
        imageLogoSlider->setMinimumWidth(100);
        imageGrid->addLayout(imageProcess, 1, 1);
        imageDestLabel = rowLabel(imageStackedPage, "imageDestLabel", false);
        imageGrid->addWidget(imageDestLabel, 2, 0);
        auto* imageDestRow = new QHBoxLayout();
        imageDestDir = make<QLineEdit>(imageStackedPage, "imageDestDir");
        imageDestDir->setMinimumHeight(24);
        imageDestRow->addWidget(imageDestDir);
        changeImageDir = button(imageStackedPage, "changeImageDir");
        imageDestRow->addWidget(changeImageDir);
        imageGrid->addLayout(imageDestRow, 2, 1);
        imageGrid->setRowStretch(3, 1);
        stackedWidget->addWidget(imageStackedPage);
        verticalLayout->addWidget(stackedWidget);

        buttonBoxContainer = make<QWidget>(dialog, "buttonBoxContainer");
        buttonBoxContainer->setMinimumHeight(60);
        buttonBoxLayout = new QHBoxLayout(buttonBoxContainer);
        buttonBoxLayout->setContentsMargins(0, 0, 16, 0);
        buttonBoxLayout->addStretch();
        batchCancelButton = make<QPushButton>(buttonBoxContainer, "batchCancelButton");
        batchCancelButton->setCursor(QCursor(Qt::PointingHandCursor));
        buttonBoxLayout->addWidget(batchCancelButton);
        batchOkButton = make<QPushButton>(buttonBoxContainer, "batchOkButton");
        batchOkButton->setCursor(QCursor(Qt::PointingHandCursor));
        buttonBoxLayout->addWidget(batchOkButton);
        verticalLayout->addWidget(buttonBoxContainer);
        horizontalLayout->addLayout(verticalLayout);

        // Keyboard order. The array is linked pair by pair, an entry to the one before it, so 31
        // widgets give 30 links.
        QWidget* order[] = {videoResCombobox,  targetBitrate,     batchPageListWidget,   useVideoStabilization,
                            useVideoWatermark, videoDestDir,      customVideoWidth,      customVideoHeight,
                            customBitrate,     batchOkButton,     videoLogoSlider,       videoLogoSize,
                            changeVideoLogo,   resetVideoLogo,    changeVideoDir,        radioButton4k,
                            radioButton3k,     radioButton2k,     radioButtonOriginal,   radioButtonCustom,
                            customImageWidth,  customImageHeight, useImageStabilization, useImageWatermark,
                            imageLogoSlider,   imageLogoSize,     changeImageLogo,       resetImageLogo,
                            imageDestDir,      changeImageDir,    batchCancelButton};
        for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    // Both list rows must still be there: the constructor may remove one later, and item() returns
    // null for a row that is gone. The entries of the two combo boxes are not set here; the
    // constructor adds them through tr().
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("exportInBatch", "Batch Exporting Settings"));
        batchPageListWidget->item(0)->setText(QCoreApplication::translate("exportInBatch", "Panoramic Videos"));
        batchPageListWidget->item(1)->setText(QCoreApplication::translate("exportInBatch", "Panoramic Images"));
        videoResLabel->setText(QCoreApplication::translate("exportInBatch", "Target Resolution:"));
        videoXLabel->setText(QCoreApplication::translate("exportInBatch", "X"));
        bitrateLabel->setText(QCoreApplication::translate("exportInBatch", "Bitrate(MB):"));
        videoProcessLabel->setText(QCoreApplication::translate("exportInBatch", "Process:"));
        useVideoStabilization->setText(QCoreApplication::translate("exportInBatch", "Gyroscope Stabilization"));
        videoLockDirection->setText(QCoreApplication::translate("exportInBatch", "Lock Direction"));
        useVideoWatermark->setText(QCoreApplication::translate("exportInBatch", "Use Bottom Watermark"));
        changeVideoLogo->setText(QCoreApplication::translate("exportInBatch", "Change..."));
        resetVideoLogo->setText(QCoreApplication::translate("exportInBatch", "Reset"));
        videoLogoHint->setText(QCoreApplication::translate("exportInBatch", "Suggestion: prefer 500x500, png format"));
        videoDestLabel->setText(QCoreApplication::translate("exportInBatch", "Destination Directory:"));
        changeVideoDir->setText(QCoreApplication::translate("exportInBatch", "Change..."));
        imageResLabel->setText(QCoreApplication::translate("exportInBatch", "Target Resolution:"));
        radioButton4k->setText(QCoreApplication::translate("exportInBatch", "4K"));
        radioButton3k->setText(QCoreApplication::translate("exportInBatch", "3K"));
        radioButton2k->setText(QCoreApplication::translate("exportInBatch", "2K"));
        radioButtonOriginal->setText(QCoreApplication::translate("exportInBatch", "Original"));
        radioButtonCustom->setText(QCoreApplication::translate("exportInBatch", "Custom"));
        imageXLabel->setText(QCoreApplication::translate("exportInBatch", "X"));
        imageProcessLabel->setText(QCoreApplication::translate("exportInBatch", "Process:"));
        useImageStabilization->setText(QCoreApplication::translate("exportInBatch", "Gyroscope Stabilization"));
        useImageWatermark->setText(QCoreApplication::translate("exportInBatch", "Use Bottom Watermark"));
        changeImageLogo->setText(QCoreApplication::translate("exportInBatch", "Change..."));
        resetImageLogo->setText(QCoreApplication::translate("exportInBatch", "Reset"));
        imageLogoHint->setText(QCoreApplication::translate("exportInBatch", "Suggestion: prefer 500x500, png format"));
        imageDestLabel->setText(QCoreApplication::translate("exportInBatch", "Destination Directory:"));
        changeImageDir->setText(QCoreApplication::translate("exportInBatch", "Change..."));
        batchCancelButton->setText(QCoreApplication::translate("exportInBatch", "Cancel"));
        batchOkButton->setText(QCoreApplication::translate("exportInBatch", "OK"));
    }
};

}  // namespace Ui

namespace studio {

namespace {

// Positions of the "Customize" entries in the resolution and bitrate combo boxes, counted from 0.
// They have to move with the constructor's sizes and bitrates arrays, and the cases in onOkClicked
// depend on the same order.
constexpr int kCustomVideoSize = 3;
constexpr int kCustomBitrate = 4;

// The height beside a custom width: half of it, once there is a width.
void fillHalfHeight(const QString& widthText, QLineEdit* height) {
    // toInt gives 0 for text that is not a number, which is treated like an empty field: the
    // height keeps its last value. Otherwise the halving drops the remainder, so 1920 gives 960
    // and 1921 gives 960 too.
    const int width = widthText.toInt();
    if (widthText.isEmpty() || width == 0) return;
    height->setText(QString::number(width / 2));
}

// Turns a stored fraction into a percentage: 0.35 becomes 35 and the text "35%". qRound is needed
// because a float product may end just under the whole number, where a cast would lose one
// percent.
void loadLogoSlider(QSlider* slider, QLineEdit* size, float stored) {
    // The range comes before the value, since a new slider ends at 99 and would cut 100 down.
    slider->setRange(1, 100);
    slider->setValue(qRound(stored * 100));
    // Read back from the slider, so the text shows the value after clamping; a stored 0 appears as
    // 1%.
    size->setText(QString::number(slider->value()) + "%");
}

}  // namespace

// The steps follow a fixed order: build the form, drop the pages without content, fill the
// controls from the settings, then connect. params_ is created here with its default values and is
// filled in onOkClicked.
BatchExportDialog::BatchExportDialog(bool hasImages, bool hasVideos, QWidget* parent)
    : QDialog(parent), ui(new Ui::exportInBatch), params_(std::make_shared<BatchExportParams>()) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    WorkspaceSettings* settings = WorkspaceSettings::instance();

    QListWidget* pages = ui->batchPageListWidget;
    pages->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A view does not take ownership of its delegate, so the dialog is made the parent.
    pages->setItemDelegate(new FootageDelegate(this));
    // The tag tells the pages apart once a row has been removed, when row numbers no longer match
    // the stack's page numbers.
    pages->item(0)->setData(Qt::UserRole, "video");
    pages->item(1)->setData(Qt::UserRole, "image");
    pages->setCurrentRow(0);
    ui->stackedWidget->setCurrentIndex(0);
    // takeItem hands the item over to the caller, hence the delete. Row 1 has to go before row 0:
    // removed the other way round, the photo item would have moved up to row 0.
    if (!hasImages) delete pages->takeItem(1);
    if (!hasVideos) {
        // The photo item, if there is one, now moves to row 0, yet its page keeps index 1, because
        // both pages stay in the stack. With neither kind of footage the list is empty and
        // setCurrentRow selects nothing.
        delete pages->takeItem(0);
        pages->setCurrentRow(0);
        ui->stackedWidget->setCurrentIndex(1);
    }

    // The number is the rate in Mbps and is stored as item data for onOkClicked. "Customize"
    // carries 0 as a filler, since its rate is read from the edit field.
    const std::pair<const char*, int> bitrates[] = {{QT_TR_NOOP("Original Bitrate"), 0},
                                                    {QT_TR_NOOP("Superb(150Mbps)"), 150},
                                                    {QT_TR_NOOP("Medium(75Mbps)"), 75},
                                                    {QT_TR_NOOP("Low Quality(30Mbps)"), 30},
                                                    {QT_TR_NOOP("Customize"), 0}};
    // QT_TR_NOOP above marks the texts for the translation tools and leaves them as they are; the
    // lookup happens here, in the language in use when the dialog is created.
    for (const auto& entry : bitrates) ui->targetBitrate->addItem(tr(entry.first), entry.second);
    ui->targetBitrate->setCurrentIndex(0);
    // Hidden by hand because index 0 is selected and the handler that follows the index is not
    // connected yet.
    ui->customBitrate->hide();
    ui->customBitrate->setValidator(new QIntValidator(100, 1000, this));
    const char* const sizes[] = {QT_TR_NOOP("Original"), QT_TR_NOOP("4K"), QT_TR_NOOP("3K"), QT_TR_NOOP("Customize")};
    for (int i = 0; i < 4; ++i) ui->videoResCombobox->addItem(tr(sizes[i]), i);
    ui->videoResCombobox->setCurrentIndex(0);
    ui->customResContainer->hide();
    // Every entry reads whole in the closed box and in its list, in any language.
    for (QComboBox* combo : {ui->videoResCombobox, ui->targetBitrate}) {
        QStringList texts;
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(texts.last()));
        }
        // The minimum width from setupUi (80 or 240) is kept as a lower bound, so short texts do
        // not narrow a box. The drop-down list has a width of its own and gets the widest text
        // plus 32 pixels.
        combo->setMinimumWidth(std::max(combo->minimumWidth(), TextFit::comboWidthFor(combo, texts) + 8));
        combo->view()->setMinimumWidth(widest + 32);
    }

    const QString lastDir = settings->lastVisitDir();
    for (QLineEdit* field : {ui->videoDestDir, ui->imageDestDir}) {
        field->setText(lastDir);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setValidator(new FilePathValidator(lastDir, this));
    }

    ui->useVideoWatermark->setChecked(settings->batchVideoLogoEnabled());
    // Direction lock depends on stabilization: with stabilization off, its box is shown unticked
    // and disabled, whatever the settings hold. A lock stored as on then stays in the settings
    // until one of the handlers below writes it.
    const bool videoStab = settings->batchVideoStabEnabled();
    ui->useVideoStabilization->setChecked(videoStab);
    ui->videoLockDirection->setChecked(videoStab && settings->batchVideoLockDirectionEnabled());
    ui->videoLockDirection->setEnabled(videoStab);
    ui->useImageWatermark->setChecked(settings->batchImageLogoEnabled());
    ui->useImageStabilization->setChecked(settings->batchImageStabEnabled());
    ui->customImageResContainer->hide();
    // Gives one signal and one checkedButton() for the five radio buttons, which
    // onRadioButtonChanged and onOkClicked query. The group does not own the buttons.
    imageResolutionGroup = new QButtonGroup(this);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(ui->radioButton2k), static_cast<QAbstractButton*>(ui->radioButton3k),
          static_cast<QAbstractButton*>(ui->radioButton4k), static_cast<QAbstractButton*>(ui->radioButtonOriginal),
          static_cast<QAbstractButton*>(ui->radioButtonCustom)}) {
        imageResolutionGroup->addButton(b);
    }

    ui->customVideoWidth->setValidator(new QIntValidator(100, 10000, this));
    ui->customImageWidth->setValidator(new QIntValidator(100, 10000, this));
    loadLogoSlider(ui->videoLogoSlider, ui->videoLogoSize, settings->batchVideoLogoSize());
    loadLogoSlider(ui->imageLogoSlider, ui->imageLogoSize, settings->batchImageLogoSize());
    showLogo(ui->videoLogoImage, settings->batchVideoLogoPath());
    showLogo(ui->imageLogoImage, settings->batchImageLogoPath());
    // The toggled handlers below keep these controls in step later; the first state has to be set
    // by hand, as the handlers are not connected yet.
    const bool videoLogo = ui->useVideoWatermark->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->changeVideoLogo), static_cast<QWidget*>(ui->resetVideoLogo),
                       static_cast<QWidget*>(ui->videoLogoSlider)}) {
        w->setEnabled(videoLogo);
    }
    const bool imageLogo = ui->useImageWatermark->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->changeImageLogo), static_cast<QWidget*>(ui->resetImageLogo),
                       static_cast<QWidget*>(ui->imageLogoSlider)}) {
        w->setEnabled(imageLogo);
    }

    // Wired last: loading the controls writes nothing back and shows no message.
    qRegisterMetaType<QAbstractButton*>();
    connect(pages, &QListWidget::itemPressed, this, &BatchExportDialog::onPageChanged);
    // buttonClicked comes from clicks and not from setChecked, and QOverload picks the variant
    // that passes the button.
    connect(imageResolutionGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &BatchExportDialog::onRadioButtonChanged);
    // Shows the field just while "Customize" is selected; leaving that entry hides the field but
    // keeps what was typed.
    connect(ui->targetBitrate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { ui->customBitrate->setVisible(i == kCustomBitrate); });
    connect(ui->videoResCombobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { ui->customResContainer->setVisible(i == kCustomVideoSize); });
    // textChanged also fires for partly typed numbers, so typing 1920 fills in 0, 9, 96 and
    // finally 960.
    connect(ui->customVideoWidth, &QLineEdit::textChanged, this,
            [this](const QString& text) { fillHalfHeight(text, ui->customVideoHeight); });
    connect(ui->customImageWidth, &QLineEdit::textChanged, this,
            [this](const QString& text) { fillHalfHeight(text, ui->customImageHeight); });
    connect(ui->useVideoStabilization, &QCheckBox::toggled, this, [this](bool on) {
        WorkspaceSettings::instance()->setBatchVideoStabEnabled(on);
        // The setting is written even though setChecked(false) has its own handler: that handler
        // stays silent if the box is already unticked. This happens when the dialog opened with
        // stabilization off and the lock stored as on; switching stabilization on and off again
        // then clears the stored lock through this branch.
        if (!on) {
            ui->videoLockDirection->setChecked(false);
            WorkspaceSettings::instance()->setBatchVideoLockDirectionEnabled(false);
        }
        ui->videoLockDirection->setEnabled(on);
    });
    connect(ui->videoLockDirection, &QCheckBox::toggled, this,
            [](bool on) { WorkspaceSettings::instance()->setBatchVideoLockDirectionEnabled(on); });
    connect(ui->useImageStabilization, &QCheckBox::toggled, this,
            [](bool on) { WorkspaceSettings::instance()->setBatchImageStabEnabled(on); });
    connect(ui->useVideoWatermark, &QCheckBox::toggled, this, [this](bool on) {
        WorkspaceSettings::instance()->setBatchVideoLogoEnabled(on);
        ui->changeVideoLogo->setEnabled(on);
        ui->resetVideoLogo->setEnabled(on);
        ui->videoLogoSlider->setEnabled(on);
    });
    connect(ui->useImageWatermark, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            CustomMessageBox::information(this, QCoreApplication::applicationName(),
                                          tr("Bottom logo will only apply on jpeg file. Raw file won't be affected!"),
                                          QMessageBox::Ok);
        }
        WorkspaceSettings::instance()->setBatchImageLogoEnabled(on);
        ui->changeImageLogo->setEnabled(on);
        ui->resetImageLogo->setEnabled(on);
        ui->imageLogoSlider->setEnabled(on);
    });
    // The cast keeps the division from being done in integers, which would store 0 for values
    // below 100. A value of 35 is stored as 0.35, and loadLogoSlider turns it back into 35 next
    // time.
    connect(ui->videoLogoSlider, &QSlider::valueChanged, this, [this](int v) {
        ui->videoLogoSize->setText(QString::number(v) + "%");
        WorkspaceSettings::instance()->setBatchVideoLogoSize(float(v) / 100);
    });
    connect(ui->imageLogoSlider, &QSlider::valueChanged, this, [this](int v) {
        ui->imageLogoSize->setText(QString::number(v) + "%");
        WorkspaceSettings::instance()->setBatchImageLogoSize(float(v) / 100);
    });
    connect(ui->changeVideoLogo, &QPushButton::clicked, this, [this] {
        // A lambda without captures converts to the plain function pointer that chooseLogo takes;
        // capturing anything in it would not compile.
        chooseLogo(ui->videoLogoImage,
                   [](const QString& p) { WorkspaceSettings::instance()->setBatchVideoLogoPath(p); });
    });
    connect(ui->changeImageLogo, &QPushButton::clicked, this, [this] {
        chooseLogo(ui->imageLogoImage,
                   [](const QString& p) { WorkspaceSettings::instance()->setBatchImageLogoPath(p); });
    });
    // The default logo depends on the language, so the path is looked up at the click. Storing it
    // also matters for onOkClicked, which reads the path from the settings and not from the
    // preview.
    connect(ui->resetVideoLogo, &QPushButton::clicked, this, [this] {
        const QString path = util::PathResolver::defaultLogoPath(WorkspaceSettings::instance()->language());
        WorkspaceSettings::instance()->setBatchVideoLogoPath(path);
        showLogo(ui->videoLogoImage, path);
    });
    connect(ui->resetImageLogo, &QPushButton::clicked, this, [this] {
        const QString path = util::PathResolver::defaultLogoPath(WorkspaceSettings::instance()->language());
        WorkspaceSettings::instance()->setBatchImageLogoPath(path);
        showLogo(ui->imageLogoImage, path);
    });
    TextFit::showStart(ui->videoDestDir);
    TextFit::showStart(ui->imageDestDir);
    connect(ui->changeVideoDir, &QPushButton::clicked, this, [this] { chooseFolder(ui->videoDestDir); });
    connect(ui->changeImageDir, &QPushButton::clicked, this, [this] { chooseFolder(ui->imageDestDir); });
    // OK goes through the checks, while Cancel closes at once and leaves params_ unfilled.
    connect(ui->batchOkButton, &QPushButton::clicked, this, &BatchExportDialog::onOkClicked);
    connect(ui->batchCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Frees the struct of pointers; the widgets are children of the dialog and go with the QDialog
// base.
BatchExportDialog::~BatchExportDialog() { delete ui; }

// An empty path, a file that is gone or one that is no picture gives a null pixmap; the old
// preview is then cleared, so it does not stand for the wrong logo. The label already measures 72
// by 72 when the constructor calls this, since logoBlock fixed its size.
void BatchExportDialog::showLogo(QLabel* preview, const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull()) {
        preview->clear();
        return;
    }
    preview->setPixmap(picture.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Shared by both pages: preview and setter come from the caller. The path goes into the settings
// before the preview is updated, so it is handed on even if the picture cannot be loaded. A
// cancelled file dialog returns an empty path and changes nothing.
void BatchExportDialog::chooseLogo(QLabel* preview, void (*store)(const QString&)) {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Select Logo Image"), WorkspaceSettings::instance()->lastVisitDir(), tr("Images (*.png *.jpg)"));
    if (path.isEmpty()) return;
    store(path);
    showLogo(preview, path);
}

// Changes the text field alone; the settings are not touched, and the folder counts when
// onOkClicked reads the field. A cancelled dialog leaves the field unchanged.
void BatchExportDialog::chooseFolder(QLineEdit* field) {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Select Save Destination"), WorkspaceSettings::instance()->lastVisitDir(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty()) field->setText(folder);
}

void BatchExportDialog::onRadioButtonChanged(QAbstractButton*) {
    ui->customImageResContainer->setVisible(imageResolutionGroup->checkedButton() == ui->radioButtonCustom);
}

// Goes by the item's tag and not by its row: in a photo-only dialog the photo item is in row 0 but
// needs page 1.
void BatchExportDialog::onPageChanged(QListWidgetItem* item) {
    if (!item) return;
    const QString page = item->data(Qt::UserRole).toString();
    if (page == "image") ui->stackedWidget->setCurrentIndex(1);
    if (page == "video") ui->stackedWidget->setCurrentIndex(0);
}

// Runs the checks first and returns at the first one that fails, so a refusal changes neither
// params_ nor the disk. After that it creates missing folders, fills params_ and accepts.
void BatchExportDialog::onOkClicked() {
    const QString title = QCoreApplication::applicationName();
    auto refuse = [&](const QString& text) { CustomMessageBox::warning(this, title, text, QMessageBox::Ok); };
    const bool customVideoSize = ui->videoResCombobox->currentIndex() == kCustomVideoSize;
    // Has to come before the divisibility test: empty text converts to 0, and 0 passes as a
    // multiple of 16.
    if (customVideoSize && ui->customVideoWidth->text().isEmpty()) {
        refuse(tr("Custom video resolution can't be empty!"));
        return;
    }
    // The height is half the width, so a width divisible by 16 brings a height divisible by 8.
    // 1920 gives 960 and passes; 1000 leaves a remainder of 8 and is refused, as its height of 500
    // is no multiple of 8.
    if (customVideoSize &&
        (ui->customVideoWidth->text().toInt() % 16 != 0 || ui->customVideoHeight->text().toInt() % 8 != 0)) {
        refuse(tr("Width and height should be divisble by 8!"));
        return;
    }
    const bool customBitrate = ui->targetBitrate->currentIndex() == kCustomBitrate;
    if (customBitrate && ui->customBitrate->text().isEmpty()) {
        refuse(tr("Custom video bitrate can't be empty!"));
        return;
    }
    const bool customImageSize = ui->radioButtonCustom->isChecked();
    if (customImageSize && ui->customImageWidth->text().isEmpty()) {
        refuse(tr("Custom image resolution can't be empty!"));
        return;
    }
    const QString imageDir = ui->imageDestDir->text();
    const QString videoDir = ui->videoDestDir->text();
    // Both folders are required, also when the list shows one page; the constructor prefills the
    // two fields with the last visited folder.
    if (imageDir.isEmpty() || videoDir.isEmpty()) {
        refuse(tr("Destination directory can't be empty!"));
        return;
    }
    // A folder that cannot be made is not reported here: each task then ends with its error.
    if (!QDir(imageDir).exists()) QDir().mkpath(imageDir);
    if (!QDir(videoDir).exists()) QDir().mkpath(videoDir);

    BatchExportParams& p = *params_;
    p.videoStabEnabled = ui->useVideoStabilization->isChecked();
    // The form has no control for optical flow, so both flags are fixed to false.
    p.videoOpticalflowEnabled = false;
    p.videoLogoEnabled = ui->useVideoWatermark->isChecked();
    p.imageStabEnabled = ui->useImageStabilization->isChecked();
    p.imageOpticalflowEnabled = false;
    p.imageLogoEnabled = ui->useImageWatermark->isChecked();
    // The case numbers are the positions in the constructor's sizes array: 0 is the original size,
    // 1 is 4K and 2 is 3K. The original size is passed on as 0 by 0, and the fixed sizes keep the
    // ratio of 2 to 1.
    switch (ui->videoResCombobox->currentIndex()) {
        case 1: p.videoWidth = 3840, p.videoHeight = 1920; break;
        case 2: p.videoWidth = 2880, p.videoHeight = 1440; break;
        case kCustomVideoSize:
            p.videoWidth = ui->customVideoWidth->text().toInt();
            p.videoHeight = ui->customVideoHeight->text().toInt();
            break;
        default: p.videoWidth = 0, p.videoHeight = 0; break;
    }
    // The item data of "Customize" is 0, so the typed number must be used there. 75 becomes
    // 75000000, and the original bitrate stays 0. The value is widened to 64 bits before the
    // multiplication, which in 32 bits would overflow from 2148 up.
    const int64_t mbps = customBitrate ? ui->customBitrate->text().toInt() : ui->targetBitrate->currentData().toInt();
    p.videoBitrate = mbps * 1000000;
    QAbstractButton* photo = imageResolutionGroup->checkedButton();
    if (photo == ui->radioButton4k) {
        p.imageWidth = 3840, p.imageHeight = 1920;
    } else if (photo == ui->radioButton3k) {
        p.imageWidth = 2880, p.imageHeight = 1440;
    } else if (photo == ui->radioButton2k) {
        p.imageWidth = 1920, p.imageHeight = 960;
    } else if (photo == ui->radioButtonCustom) {
        p.imageWidth = ui->customImageWidth->text().toInt();
        // Worked out from the width instead of read from the field, with the same halving as
        // fillHalfHeight: 3000 gives 1500.
        p.imageHeight = p.imageWidth / 2;
    } else {
        p.imageWidth = 0, p.imageHeight = 0;
    }
    p.imageOutputDir = imageDir;
    p.videoOutputDir = videoDir;
    // The logo paths come from the settings because the widgets hold just a scaled picture. They
    // are copied even if the watermark is off; the enabled flags above tell whether it was asked
    // for.
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    p.imageLogoPath = settings->batchImageLogoPath();
    p.videoLogoPath = settings->batchVideoLogoPath();
    // Comes last, so that params_ is complete when the dialog reports Accepted.
    accept();
}

}  // namespace studio
