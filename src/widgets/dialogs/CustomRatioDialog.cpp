/*
 * Asks for a width and a height in pixels and keeps them as a ratio once they pass every check.
 * The form class builds the widgets, the validator limits what can be typed, and the dialog's
 * constructor ties both to the OK handler. Typing is filtered only loosely, because a number has
 * to pass through small values on its way to a larger one, so the OK handler repeats the minimum
 * test and adds the divisibility rules. The ratio is written just before the dialog is accepted; a
 * refused entry leaves the dialog open and the ratio as it was.
 */
#include "widgets/dialogs/CustomRatioDialog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "widgets/common/CustomMessageBox.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class aspectRatioDialog {
public:
    // These are plain pointers into the dialog's object tree. Qt's parent-child ownership frees
    // the widgets and layouts, so this class has no destructor.
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QGridLayout* gridLayout;
    QLabel* label;
    QLabel* label_2;
    QLineEdit* widthEdit;
    QLabel* label_4;
    QLabel* label_3;
    QLineEdit* heightEdit;
    QLabel* label_5;
    QFrame* aspectRatioDialogButtonsContainer;
    QHBoxLayout* horizontalLayout;
    QPushButton* aspectRatioDialogCancel;
    QPushButton* aspectRatioDialogOk;

    // Must run once before any member is used, since the pointers have no value until here. A
    // layout built with a widget as its parent installs itself on that widget.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("aspectRatioDialog"));
        dialog->resize(247, 135);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        frame = new QFrame(dialog);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        gridLayout = new QGridLayout(frame);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setVerticalSpacing(6);
        label = new QLabel(frame);
        label->setObjectName(QStringLiteral("label"));
        // Spans two columns, so the long heading does not widen the column of the field labels
        // below it.
        gridLayout->addWidget(label, 0, 0, 1, 2);
        label_2 = new QLabel(frame);
        label_2->setObjectName(QStringLiteral("label_2"));
        gridLayout->addWidget(label_2, 1, 0);
        widthEdit = new QLineEdit(frame);
        widthEdit->setObjectName(QStringLiteral("widthEdit"));
        gridLayout->addWidget(widthEdit, 1, 1);
        label_4 = new QLabel(frame);
        label_4->setObjectName(QStringLiteral("label_4"));
        gridLayout->addWidget(label_4, 1, 2);
        label_3 = new QLabel(frame);
        label_3->setObjectName(QStringLiteral("label_3"));
        gridLayout->addWidget(label_3, 2, 0);
        heightEdit = new QLineEdit(frame);
        heightEdit->setObjectName(QStringLiteral("heightEdit"));
        gridLayout->addWidget(heightEdit, 2, 1);
        label_5 = new QLabel(frame);
        label_5->setObjectName(QStringLiteral("label_5"));
        gridLayout->addWidget(label_5, 2, 2);
        verticalLayout->addWidget(frame);

        aspectRatioDialogButtonsContainer = new QFrame(dialog);
        aspectRatioDialogButtonsContainer->setObjectName(QStringLiteral("aspectRatioDialogButtonsContainer"));
        aspectRatioDialogButtonsContainer->setFrameShape(QFrame::StyledPanel);
        aspectRatioDialogButtonsContainer->setFrameShadow(QFrame::Raised);
        aspectRatioDialogButtonsContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        aspectRatioDialogButtonsContainer->setMinimumHeight(45);
        horizontalLayout = new QHBoxLayout(aspectRatioDialogButtonsContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // The expanding spacer takes up the spare width and keeps both buttons at the right edge.
        horizontalLayout->addItem(new QSpacerItem(110, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        aspectRatioDialogCancel = new QPushButton(aspectRatioDialogButtonsContainer);
        aspectRatioDialogCancel->setObjectName(QStringLiteral("aspectRatioDialogCancel"));
        horizontalLayout->addWidget(aspectRatioDialogCancel);
        aspectRatioDialogOk = new QPushButton(aspectRatioDialogButtonsContainer);
        aspectRatioDialogOk->setObjectName(QStringLiteral("aspectRatioDialogOk"));
        horizontalLayout->addWidget(aspectRatioDialogOk);
        verticalLayout->addWidget(aspectRatioDialogButtonsContainer);

        // Comes last because it writes to labels and buttons that have to exist by then.
        retranslateUi(dialog);
    }

    // Sets texts only and creates nothing, so it can be called again after a language change. The
    // context string is the key the translations are looked up by.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("aspectRatioDialog", "Customize Aspect Ratio"));
        label->setText(QCoreApplication::translate("aspectRatioDialog", "Please enter aspect ratio in pixels"));
        label_2->setText(QCoreApplication::translate("aspectRatioDialog", "Target Width:"));
        label_4->setText(QCoreApplication::translate("aspectRatioDialog", "Pixels"));
        label_3->setText(QCoreApplication::translate("aspectRatioDialog", "Target Height:"));
        label_5->setText(QCoreApplication::translate("aspectRatioDialog", "Pixels"));
        aspectRatioDialogCancel->setText(QCoreApplication::translate("aspectRatioDialog", "Cancel"));
        aspectRatioDialogOk->setText(QCoreApplication::translate("aspectRatioDialog", "OK"));
    }
};

}  // namespace Ui

