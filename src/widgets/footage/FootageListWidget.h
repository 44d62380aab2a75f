// The list of imported files: one row per path, the previewed one marked, a context menu for
// removal, properties, export and revealing. Keeps the project manager and the metadata cache in
// step when files leave the list, and chooses the file to preview next.
#pragma once

#include <QListWidget>
#include <QPoint>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;

namespace studio {

class FootageListWidget : public QListWidget {
    Q_OBJECT
public:
    // The item role that holds a row's full path.
    static constexpr int kPathRole = Qt::UserRole + 1;

    // The width an item of this name takes, measured by the list's own delegate.
    int itemWidthFor(const QString& name) const;

    explicit FootageListWidget(QWidget* parent = nullptr);

    void addFootages(const QStringList& files);
    // False only when the user cancelled the offer to save.
    bool removeFootages(const QStringList& files);
    QStringList selectedFiles() const;
    void setPreviewingFile(const QString& path);
    void selectFile(const QString& path);
    QStringList fileList() const { return fileList_; }
    QMenu* contextMenu() const { return contextMenu_; }

    void selectAll() override;

signals:
    void viewProperties(QString filePath);
    void footageCleared();
    void startExportClicked(QString file);
    void startBatchExportClicked(QStringList files);
    void hoverIndexChanged(QModelIndex index);
    void invalidFilesOpened(QStringList invalidFiles);
    void previewingFileChanged(QString filePath);

public slots:
    void onRemoveFootage();
    void onFileProps();
    void onRevelInShell();
    void onStartExport();
    void onStartBatchExport();
    void onListModeChanged(bool showThumbnail);
    void onItemDoubleClicked(QListWidgetItem* item);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void deleteRow(const QString& path);

    QMenu* contextMenu_ = nullptr;
    QAction* removeAction_ = nullptr;
    QAction* propertiesAction_ = nullptr;
    QAction* batchExportAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* revealAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    bool thumbnailMode_ = false;
    QPoint menuPosition_;
    QStringList fileList_;
    std::vector<int> indexScratch_;
};

}  // namespace studio
