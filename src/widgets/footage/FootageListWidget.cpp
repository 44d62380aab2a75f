/*
 * Holds the imported paths and shows them as rows, with fileList_ as the record and the rows as
 * its view. Both are changed together, except in thumbnail mode, where paths are recorded without
 * rows. Removal has two routes: files that do not include the application's current one simply go,
 * while removing the current file first offers to save and then either reports an empty list or
 * picks and announces a successor. Menu actions read the selection and turn it into signals, and a
 * double-click is what switches the current file.
 */
#include "widgets/footage/FootageListWidget.h"

#include <QStandardItemModel>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <algorithm>

#include "widgets/player/WorkspaceContext.h"
#include "models/MainWindowAccessor.h"
#include "models/ProjectManager.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/FootageDelegate.h"

namespace studio {

namespace {

// Gives null when there is no application object, so callers test the result before using it.
std::shared_ptr<ProjectManager> Projects() {
    StudioApplication* app = studioApp();
    return app ? app->projectManager() : nullptr;
}

const char kActiveIcon[] = ":/base/active_footage";
// Rows that are not previewed carry this icon instead of none, so each row has an icon, and
// itemWidthFor measures with the same one.
const char kPaddingIcon[] = ":/base/padding_icon";

}  // namespace

FootageListWidget::FootageListWidget(QWidget* parent) : QListWidget(parent) {
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("footageContextMenu"));
    removeAction_ = new QAction(tr("Remove"), this);
    propertiesAction_ = new QAction(tr("File Properties"), this);
    batchExportAction_ = new QAction(tr("Batch Export"), this);
    batchExportAction_->setShortcut(QKeySequence(QCoreApplication::translate("VelmoraStudio", "Ctrl+Shift+B")));
    exportAction_ = new QAction(tr("Start Export"), this);
    exportAction_->setShortcut(QKeySequence(QCoreApplication::translate("VelmoraStudio", "Ctrl+B")));
    revealAction_ = new QAction(tr("Revel in Shell"), this);
    clearAction_ = new QAction(tr("Clear All"), this);
    // The actions live in the menu only; the shortcuts are shown there, the main window owns them.
    for (QAction* action : {batchExportAction_, exportAction_}) action->setShortcutContext(Qt::WidgetShortcut);

    setWordWrap(true);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A view does not take ownership of its delegate; the parent given here is what frees it.
    setItemDelegate(new FootageDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setAlternatingRowColors(false);
    // Rows stay in the order they were imported, which is also the order of fileList_.
    setSortingEnabled(false);
    // With no horizontal scroll bar, a long name is cut in the middle, so its start and its
    // extension stay readable.
    setTextElideMode(Qt::ElideMiddle);
    setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(removeAction_, &QAction::triggered, this, &FootageListWidget::onRemoveFootage);
    connect(propertiesAction_, &QAction::triggered, this, &FootageListWidget::onFileProps);
    connect(batchExportAction_, &QAction::triggered, this, &FootageListWidget::onStartBatchExport);
    connect(exportAction_, &QAction::triggered, this, &FootageListWidget::onStartExport);
    connect(revealAction_, &QAction::triggered, this, &FootageListWidget::onRevelInShell);
    connect(clearAction_, &QAction::triggered, this, [this] {
        if (removeFootages(fileList_)) clear();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, &FootageListWidget::onItemDoubleClicked);
}

// Paths are compared as exact strings, and a known path is skipped, which keeps each one unique in
// fileList_. The other methods rely on that when they stop at the first match. The selection is
// cleared at the end, and the panel then selects the file it wants.
void FootageListWidget::addFootages(const QStringList& files) {
    for (const QString& path : files) {
        if (fileList_.contains(path)) continue;
        fileList_.append(path);
        if (thumbnailMode_) continue;
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), this);
        item->setData(kPathRole, path);
        // The row text is only the file name, so the tooltip tells apart equal names from
        // different folders.
        item->setData(Qt::ToolTipRole, path);
        item->setIcon(QIcon(kPaddingIcon));
    }
    clearSelection();
}

