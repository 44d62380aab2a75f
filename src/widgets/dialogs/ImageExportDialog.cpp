/*
 * Lets the user choose size, name and folder for exporting one image, and gathers the choices in a
 * shared parameter object. The constructor works out a starting size from the cached metadata or
 * the image itself, adapts it to paired lenses and stacked projections, and proposes a free file
 * name. After that the width drives the height through the aspect stored in the parameters. OK
 * settles the destination first, then copies the project and workspace settings, and checks the
 * width last. The dialog is accepted only when all of this has succeeded.
 */
#include "widgets/dialogs/ImageExportDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "models/ProjectSettings.h"
#include "utilities/FilePathValidator.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/TextFit.h"
#include "widgets/dialogs/CustomIntValidator.h"
#include "widgets/dialogs/ExportDialogSupport.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class exportImage {
public:
    // The dialog's object tree owns everything these pointers refer to; deleting the form object
    // frees none of it.
    QVBoxLayout* verticalLayout_2;
    QFrame* frame_2;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_7;
    QLabel* label_2;
    QHBoxLayout* horizontalLayout_3;
    QLineEdit* outWidth;
    QLabel* label_6;
    QLineEdit* outHeight;
    QHBoxLayout* horizontalLayout_6;
    QLabel* label_3;
    QLineEdit* fileName;
    QHBoxLayout* horizontalLayout_5;
    QLabel* label_4;
    QHBoxLayout* horizontalLayout_4;
    QLineEdit* filePath;
    QPushButton* changeImageDirectory;
    QFrame* exportImageButtonsContainer;
    QHBoxLayout* horizontalLayout;
    QPushButton* imageCancelButton;
    QPushButton* imageOkButton;

    static QLabel* rowLabel(QWidget* parent, const char* name) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    }
    // Returns a new item on each call because a layout takes ownership of the item it is given, so
    // one spacer cannot serve two rows.
    static QSpacerItem* stretch() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

    // The row layouts are created without a parent and get theirs from addLayout. Giving them the
    // frame as parent would make each try to become the frame's main layout, which verticalLayout
    // already is.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("exportImage"));
        dialog->resize(320, 200);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        frame_2 = new QFrame(dialog);
        frame_2->setObjectName(QStringLiteral("frame_2"));
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);
        verticalLayout = new QVBoxLayout(frame_2);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        horizontalLayout_7 = new QHBoxLayout();
        horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
        label_2 = rowLabel(frame_2, "label_2");
        label_2->setScaledContents(true);
        label_2->setWordWrap(false);
        horizontalLayout_7->addWidget(label_2);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        outWidth = new QLineEdit(frame_2);
        outWidth->setObjectName(QStringLiteral("outWidth"));
        outWidth->setMinimumSize(QSize(70, 24));
        // 16777215 is Qt's largest widget size, so the width is fixed at 70 while the height is
        // not limited.
        outWidth->setMaximumSize(QSize(70, 16777215));
        horizontalLayout_3->addWidget(outWidth);
        label_6 = new QLabel(frame_2);
        label_6->setObjectName(QStringLiteral("label_6"));
        label_6->setMinimumSize(QSize(12, 0));
        label_6->setMaximumSize(QSize(12, 16777215));
        label_6->setAlignment(Qt::AlignCenter);
        horizontalLayout_3->addWidget(label_6);
        outHeight = new QLineEdit(frame_2);
        outHeight->setObjectName(QStringLiteral("outHeight"));
        outHeight->setMinimumSize(QSize(70, 24));
        outHeight->setMaximumSize(QSize(70, 16777215));
        // The height follows from the width in onWidthChanged; it can be selected and copied but
        // not edited.
        outHeight->setReadOnly(true);
        horizontalLayout_3->addWidget(outHeight);
        horizontalLayout_3->addItem(stretch());
        horizontalLayout_7->addLayout(horizontalLayout_3);
        verticalLayout->addLayout(horizontalLayout_7);

        horizontalLayout_6 = new QHBoxLayout();
        horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
        label_3 = rowLabel(frame_2, "label_3");
        horizontalLayout_6->addWidget(label_3);
        fileName = new QLineEdit(frame_2);
        fileName->setObjectName(QStringLiteral("fileName"));
        fileName->setMinimumHeight(24);
        horizontalLayout_6->addWidget(fileName);
        horizontalLayout_6->addItem(stretch());
        verticalLayout->addLayout(horizontalLayout_6);

        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
        label_4 = rowLabel(frame_2, "label_4");
        horizontalLayout_5->addWidget(label_4);
        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
        filePath = new QLineEdit(frame_2);
        filePath->setObjectName(QStringLiteral("filePath"));
        filePath->setMinimumHeight(24);
        horizontalLayout_4->addWidget(filePath);
        changeImageDirectory = new QPushButton(frame_2);
        changeImageDirectory->setObjectName(QStringLiteral("changeImageDirectory"));
        changeImageDirectory->setMinimumSize(QSize(72, 24));
        changeImageDirectory->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout_4->addWidget(changeImageDirectory);
        horizontalLayout_5->addLayout(horizontalLayout_4);
        verticalLayout->addLayout(horizontalLayout_5);
        verticalLayout_2->addWidget(frame_2);

        exportImageButtonsContainer = new QFrame(dialog);
        exportImageButtonsContainer->setObjectName(QStringLiteral("exportImageButtonsContainer"));
        exportImageButtonsContainer->setMinimumSize(QSize(0, 50));
        // Equal minimum and maximum heights fix the button bar at 50 pixels; extra height goes to
        // the frame above.
        exportImageButtonsContainer->setMaximumSize(QSize(16777215, 50));
        exportImageButtonsContainer->setFrameShape(QFrame::StyledPanel);
        exportImageButtonsContainer->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(exportImageButtonsContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(6, 0, 10, 0);
        horizontalLayout->addItem(new QSpacerItem(133, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        imageCancelButton = new QPushButton(exportImageButtonsContainer);
        imageCancelButton->setObjectName(QStringLiteral("imageCancelButton"));
        imageCancelButton->setMinimumSize(QSize(72, 24));
        imageCancelButton->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(imageCancelButton);
        imageOkButton = new QPushButton(exportImageButtonsContainer);
        imageOkButton->setObjectName(QStringLiteral("imageOkButton"));
        imageOkButton->setMinimumSize(QSize(72, 24));
        imageOkButton->setCursor(QCursor(Qt::PointingHandCursor));
        imageOkButton->setAutoDefault(true);
        // Lets Enter in one of the fields press OK.
        imageOkButton->setDefault(true);
        horizontalLayout->addWidget(imageOkButton);
        verticalLayout_2->addWidget(exportImageButtonsContainer);

        // Each call places its second widget right after its first, so the calls form a chain and
        // their order matters. Tab goes from the editable fields straight to the buttons and
        // reaches the read-only height and the browse button last.
        QWidget::setTabOrder(outWidth, fileName);
        QWidget::setTabOrder(fileName, filePath);
        QWidget::setTabOrder(filePath, imageOkButton);
        QWidget::setTabOrder(imageOkButton, imageCancelButton);
        QWidget::setTabOrder(imageCancelButton, outHeight);
        QWidget::setTabOrder(outHeight, changeImageDirectory);

        retranslateUi(dialog);
        // Connects slots named after the pattern on_object_signal, which is why the object names
        // must be set by now. The handlers that the dialog connects by hand do not follow that
        // pattern and are not connected twice.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("exportImage", "Image Exporting"));
        label_2->setText(QCoreApplication::translate("exportImage", "Resolution:"));
        label_6->setText(QCoreApplication::translate("exportImage", "X"));
        label_3->setText(QCoreApplication::translate("exportImage", "File Name:"));
        label_4->setText(QCoreApplication::translate("exportImage", "File Path:"));
        changeImageDirectory->setText(QCoreApplication::translate("exportImage", "Browse..."));
        imageCancelButton->setText(QCoreApplication::translate("exportImage", "Cancel"));
        imageOkButton->setText(QCoreApplication::translate("exportImage", "OK"));
    }
};

}  // namespace Ui

