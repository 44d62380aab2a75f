/*
 * Builds the about box in two steps: Ui::aboutStudio lays out a fixed-size column of centred
 * labels with placeholder texts, then the AboutStudio constructor writes the version, source
 * revision and build time over them. The order matters, since setupUi ends in retranslateUi, which
 * sets the placeholders. The form object is a plain holder of pointers that the dialog deletes
 * itself, while the labels belong to the dialog as its child widgets.
 */
#include "widgets/dialogs/AboutStudio.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "utilities/AppVersion.h"
#include "utilities/helpers.h"

namespace Ui {

// The dialog's static form, in the shape of a compiled designer form.
class aboutStudio {
public:
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QLabel* productLabel;
    QLabel* versionLabel;
    QLabel* buildTimeLabel;
    QLabel* commitLabel;
    QLabel* label_2;

    void setupUi(QDialog* dialog) {
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("aboutStudio"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->resize(420, 260);
        dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        dialog->setMinimumSize(420, 260);
        dialog->setMaximumSize(420, 260);
        dialog->setWindowIcon(QIcon(QStringLiteral(":/app/Images/app/16.png")));
        dialog->setStyleSheet(QStringLiteral("background: rgb(67,68,69);\ncolor: rgb(231,231,231);"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // Labels stack from top to bottom in the order of these calls; the dialog is their parent
        // and frees them.
        auto centred = [&](const char* name) {
            auto* l = new QLabel(dialog);
            l->setObjectName(QString::fromLatin1(name));
            l->setAlignment(Qt::AlignCenter);
            verticalLayout->addWidget(l);
            return l;
        };
        label = centred("label");
        label->setPixmap(QPixmap(QStringLiteral(":/app/logo")));
        productLabel = centred("productLabel");
        QFont font(QStringLiteral("Adobe Arabic"));
        font.setPointSize(18);
        productLabel->setFont(font);
        versionLabel = centred("versionLabel");
        buildTimeLabel = centred("buildTimeLabel");
        commitLabel = centred("commitLabel");
        label_2 = centred("label_2");
        label_2->setLayoutDirection(Qt::LeftToRight);
        retranslateUi(dialog);
    }

    // Running this again after construction would put "TextLabel" back into three labels, so the
    // constructor's texts would have to be set again.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("aboutStudio", "About"));
        productLabel->setText(QCoreApplication::translate("aboutStudio", "Velmora Studio for ARC X"));
        versionLabel->setText(QStringLiteral("TextLabel"));
        buildTimeLabel->setText(QStringLiteral("TextLabel"));
        commitLabel->setText(QStringLiteral("TextLabel"));
        label_2->setText(QCoreApplication::translate("aboutStudio", "Copyright \u00a9 Velmora. All rights reserved."));
    }
};

}  // namespace Ui

namespace studio {

AboutStudio::AboutStudio(QWidget* parent) : QDialog(parent), ui(new Ui::aboutStudio) {
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint);
    ui->versionLabel->setText(QStringLiteral("Version: ") + QString::fromLatin1(kStudioVersion));
    ui->commitLabel->setText(QStringLiteral("Commit: ") + util::Helpers::buildCommit());
    // The compiler fixes both macros when it compiles this source file, so the time shown is that
    // of this file's last compilation, not of the link or the program start.
    ui->buildTimeLabel->setText(
        QStringLiteral("Build at: %1 %2").arg(QString::fromLatin1(__DATE__), QString::fromLatin1(__TIME__)));
}

AboutStudio::~AboutStudio() { delete ui; }

}  // namespace studio