void FootageListWidget::deleteRow(const QString& path) {
    if (thumbnailMode_) return;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* item = this->item(row);
        if (item->data(kPathRole).toString() != path) continue;
        removeItemWidget(item);
        // Deleting a QListWidgetItem also takes its row out of the list. Later rows move up by
        // one, so the loop must not go on; unique paths mean there is nothing more to find.
        delete item;
        return;
    }
}

bool FootageListWidget::removeFootages(const QStringList& files) {
    if (files.isEmpty()) return true;
    StudioApplication* app = studioApp();
    const QString current = app ? app->currentFile() : QString();
    const std::shared_ptr<ProjectManager> projects = Projects();
    // When the current file is not among those given, the preview is unaffected: there is no save
    // offer, no signal and no new choice. The projects are dropped, but the metadata cache keeps
    // its entries on this route.
    if (!files.contains(current)) {
        for (const QString& path : files) {
            if (!fileList_.contains(path)) continue;
            fileList_.removeAll(path);
            if (projects) projects->removeProject(path);
            deleteRow(path);
        }
        return true;
    }
    // Asked before anything is changed, so a declined offer leaves the list, projects and cache as
    // they were.
    if (!MainWindowAccessor::instance().maybeSave()) return false;

    // Paths the list does not hold, and repeats, take no part in choosing the next file.
    QStringList given;
    for (const QString& path : files) {
        if (fileList_.contains(path) && !given.contains(path)) given.append(path);
    }
    // Positions are collected before any removal, because each removal shifts the ones behind it.
    // They keep the caller's order and are not sorted, so front() and back() below are the first
    // and last given, not the lowest and highest.
    indexScratch_.clear();
    for (const QString& path : given) indexScratch_.push_back(fileList_.indexOf(path));

    // The positions are distinct, so an equal count means that every listed file goes and no
    // successor exists.
    if (int(indexScratch_.size()) == fileList_.size()) {
        if (projects) projects->removeAllProjects();
        for (const QString& path : fileList_) {
            deleteRow(path);
            MetadataCache::instance()->remove(path);
        }
        fileList_.clear();
        // Sent after the rows and fileList_ are emptied, so a directly connected receiver sees an
        // empty list.
        emit footageCleared();
        return true;
    }

    const int total = fileList_.size();
    const int first = indexScratch_.front();
    const int last = indexScratch_.back();
    auto removed = [this](int position) {
        return std::find(indexScratch_.begin(), indexScratch_.end(), position) != indexScratch_.end();
    };
    // Prefers the file after the last given one, then the one before the first. With five files,
    // removing 1 and 2 gives 3, and removing 3 and 4 gives 2. Removing 0 and 4 leaves next at -1,
    // so the search below finds 3. Removing 2 then 1 first suggests 2, which goes too, and the
    // search gives 4.
    int next = -1;
    if (last + 1 != total)
        next = last + 1;
    else if (first != 0)
        next = first - 1;
    // A selection made bottom to top can point at a file that goes too: take the last one that stays.
    if (next < 0 || removed(next)) {
        for (int position = total - 1; position >= 0; --position) {
            if (!removed(position)) {
                next = position;
                break;
            }
        }
    }
    // Kept as a path, since the position is no longer valid once the loop below starts removing.
    const QString nextFile = fileList_.at(next);

    for (const QString& path : given) {
        fileList_.removeAll(path);
        MetadataCache::instance()->remove(path);
        if (projects) projects->removeProject(path);
        deleteRow(path);
    }
    // The mark moves before the signal goes out. The application's current file is not set here,
    // unlike in onItemDoubleClicked.
    setPreviewingFile(nextFile);
    emit previewingFileChanged(nextFile);
    return true;
}

// Reads the full path from the item role, as the visible name need not be unique. The order is
// that of selectedItems(), which need not follow the rows.
QStringList FootageListWidget::selectedFiles() const {
    QStringList files;
    for (QListWidgetItem* item : selectedItems()) files << item->data(kPathRole).toString();
    return files;
}