namespace studio {

// The order matters: the form first, then the size and projection, then the field texts, and the
// dialog's own connections last. The parameter object receives the source, offset, aspect and kind
// here; the output size and destination follow on OK.
ImageExportDialog::ImageExportDialog(const QString& file, QWidget* parent)
    : QDialog(parent), ui(new Ui::exportImage), param(std::make_shared<PersistentExportParam>()) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Replaces the title the form has just set.
    setWindowTitle(tr("Image Export Settings"));
    TextFit::alignColumn({ui->label_2, ui->label_3, ui->label_4});
    TextFit::widenField(ui->fileName, 28);
    TextFit::widenField(ui->filePath, 28);
    TextFit::showStart(ui->fileName);
    TextFit::showStart(ui->filePath);
    param->sourceFile = file;

    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(file);
    param->offset = QString::fromStdString(meta.offset);
    int w = meta.width;
    int h = meta.height;
    // The metadata may lack a size. The reader can then usually get it from the image header
    // without decoding the picture.
    if (w == 0 || h == 0) {
        QImageReader reader(file);
        // Leaves the orientation tag out of account; the swap below puts the longer side first
        // anyway.
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        // An unreadable image yields an invalid size of -1 x -1. Skipping it keeps the values from
        // the metadata.
        if (size.isValid()) {
            w = size.width();
            h = size.height();
        }
    }
    // Turns an upright frame on its side, for example 3040 x 6080 into 6080 x 3040. A square frame
    // is untouched here and, if the file is one of several streams, doubled in width next: 3000 x
    // 3000 becomes 6000 x 3000.
    if (w != 0 && h != 0 && w < h) std::swap(w, h);
    // One lens photo of a pair: the panorama of both.
    if (w == h && util::PathResolver::isMultiStreamFile(file)) w = 2 * h;

