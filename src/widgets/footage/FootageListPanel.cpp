/*
 * Builds the footage column as a vertical stack and passes requests between the main window and
 * the list inside it. The list and the placeholder take turns in the same place: an import that
 * leaves rows shows the list, and the list's cleared signal brings the placeholder back. File
 * state lives in the list widget, so adding, removing and selecting are forwarded there, and most
 * list signals are re-emitted unchanged. The panel also sets its own minimum width by measuring
 * sample file names with the list's delegate and caching the result until the font, icon size,
 * view mode or style changes.
 */
#include "widgets/footage/FootageListPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"
#include "widgets/footage/FootageListPlaceHolder.h"
#include "widgets/footage/FootageListWidget.h"

namespace studio {

namespace {

// The object name gives style sheets something to address, and WA_StyledBackground lets such a
// rule paint the strip's background. The parent owns the returned widget.
QWidget* Section(const QString& name, int height, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    section->setFixedHeight(height);
    section->setAttribute(Qt::WA_StyledBackground);
    return section;
}

CustomButton* PanelButton(const QString& toolTip, const QString& icon, QSize size, QWidget* parent) {
    auto* button = new CustomButton(toolTip, icon, parent);
    button->setFixedSize(size);
    return button;
}

}  // namespace

FootageListPanel::FootageListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footageListPanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    QWidget* collapseSection = Section(QStringLiteral("footageCollapseSection"), 15, this);
    collapseButton_ = PanelButton(tr("Expand or collapse panel"), QString(), QSize(16, 12), collapseSection);
    auto* collapseLayout = new QHBoxLayout(collapseSection);
    collapseLayout->setSpacing(0);
    collapseLayout->setContentsMargins(0, 0, 0, 0);
    collapseLayout->addWidget(collapseButton_);
    collapseLayout->addStretch();

    labelsSection_ = Section(QStringLiteral("footageLabelsSection"), 32, this);
    auto* labelsLayout = new QHBoxLayout(labelsSection_);
    labelsLayout->setContentsMargins(8, 0, 0, 0);
    labelsLayout->addWidget(new QLabel(tr("Footages"), labelsSection_), 0, Qt::AlignLeft);
    labelsLayout->addStretch();

    // The list starts hidden and the placeholder visible because nothing is imported yet.
    // addFootages and the footageCleared handler below swap the two, and both must change together
    // or the column shows both or neither.
    list_ = new FootageListWidget(this);
    list_->hide();
    placeHolder_ = new FootageListPlaceHolder(this);