// Rewrites the icon of each row, so the old mark goes as the new one appears. An empty path leaves
// the marks alone, while a path without a row clears them all.
void FootageListWidget::setPreviewingFile(const QString& path) {
    if (path.isEmpty()) return;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* item = this->item(row);
        item->setIcon(QIcon(item->data(kPathRole).toString() == path ? kActiveIcon : kPaddingIcon));
    }
}

void FootageListWidget::selectFile(const QString& path) {
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* item = this->item(row);
        if (item->data(kPathRole).toString() != path) continue;
        // In this selection mode, making an item current also selects it. The application's
        // current file does not change here.
        setCurrentItem(item);
        setPreviewingFile(path);
        return;
    }
}

void FootageListWidget::selectAll() {
    for (int row = 0; row < count(); ++row) item(row)->setSelected(true);
}

void FootageListWidget::onRemoveFootage() { removeFootages(selectedFiles()); }

// With several rows selected, the first path is taken; with none, nothing is sent. The reveal and
// single export handlers follow the same rule.
void FootageListWidget::onFileProps() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) emit viewProperties(files.front());
}

void FootageListWidget::onRevelInShell() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) util::Helpers::revealInExplorer(files.front());
}

void FootageListWidget::onStartExport() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) emit startExportClicked(files.front());
}

void FootageListWidget::onStartBatchExport() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) emit startBatchExportClicked(files);
}

void FootageListWidget::onListModeChanged(bool showThumbnail) { thumbnailMode_ = showThumbnail; }

// The save offer comes before every other check, so it is made even for a missing file or the one
// already current. A file that has vanished is reported and its row stays. Double-clicking the
// current file ends without a signal.
void FootageListWidget::onItemDoubleClicked(QListWidgetItem* item) {
    if (!MainWindowAccessor::instance().maybeSave()) return;
    const QString path = item ? item->data(kPathRole).toString() : QString();
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        CustomMessageBox::aboutFile(CustomMessageBox::Warning, this, QApplication::applicationName(),
                                    tr("The file doesn't exist in file system!"), path);
        return;
    }
    StudioApplication* app = studioApp();
    if (!app || path == app->currentFile()) return;
    // Set before the signal, so a directly connected receiver that asks for the current file gets
    // the new one.
    app->setCurrentFile(path);
    setPreviewingFile(path);
    emit previewingFileChanged(path);
}

bool FootageListWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid())
            QToolTip::showText(viewport()->mapToGlobal(help->pos()), index.data(kPathRole).toString(), this);
    }
    return QListWidget::event(event);
}

void FootageListWidget::mouseMoveEvent(QMouseEvent* event) {
    // Sent without a pressed button too, thanks to the mouse tracking set in the constructor. Over
    // empty space the index is invalid.
    emit hoverIndexChanged(indexAt(event->pos()));
    QListWidget::mouseMoveEvent(event);
}

// The menu's content follows the selection, not the row under the cursor, but it opens only when
// the click lands on a row. One selected file offers reveal, properties and single export; several
// offer batch export instead.
void FootageListWidget::contextMenuEvent(QContextMenuEvent* event) {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return;
    // clear() deletes only actions that the menu itself owns. These belong to the list, so they
    // survive and can be added again each time.
    contextMenu_->clear();
    menuPosition_ = event->pos();
    const QModelIndex index = indexAt(menuPosition_);
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !model()) return;
    if (files.size() == 1) {
        contextMenu_->addAction(revealAction_);
        contextMenu_->addAction(propertiesAction_);
        contextMenu_->addAction(exportAction_);
    } else {
        contextMenu_->addAction(batchExportAction_);
    }
    contextMenu_->addAction(removeAction_);
    contextMenu_->addAction(clearAction_);
    // Blocks in its own event loop until the menu closes; the handler of a chosen action can run
    // before this returns.
    contextMenu_->exec(QCursor::pos());
    event->accept();
}

// Measures through a throwaway one-item model, so no row is added to the list and no signal comes
// from it. It has to be a member because viewOptions(), which supplies the font and icon size, is
// protected in the view.
int FootageListWidget::itemWidthFor(const QString& name) const {
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QIcon(kPaddingIcon), name));
    return itemDelegate()->sizeHint(viewOptions(), model.index(0, 0)).width();
}

}  // namespace studio