    // 2:1 is the shape of a full panorama and holds unless the layout test below changes it. Both
    // values must be set before onWidthChanged can run.
    param->aspectWidth = 2;
    param->aspectHeight = 1;
    // Without a project the parameter object's initial layout stays in force.
    if (const auto project = export_dialog::projectOf(file)) {
        param->projectionLayout = int32_t(project->stitching().projectionLayout());
    }
    // The layouts are single bits, so one mask tests for all four. For these the height is raised
    // to the width, 6000 x 3000 becoming 6000 x 6000, and the 1:1 aspect keeps later edits square.
    if (uint32_t(param->projectionLayout) & export_dialog::kVerticalLayouts) {
        h = w;
        param->aspectWidth = 1;
        param->aspectHeight = 1;
    }
    // An entry of 50 turns into 100 when the field is left. That change passes through
    // onWidthChanged as well, so a 2:1 image then shows a height of 50.
    ui->outWidth->setValidator(new CustomIntValidator(100, 10000, this));
    // Set before textChanged is connected, so the height first shown is the one worked out above
    // and not one derived from the aspect.
    ui->outWidth->setText(QString::number(w));
    ui->outHeight->setText(QString::number(h));

    const QString lastDir = WorkspaceSettings::instance()->lastVisitDir();
    // Must come before the name proposal, which looks for a free name in the folder shown here.
    ui->filePath->setText(lastDir);
    ui->filePath->setValidator(new FilePathValidator(lastDir, this));
    // Must come before the first call of suffix(), which reads the kind: 2 gives ".dng", 0 gives
    // ".jpg".
    param->kind = util::PathResolver::isDngFile(file) ? 2 : 0;
    // completeBaseName drops only the last extension, so "a.b.jpg" keeps "a.b" as its base and is
    // proposed as "a.b.jpg" if that name is free.
    export_dialog::proposeFreeName(ui->filePath, ui->fileName, QFileInfo(file).completeBaseName() + suffix());
    // A camera's file names are all of one length: show the proposed one whole.
    ui->fileName->setMinimumWidth(
        std::max(ui->fileName->minimumWidth(), TextFit::lineEditWidthFor(ui->fileName, ui->fileName->text())));

