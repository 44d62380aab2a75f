/*
 * Shows a version notice whose texts all come from the caller, except for the running version,
 * which is a constant of the program. The constructor builds the form, fills it and then connects
 * it, and from there on the dialog only reports a choice through its result code. The check box
 * works apart from that choice: it is read from the workspace settings on opening and written back
 * on each toggle, so closing the window in any way keeps the change.
 */
#include "widgets/dialogs/UpdateDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

#include "utilities/AppVersion.h"
#include "utilities/WorkspaceSettings.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class updateNote {
public:
    QVBoxLayout* verticalLayout_2;
    QFrame* frame;
    QVBoxLayout* verticalLayout;
    QCheckBox* checkOnStartup;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label;
    QLabel* currentVersionLabel;
    QHBoxLayout* horizontalLayout_3;
    QLabel* label_2;
    QLabel* latestVersionlLabel;
    QLabel* label_5;
    QTextEdit* udpateNotes;
    QFrame* updatesButtonContainer;
    QHBoxLayout* horizontalLayout;
    QPushButton* laterButton;
    QPushButton* downloadButton;

    // Has to run before any of the pointers above is used. The widgets are created with the frame,
    // the button container or the dialog as parent, so they are deleted together with the dialog.
    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("updateNote"));
        dialog->resize(247, 413);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(0);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        frame = new QFrame(dialog);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        verticalLayout = new QVBoxLayout(frame);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        checkOnStartup = new QCheckBox(frame);
        checkOnStartup->setObjectName(QStringLiteral("checkOnStartup"));
        verticalLayout->addWidget(checkOnStartup);

        // Created without a parent, because addLayout below hands the row over to the vertical
        // layout, which then owns it. The same holds for the next row.
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        label = new QLabel(frame);
        label->setObjectName(QStringLiteral("label"));
        horizontalLayout_2->addWidget(label);
        currentVersionLabel = new QLabel(frame);
        currentVersionLabel->setObjectName(QStringLiteral("currentVersionLabel"));
        horizontalLayout_2->addWidget(currentVersionLabel);
        // The expanding spacer takes the spare width, which keeps the version text right next to
        // its caption.
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_2);

        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        label_2 = new QLabel(frame);
        label_2->setObjectName(QStringLiteral("label_2"));
        horizontalLayout_3->addWidget(label_2);
        latestVersionlLabel = new QLabel(frame);
        latestVersionlLabel->setObjectName(QStringLiteral("latestVersionlLabel"));
        horizontalLayout_3->addWidget(latestVersionlLabel);
        horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout_3);

        label_5 = new QLabel(frame);
        label_5->setObjectName(QStringLiteral("label_5"));
        verticalLayout->addWidget(label_5);
        udpateNotes = new QTextEdit(frame);
        udpateNotes->setObjectName(QStringLiteral("udpateNotes"));
        udpateNotes->setReadOnly(true);
        verticalLayout->addWidget(udpateNotes);
        verticalLayout_2->addWidget(frame);

        updatesButtonContainer = new QFrame(dialog);
        updatesButtonContainer->setObjectName(QStringLiteral("updatesButtonContainer"));
        updatesButtonContainer->setFrameShape(QFrame::StyledPanel);
        updatesButtonContainer->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(updatesButtonContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // This spacer and its twin after the second button share the spare width equally, which
        // keeps the two buttons in the middle.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        laterButton = new QPushButton(updatesButtonContainer);
        laterButton->setObjectName(QStringLiteral("laterButton"));
        laterButton->setMinimumSize(72, 24);
        laterButton->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(laterButton);
        downloadButton = new QPushButton(updatesButtonContainer);
        downloadButton->setObjectName(QStringLiteral("downloadButton"));
        downloadButton->setMinimumSize(72, 24);
        downloadButton->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(downloadButton);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout_2->addWidget(updatesButtonContainer);

        retranslateUi(dialog);
    }

    // Sets only the fixed texts. The two version labels and the notes get theirs from the
    // constructor, so calling this again leaves them untouched.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("updateNote", "Updates Available"));
        checkOnStartup->setText(QCoreApplication::translate("updateNote", "Check updates on startup"));
        label->setText(QCoreApplication::translate("updateNote", "Current Version:"));
        label_2->setText(QCoreApplication::translate("updateNote", "Latest Version:"));
        label_5->setText(QCoreApplication::translate("updateNote", "Release Notes:"));
        laterButton->setText(QCoreApplication::translate("updateNote", "Later"));
        downloadButton->setText(QCoreApplication::translate("updateNote", "Download"));
    }
};

}  // namespace Ui

namespace studio {

UpdateDialog::UpdateDialog(const QString& latestVersion, const QString& releaseNotes, QWidget* parent)
    : QDialog(parent), ui(new Ui::updateNote) {
    ui->setupUi(this);
    ui->currentVersionLabel->setText(QString::fromLatin1(kStudioVersion));
    ui->latestVersionlLabel->setText(latestVersion);
    // QTextEdit::setText detects the format by itself, so the notes may be plain text or HTML.
    ui->udpateNotes->setText(releaseNotes);
    // Set before the connection, so that opening the dialog writes nothing.
    ui->checkOnStartup->setChecked(WorkspaceSettings::instance()->checkUpdatesOnStartup());
    // Closing the window or pressing Escape also ends in a rejected result, so a caller sees no
    // difference between that and "Later".
    connect(ui->laterButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->downloadButton, &QPushButton::clicked, this, &QDialog::accept);
    // Passing the dialog as context ends the connection when the dialog is destroyed, although the
    // lambda itself does not use it.
    connect(ui->checkOnStartup, &QCheckBox::toggled, this,
            [](bool checked) { WorkspaceSettings::instance()->setCheckUpdatesOnStartup(checked); });
}

// The form struct owns none of its widgets, so deleting it leaves them to the dialog's own
// clean-up. This needs the full class, which is defined only in this file.
UpdateDialog::~UpdateDialog() { delete ui; }

}  // namespace studio
