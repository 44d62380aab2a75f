#include "widgets/dialogs/CodecSettingDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "utilities/WorkspaceSettings.h"
#include "widgets/common/FootageDelegate.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class codecSettingDialog {
public:
    QHBoxLayout* horizontalLayout_2;
    QListWidget* pageList;
    QVBoxLayout* verticalLayout;
    QStackedWidget* stackedWidget;
    QWidget* page;
    QVBoxLayout* verticalLayout_4;
    QGroupBox* exporterCodecGroup;
    QVBoxLayout* verticalLayout_3;
    QCheckBox* exporterHwDec;
    QCheckBox* exporterHwEnc;
    QCheckBox* useCUDA;
    QGroupBox* playerCodecGroup;
    QVBoxLayout* verticalLayout_2;
    QCheckBox* playerHwDec;
    QLabel* label;
    QWidget* page_2;
    QVBoxLayout* verticalLayout_5;
    QGroupBox* groupBox;
    QVBoxLayout* verticalLayout_6;
    QHBoxLayout* horizontalLayout_3;
    QLabel* label_2;
    QSpinBox* exporterCountSpinBox;
    QLabel* label_3;
    QFrame* codecSettingsButtonContainer;
    QHBoxLayout* horizontalLayout;
    QPushButton* settingsOkButton;

    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("codecSettingDialog"));
        dialog->resize(480, 325);
        horizontalLayout_2 = new QHBoxLayout(dialog);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

        pageList = new QListWidget(dialog);
        pageList->setObjectName(QStringLiteral("pageList"));
        new QListWidgetItem(pageList);
        new QListWidgetItem(pageList);
        pageList->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        pageList->setMinimumWidth(120);
        pageList->setMaximumWidth(100);
        horizontalLayout_2->addWidget(pageList);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        stackedWidget = new QStackedWidget(dialog);
        stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

        page = new QWidget();
        page->setObjectName(QStringLiteral("page"));
        verticalLayout_4 = new QVBoxLayout(page);
        verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
        exporterCodecGroup = new QGroupBox(page);
        exporterCodecGroup->setObjectName(QStringLiteral("exporterCodecGroup"));
        verticalLayout_3 = new QVBoxLayout(exporterCodecGroup);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        const QMargins m3 = verticalLayout_3->contentsMargins();
        verticalLayout_3->setContentsMargins(m3.left(), 10, m3.right(), 10);
        exporterHwDec = new QCheckBox(exporterCodecGroup);
        exporterHwDec->setObjectName(QStringLiteral("exporterHwDec"));
        verticalLayout_3->addWidget(exporterHwDec);
        exporterHwEnc = new QCheckBox(exporterCodecGroup);
        exporterHwEnc->setObjectName(QStringLiteral("exporterHwEnc"));
        verticalLayout_3->addWidget(exporterHwEnc);
        useCUDA = new QCheckBox(exporterCodecGroup);
        useCUDA->setObjectName(QStringLiteral("useCUDA"));
        verticalLayout_3->addWidget(useCUDA);
        verticalLayout_4->addWidget(exporterCodecGroup);

        playerCodecGroup = new QGroupBox(page);
        playerCodecGroup->setObjectName(QStringLiteral("playerCodecGroup"));
        verticalLayout_2 = new QVBoxLayout(playerCodecGroup);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(6);
        const QMargins m2 = verticalLayout_2->contentsMargins();
        verticalLayout_2->setContentsMargins(m2.left(), 10, m2.right(), 10);
        playerHwDec = new QCheckBox(playerCodecGroup);
        playerHwDec->setObjectName(QStringLiteral("playerHwDec"));
        verticalLayout_2->addWidget(playerHwDec);
        verticalLayout_4->addWidget(playerCodecGroup);

        label = new QLabel(page);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        label->setIndent(5);
        verticalLayout_4->addWidget(label);
        verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        stackedWidget->addWidget(page);

        page_2 = new QWidget();
        page_2->setObjectName(QStringLiteral("page_2"));
        verticalLayout_5 = new QVBoxLayout(page_2);
        verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
        groupBox = new QGroupBox(page_2);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        verticalLayout_6 = new QVBoxLayout(groupBox);
        verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        label_2 = new QLabel(groupBox);
        label_2->setObjectName(QStringLiteral("label_2"));
        horizontalLayout_3->addWidget(label_2);
        exporterCountSpinBox = new QSpinBox(groupBox);
        exporterCountSpinBox->setObjectName(QStringLiteral("exporterCountSpinBox"));
        exporterCountSpinBox->setMinimumWidth(40);
        exporterCountSpinBox->setRange(1, 5);
        exporterCountSpinBox->setValue(1);
        horizontalLayout_3->addWidget(exporterCountSpinBox);
        horizontalLayout_3->addItem(new QSpacerItem(200, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_6->addLayout(horizontalLayout_3);
        label_3 = new QLabel(groupBox);
        label_3->setObjectName(QStringLiteral("label_3"));
        label_3->setWordWrap(true);
        verticalLayout_6->addWidget(label_3);
        verticalLayout_5->addWidget(groupBox);
        verticalLayout_5->addItem(new QSpacerItem(20, 195, QSizePolicy::Minimum, QSizePolicy::Expanding));
        stackedWidget->addWidget(page_2);
        verticalLayout->addWidget(stackedWidget);

        codecSettingsButtonContainer = new QFrame(dialog);
        codecSettingsButtonContainer->setObjectName(QStringLiteral("codecSettingsButtonContainer"));
        codecSettingsButtonContainer->setFrameShape(QFrame::StyledPanel);
        codecSettingsButtonContainer->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(codecSettingsButtonContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->addItem(new QSpacerItem(281, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        settingsOkButton = new QPushButton(codecSettingsButtonContainer);
        settingsOkButton->setObjectName(QStringLiteral("settingsOkButton"));
        settingsOkButton->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(settingsOkButton);
        verticalLayout->addWidget(codecSettingsButtonContainer);
        horizontalLayout_2->addLayout(verticalLayout);

        retranslateUi(dialog);
        stackedWidget->setCurrentIndex(0);
    }

    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("codecSettingDialog", "Settings"));
        pageList->item(0)->setText(QCoreApplication::translate("codecSettingDialog", "Media Codec"));
        pageList->item(1)->setText(QCoreApplication::translate("codecSettingDialog", "Misc"));
        exporterCodecGroup->setTitle(QCoreApplication::translate("codecSettingDialog", "Exporter Codec"));
        exporterHwDec->setText(QCoreApplication::translate("codecSettingDialog", "Use Hardware Decoder"));
        exporterHwEnc->setText(QCoreApplication::translate("codecSettingDialog", "Use Hardware Encoder"));
        useCUDA->setText(QCoreApplication::translate("codecSettingDialog", "Enable CUDA accelleration on Windows"));
        playerCodecGroup->setTitle(QCoreApplication::translate("codecSettingDialog", "Player Codec"));
        playerHwDec->setText(QCoreApplication::translate("codecSettingDialog", "Use Hardware Decoder"));
        label->setText(QCoreApplication::translate("codecSettingDialog",
                                                   "Note: Use hardware accelleration may improve your experience"));
        groupBox->setTitle(QCoreApplication::translate("codecSettingDialog", "Exporter "));
        label_2->setText(QCoreApplication::translate("codecSettingDialog", "Max Task Thread:"));
        label_3->setText(QCoreApplication::translate(
            "codecSettingDialog",
            "Note: increase task thread on powerful PC can utilize hardware resources at the most."));
        settingsOkButton->setText(QCoreApplication::translate("codecSettingDialog", "OK"));
    }
};

}  // namespace Ui