    ui->imageOkButton->setDefault(true);
    connect(ui->imageOkButton, &QPushButton::clicked, this, &ImageExportDialog::onOkClicked);
    connect(ui->imageCancelButton, &QPushButton::clicked, this, &ImageExportDialog::onCancelClicked);
    connect(ui->changeImageDirectory, &QPushButton::clicked, this, &ImageExportDialog::onChangeDirectory);
    connect(ui->outWidth, &QLineEdit::textChanged, this, &ImageExportDialog::onWidthChanged);
}

// Frees the form object only. The parameters are held by a shared pointer and live on for as long
// as someone else holds them.
ImageExportDialog::~ImageExportDialog() { delete ui; }

// Derived from the kind on each call, so the proposed name and the name written on OK always end
// alike.
QString ImageExportDialog::suffix() const { return param->kind == 2 ? ".dng" : ".jpg"; }

void ImageExportDialog::onCancelClicked() { reject(); }

// Kept for the meta-object table; there are no social-network presets.
void ImageExportDialog::onSocialNetworkChanged(QString) {}

// The context selects the translations marked for this dialog. A chosen folder also renews the
// proposed name, unless the user has typed another one.
void ImageExportDialog::onChangeDirectory() {
    export_dialog::chooseFolder(this, ui->filePath, "studio::ImageExportDialog");
}

// Multiplies before dividing, because 1 / 2 in integers would already be 0. At 2:1 a width of 1000
// gives 500, and 1001 gives 500 as well, the remainder being dropped. An empty field reads as 0
// and shows a height of 0.
void ImageExportDialog::onWidthChanged(QString text) {
    // Guards the integer division below against a zero divisor.
    if (param->aspectWidth == 0) return;
    ui->outHeight->setText(QString::number(text.toInt() * param->aspectHeight / param->aspectWidth));
}

// Each refusal returns with the dialog still open. The output size is written last, so a refused
// width leaves the destination and settings already stored; the next OK writes them again.
void ImageExportDialog::onOkClicked() {
    const QString title = QCoreApplication::applicationName();
    const QString name = ui->fileName->text();
    const QString folder = ui->filePath->text();
    if (name.isEmpty() || folder.isEmpty()) {
        CustomMessageBox::warning(this, title, tr("File name or path can't be empty!"), QMessageBox::Ok);
        return;
    }
    // "photo" becomes "photo.jpg" and "photo.jpg" stays as it is. The comparison is
    // case-sensitive, so "photo.JPG" becomes "photo.JPG.jpg".
    const QString outputName = name.endsWith(suffix()) ? name : name + suffix();
    const QString destination = export_dialog::destinationPath(folder, outputName);
    // May ask the user about overwriting and may create the folder; the file itself is not written
    // here.
    if (!export_dialog::confirmDestination(this, folder, destination, QMessageBox::Warning,
                                           "studio::ImageExportDialog")) {
        return;
    }
    param->outputName = outputName;
    param->outputFolder = folder;
    param->destFile = destination;
    // Looked up again so that stabilization and shell type are those in force at OK. The
    // projection layout, in contrast, stays as the constructor read it.
    const auto project = export_dialog::projectOf(param->sourceFile);
    param->stabilization = project ? project->stitching().stabilization() : false;
    param->shellType = project ? project->stitching().shellType() : 0;
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    // Optical flow and the logo come from the workspace settings and so do not depend on the
    // source's project.
    param->opticalFlow = settings->opticalflowEnabled();
    param->logoEnabled = settings->defaultLogoEnabled();
    param->logoPath = settings->defaultLogoPath();
    // Scales the stored size by half of pi: a setting of 0.5 becomes about 0.785.
    param->logoSize = float(settings->defaultLogoSize() * M_PI * 0.5);
    const int width = ui->outWidth->text().toInt();
    // Catches an empty or unreadable width, which converts to 0, and odd widths, which would not
    // halve exactly at 2:1: 1002 gives 501, but 1001 leaves a remainder.
    if (width < 1 || width % 2 != 0) {
        CustomMessageBox::warning(this, title, tr("Target resolution is invalid!"), QMessageBox::Ok);
        return;
    }
    param->width = width;
    // Taken from the field, so the export gets exactly the height the user saw.
    param->height = ui->outHeight->text().toInt();
    accept();
}

}  // namespace studio