namespace studio {

namespace {

// Both limits are inclusive. With the divisibility rules of the OK handler, the smallest accepted
// width is 112 (7 * 16) and the smallest height 104 (13 * 8), while 8192 fits both.
constexpr int kMinSide = 100;
constexpr int kMaxSide = 8192;

// Qt's integer validator lets a number above the top stand while it has no more digits than the
// top; a side above 8192 is refused at the keystroke.
class SideValidator : public QIntValidator {
public:
    SideValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}
    // Only tightens Qt's verdict. A low number such as 50 stays Intermediate, so that typing can
    // go on to 500, and text that toInt cannot read, such as an empty field, keeps the state Qt
    // gave it.
    State validate(QString& input, int& pos) const override {
        const State state = QIntValidator::validate(input, pos);
        bool ok = false;
        const int value = input.toInt(&ok);
        return (state != Invalid && ok && value > top()) ? Invalid : state;
    }
};

}  // namespace

// The form has to be set up before the validators and connections, which use its widgets.
CustomRatioDialog::CustomRatioDialog(QWidget* parent) : QDialog(parent), ui(new Ui::aspectRatioDialog) {
    ui->setupUi(this);
    // Removes the "?" button from the title bar; the other window flags are kept.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog is the validators' parent and frees them; a line edit does not take ownership of
    // its validator.
    ui->widthEdit->setValidator(new SideValidator(kMinSide, kMaxSide, this));
    ui->heightEdit->setValidator(new SideValidator(kMinSide, kMaxSide, this));
    connect(ui->aspectRatioDialogCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->aspectRatioDialogOk, &QPushButton::clicked, this, &CustomRatioDialog::onOkClicked);
}

// Frees only the form object. The widgets are children of the dialog and go with its base class.
CustomRatioDialog::~CustomRatioDialog() { delete ui; }

// Each failed check shows one message and returns without closing, so the user can correct the
// entry.
void CustomRatioDialog::onOkClicked() {
    const QString title = QCoreApplication::applicationName();
    const QString widthText = ui->widthEdit->text();
    const QString heightText = ui->heightEdit->text();
    // Tested before the conversion: an empty text would turn into 0 and bring up the message about
    // the minimum instead.
    if (widthText.isEmpty() || heightText.isEmpty()) {
        CustomMessageBox::warning(this, title, tr("Width or height is empty!"), QMessageBox::Ok);
        return;
    }
    const int width = widthText.toInt();
    const int height = heightText.toInt();
    // A side below the validator's bottom can stand while typing; 0 would pass the divisibility test.
    if (width < kMinSide || height < kMinSide) {
        CustomMessageBox::warning(this, title, tr("Width and height should be at least 100 pixels."), QMessageBox::Ok);
        return;
    }
    // 1920 x 1080 passes (120 * 16 and 135 * 8). A width of 1000 is refused, as 1000 % 16 leaves
    // 8.
    if (width % 16 != 0 || height % 8 != 0) {
        CustomMessageBox::warning(this, title, tr("Width should be divisible by 16,\nHeight should be divisble by 8."),
                                  QMessageBox::Ok);
        return;
    }
    // Stored before accept(), so that ratio() already holds the new values when the dialog closes.
    ratio_.width = width;
    ratio_.height = height;
    accept();
}

}  // namespace studio
