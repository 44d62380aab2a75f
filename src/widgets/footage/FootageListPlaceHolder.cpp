/*
 * Fills the placeholder widget with a framed picture above a line of hint text, all built once in
 * the constructor. The constructor names the widget first and then hands it to the form builder,
 * which adds the layouts and labels as children that Qt frees together with the host.
 */
#include "widgets/footage/FootageListPlaceHolder.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>

namespace studio {

namespace {

// The "placeholder" form, built into its host.
void SetupPlaceholderForm(QWidget* host) {
    // Only an unnamed host gets this name. The constructor has already set its own, which style
    // sheets can rely on.
    if (host->objectName().isEmpty()) host->setObjectName(QStringLiteral("placeholder"));
    // Just a starting size; a layout that holds the host replaces it.
    host->resize(305, 403);
    host->setStyleSheet(QString());
    auto* outer = new QVBoxLayout(host);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(host);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(0);
    frame->setStyleSheet(QString());
    auto* inner = new QVBoxLayout(frame);
    inner->setSpacing(6);
    inner->setContentsMargins(11, 11, 11, 11);

    auto* icon = new QLabel(frame);
    // QLabel derives from QFrame, so a style rule that gives frames a border would reach the
    // labels too. This keeps the border on the outer frame.
    icon->setStyleSheet(QStringLiteral("border: none;"));
    icon->setPixmap(QPixmap(QStringLiteral(":/panels/Images/panels/ic_Import_n@2x.png")));
    icon->setScaledContents(false);
    // The picture sits at the bottom of its half and the text below at the top of its own, so the
    // two meet however tall the column grows.
    icon->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    inner->addWidget(icon);

    auto* text = new QLabel(frame);
    QPalette palette = text->palette();
    // Colours are set for all three groups, so the hint looks the same when the window loses focus
    // or the widget is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, QColor(191, 191, 191));
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
            palette.setColor(group, role, QColor(35, 35, 35));
    }
    text->setPalette(palette);
    // The family name is not ASCII, hence fromUtf8. Where the font is not installed, Qt
    // substitutes another.
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(10);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("border: none;"));
    text->setLineWidth(0);
    text->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The panel is narrower than the text's lines in some languages and fonts: wrap, don't clip.
    text->setWordWrap(true);
    // The context and the whole source text, line break included, form the lookup key for
    // translations. Changing either one loses the existing translations.
    text->setText(QCoreApplication::translate("placeholder",
                                              "Drag&Drop 360 degree video/picture here\nSupport mp4, mp3, velp, velv"));
    inner->addWidget(text);
    outer->addWidget(frame);
}

}  // namespace

FootageListPlaceHolder::FootageListPlaceHolder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footageListPlaceHolder"));
    SetupPlaceholderForm(this);
}

}  // namespace studio