namespace studio {

CodecSettingDialog::CodecSettingDialog(int page, QWidget* parent) : QDialog(parent), ui(new Ui::codecSettingDialog) {
    ui->setupUi(this);
    ui->pageList->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->pageList->setFocusPolicy(Qt::NoFocus);
    ui->pageList->setItemDelegate(new FootageDelegate(ui->pageList));
    ui->pageList->setCurrentRow(page);
    ui->pageList->item(0)->setData(Qt::UserRole, 0);
    ui->pageList->item(1)->setData(Qt::UserRole, 1);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->stackedWidget->setCurrentIndex(page);

    // Loaded before anything is connected, so that opening the dialog writes nothing.
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    ui->exporterHwDec->setChecked(settings->hardwareDecodingExport());
    ui->exporterHwEnc->setChecked(settings->hardwareEncodingExport());
    ui->playerHwDec->setChecked(settings->hardwareDecodingPreview());
    ui->useCUDA->setChecked(settings->cudaAccel());
    ui->exporterCountSpinBox->setValue(settings->maxExporterThread());
    ui->exporterCountSpinBox->setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(ui->settingsOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->exporterCountSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [](int value) { WorkspaceSettings::instance()->setMaxExporterThread(value); });
    connect(ui->exporterHwDec, &QCheckBox::toggled, this, &CodecSettingDialog::onExportUseHwDec);
    connect(ui->exporterHwEnc, &QCheckBox::toggled, this, &CodecSettingDialog::onExportUseHwEnc);
    connect(ui->playerHwDec, &QCheckBox::toggled, this, &CodecSettingDialog::onPlayerUseHwDec);
    connect(ui->useCUDA, &QCheckBox::toggled, this,
            [](bool checked) { WorkspaceSettings::instance()->setCudaAccel(checked); });
    connect(ui->pageList, &QListWidget::itemPressed, this, &CodecSettingDialog::onPageChanged);
}

CodecSettingDialog::~CodecSettingDialog() { delete ui; }

void CodecSettingDialog::onPageChanged(QListWidgetItem* item) {
    const int page = item->data(Qt::UserRole).toInt();
    if (page == 0 || page == 1) ui->stackedWidget->setCurrentIndex(page);
}

// Kept for the meta-object table; there is nothing to detect.
void CodecSettingDialog::onStartDetection() {}

void CodecSettingDialog::confirmHardwareOption(bool toggled, const char* warning, QCheckBox* box, void (*store)(bool)) {
    if (!toggled) {
        store(false);
        return;
    }
    QMessageBox question(QMessageBox::Warning, QCoreApplication::applicationName(), tr(warning),
                         QMessageBox::Ok | QMessageBox::Cancel, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    question.setWindowModality(Qt::WindowModal);
    question.setDefaultButton(QMessageBox::Ok);
    question.setEscapeButton(QMessageBox::Cancel);
    question.button(QMessageBox::Ok)->setText(tr("Ok"));
    question.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    if (question.exec() == QMessageBox::Ok) {
        store(true);
    } else {
        // Unchecking comes back through toggled(false), which stores false.
        box->setChecked(false);
    }
}

void CodecSettingDialog::onPlayerUseHwDec(bool toggled) {
    confirmHardwareOption(toggled, QT_TR_NOOP("Do not support 4K hardware decoding for player."), ui->playerHwDec,
                          [](bool on) { WorkspaceSettings::instance()->setHardwareDecodingPreview(on); });
}

void CodecSettingDialog::onExportUseHwDec(bool toggled) {
    confirmHardwareOption(toggled, QT_TR_NOOP("Do not support 4K hardware decoding for exporter."), ui->exporterHwDec,
                          [](bool on) { WorkspaceSettings::instance()->setHardwareDecodingExport(on); });
}

void CodecSettingDialog::onExportUseHwEnc(bool toggled) {
    confirmHardwareOption(toggled, QT_TR_NOOP("Do not support 4K hardware encoding for exporter."), ui->exporterHwEnc,
                          [](bool on) { WorkspaceSettings::instance()->setHardwareEncodingExport(on); });
}

}  // namespace studio
