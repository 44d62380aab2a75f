// "Export Tasks": one row per queued export with its destination, output size and state, the
// number of ended tasks, the total output size and the overall progress. The main window feeds
// it before queuing a task, through queued progress reports and from its export pump.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QStringList>
#include <memory>

#include "exporter/exporter/Exporter.h"
#include "utilities/PersistentExportParam.h"

class CustomTableViewDelegate;
class QSortFilterProxyModel;

namespace Ui {
class exportTask;
}

namespace studio {

class CustomItemModel;
class ProgressManager;

class ExportTasksList : public QDialog {
    Q_OBJECT
public:
    enum TaskState { Exporting = 0, Ended = 1, Queued = 2 };
    static constexpr int TaskStateRole = Qt::UserRole;
    static constexpr int TaskFileSizeRole = Qt::UserRole + 1;

    explicit ExportTasksList(QWidget* parent);
    ~ExportTasksList() override;

    // False, changing nothing, when a listed task already writes the same destination.
    bool addTask(const std::shared_ptr<PersistentExportParam>& param);

signals:
    void exportProgressChanged(int currentTask, int totalCount, int percentage);
    void taskDeleted(QStringList path);

public slots:
    void onOpenInFolderClicked(QModelIndex index);
    // Declared for the meta-object table; no retry button is drawn.
    void onRetryExportClicked(QModelIndex index);
    void onDeleteTaskClicked(QModelIndex index);
    void onExportFinished(QString destFile, vel::Exporter::State state, int errorCode, QString desc);
    void onSingleTaskProgressChanged(QString destFile, double progress);

private slots:
    // The next five are declared for the meta-object table and do nothing.
    void onEmptyAll();
    void onStartExport();
    void onAbortExport();
    void onDeleteTasks();
    void onViewExporting();
    void onClearFinishedTasks();
    void onSelectAllToggled(bool checked);

private:
    int findTaskRow(const QString& path) const;
    void removeTask(int row);
    void updateCounters();
    void updateTotalFileSize();

    Ui::exportTask* ui;
    CustomItemModel* taskModel = nullptr;
    QSortFilterProxyModel* proxyModel = nullptr;
    CustomTableViewDelegate* delegate = nullptr;
    std::unique_ptr<ProgressManager> progressManager;
    int finishedCount = 0;
    float totalFileSizeMB = 0;
};

}  // namespace studio