    buttonsSection_ = Section(QStringLiteral("footageButtonsSection"), 32, this);
    thumbnailButton_ =
        PanelButton(tr("Thumbnail Mode"), QStringLiteral(":/panels/thumbnail"), QSize(16, 16), buttonsSection_);
    listButton_ = PanelButton(tr("List Mode"), QStringLiteral(":/panels/list"), QSize(16, 16), buttonsSection_);
    deleteButton_ =
        PanelButton(tr("Delete Footage"), QStringLiteral(":/panels/delete"), QSize(16, 16), buttonsSection_);
    thumbnailButton_->hide();
    listButton_->hide();
    auto* buttonsLayout = new QHBoxLayout(buttonsSection_);
    buttonsLayout->addWidget(thumbnailButton_, 0, Qt::AlignLeft);
    buttonsLayout->addWidget(listButton_, 0, Qt::AlignLeft);
    buttonsLayout->addStretch();
    buttonsLayout->addWidget(deleteButton_, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(collapseSection);
    layout->addWidget(labelsSection_);
    layout->addWidget(list_);
    layout->addWidget(placeHolder_);
    layout->addWidget(buttonsSection_);

    connect(thumbnailButton_, &QPushButton::clicked, list_, [this] { list_->onListModeChanged(true); });
    connect(listButton_, &QPushButton::clicked, list_, [this] { list_->onListModeChanged(false); });
    // selectedFiles() returns paths rather than items, so the rows can be deleted during the
    // removal without leaving dangling pointers in the argument.
    connect(deleteButton_, &QPushButton::clicked, this, [this] { removeFootages(selectedFiles()); });
    // The swap comes before the panel's own signal, so a directly connected receiver already finds
    // the placeholder in place.
    connect(list_, &FootageListWidget::footageCleared, this, [this] {
        list_->hide();
        placeHolder_->show();
        emit footageListCleared();
    });
    connect(list_, &FootageListWidget::startExportClicked, this, &FootageListPanel::startExportClicked);
    connect(list_, &FootageListWidget::startBatchExportClicked, this, &FootageListPanel::startBatchExportClicked);
    connect(list_, &FootageListWidget::viewProperties, this, &FootageListPanel::viewProperties);
    connect(list_, &FootageListWidget::previewingFileChanged, this, &FootageListPanel::previewFile);
}

// An empty import returns early because front() needs an element. Files already listed add no row,
// but the first given path is still selected and previewed, so importing a known file again jumps
// to it. The preview signal does not depend on the rows: in thumbnail mode the list may have none,
// and the signal is sent all the same.
void FootageListPanel::addFootages(const QStringList& files) {
    if (files.isEmpty()) return;
    list_->addFootages(files);
    if (list_->count() > 0) {
        list_->show();
        placeHolder_->hide();
        list_->selectFile(files.front());
    }
    emit previewFile(files.front());
}

// Passes on the list's answer: false means the save offer was declined and nothing was removed.
bool FootageListPanel::removeFootages(const QStringList& files) { return list_->removeFootages(files); }

QStringList FootageListPanel::selectedFiles() const { return list_->selectedFiles(); }

void FootageListPanel::setDeleteEnabled(bool enabled) { deleteButton_->setDisabled(!enabled); }

void FootageListPanel::onCollapseClicked() {
    if (!buttonsSection_->isVisible()) return;
    for (QWidget* widget : std::initializer_list<QWidget*>{labelsSection_, list_, placeHolder_, buttonsSection_})
        widget->hide();
}

// Recomputed only when the key differs from the stored one. The key joins font, icon size and view
// mode, the inputs that change an item's width without a style change; an icon size of 16 by 16
// puts "16x16" in its middle.
QSize FootageListPanel::minimumSizeHint() const {
    // Every camera names its files alike; a longer name of the user's own is elided with its tooltip.
    const QString key = QStringLiteral("%1 %2x%3 %4")
                            .arg(list_->font().key())
                            .arg(list_->iconSize().width())
                            .arg(list_->iconSize().height())
                            .arg(int(list_->viewMode()));
    // A built key holds spaces and an "x" and so is never empty. An empty stored key, as at the
    // start or after changeEvent, therefore forces a new measurement.
    if (key != itemWidthKey_) {
        itemWidth_ = 0;
        // The wider of the two sample names wins, since letter widths differ between them in a
        // proportional font.
        for (const char* name : {"VID_20260101_120000_00_001.velv", "IMG_20260101_120000_00_001.velp"})
            itemWidth_ = std::max(itemWidth_, list_->itemWidthFor(QString::fromLatin1(name)));
        itemWidthKey_ = key;
    }
    // The frame counts once for each side. The scroll bar's width is reserved even while the bar
    // is hidden, so names are not squeezed when enough rows arrive to need it.
    const int width = itemWidth_ + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    const QSize base = QWidget::minimumSizeHint();
    // The result never falls below what the layout asks for; only the width is raised, the height
    // stays the layout's.
    return QSize(std::max(base.width(), width), base.height());
}

// Takes the measured width here too, so the preferred width is not smaller than the minimum.
QSize FootageListPanel::sizeHint() const { return QSize(minimumSizeHint().width(), QWidget::sizeHint().height()); }

// A QWidget subclass does not get its style sheet background drawn for it, so the panel paints it
// itself.
void FootageListPanel::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

void FootageListPanel::changeEvent(QEvent* event) {
    // A style sheet set on the window reaches the list's items too.
    if (event->type() == QEvent::StyleChange) itemWidthKey_.clear();
    // The base class still has to see the event, after the stored width is marked stale.
    QWidget::changeEvent(event);
}

}  // namespace studio
