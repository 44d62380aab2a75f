// The export task list (ExportTasksList.h). Its error lines carry this file's name.
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSound>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "llog/llog.h"
#include "models/CustomItemModel.h"
#include "models/RunnableExporter.h"
#include "utilities/ProgressManager.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/CustomTableView.h"
#include "widgets/common/CustomTableViewDelegate.h"
#include "widgets/dialogs/ExportTasksList.h"

namespace Ui {

// The window's static form, in the shape of a compiled designer form.
class exportTask {
public:
    QVBoxLayout* verticalLayout_3;
    QWidget* exportControlsContainer;
    QHBoxLayout* horizontalLayout_3;
    QHBoxLayout* horizontalLayout;
    QPushButton* clearFinishedTasks;
    // The box at the right of the control bar: a row with the counter, total size and percentage,
    // and the thin total progress bar under it.
    QWidget* widget;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout_2;
    QLabel* taskCounter;
    QLabel* totalFileSize;
    QLabel* progressPercentage;
    QProgressBar* totalProgress;
    CustomTableView* exportTasksTable;

    // Builds the widget tree under the dialog, which owns every widget made here. It has to run
    // before the form's pointers are used, since they have no initial values.
    void setupUi(QDialog* dialog) {
        // A name the caller has already given is kept, so style sheets or lookups that rely on it
        // still match.
        if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("exportTask"));
        dialog->resize(800, 424);
        dialog->setMinimumSize(QSize(800, 424));
        verticalLayout_3 = new QVBoxLayout(dialog);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);

        exportControlsContainer = new QWidget(dialog);
        exportControlsContainer->setObjectName(QStringLiteral("exportControlsContainer"));
        exportControlsContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        exportControlsContainer->setFixedHeight(65);
        horizontalLayout_3 = new QHBoxLayout(exportControlsContainer);
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        horizontalLayout_3->setContentsMargins(5, 0, 5, 0);
        // Made without a parent because addLayout() below hands it to horizontalLayout_3, which
        // then owns it.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        clearFinishedTasks = new QPushButton(exportControlsContainer);
        clearFinishedTasks->setObjectName(QStringLiteral("clearFinishedTasks"));
        clearFinishedTasks->setFixedSize(QSize(72, 32));
        clearFinishedTasks->setCursor(QCursor(Qt::PointingHandCursor));
        horizontalLayout->addWidget(clearFinishedTasks);
        horizontalLayout_3->addLayout(horizontalLayout);
        // The expanding spacer takes the free width, which keeps the clear button at the left edge
        // and the progress box at the right.
        horizontalLayout_3->addItem(new QSpacerItem(153, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        widget = new QWidget(exportControlsContainer);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setFixedHeight(32);
        verticalLayout_2 = new QVBoxLayout(widget);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        taskCounter = new QLabel(widget);
        taskCounter->setObjectName(QStringLiteral("taskCounter"));
        taskCounter->setMinimumWidth(28);
        taskCounter->setMaximumHeight(30);
        taskCounter->setScaledContents(true);
        horizontalLayout_2->addWidget(taskCounter);
        totalFileSize = new QLabel(widget);
        totalFileSize->setObjectName(QStringLiteral("totalFileSize"));
        totalFileSize->setMaximumHeight(30);
        horizontalLayout_2->addWidget(totalFileSize);
        horizontalLayout_2->addItem(new QSpacerItem(40, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
        progressPercentage = new QLabel(widget);
        progressPercentage->setObjectName(QStringLiteral("progressPercentage"));
        progressPercentage->setMaximumHeight(30);
        horizontalLayout_2->addWidget(progressPercentage);
        verticalLayout_2->addLayout(horizontalLayout_2);
        totalProgress = new QProgressBar(widget);
        totalProgress->setObjectName(QStringLiteral("totalProgress"));
        // The range matches the whole percentage that updateCounters() passes to setValue(): an
        // average of 0.5 becomes 50, half the bar.
        totalProgress->setRange(0, 100);
        totalProgress->setValue(0);
        totalProgress->setTextVisible(false);
        totalProgress->setMaximumHeight(5);
        verticalLayout_2->addWidget(totalProgress);
        horizontalLayout_3->addWidget(widget);
        verticalLayout_3->addWidget(exportControlsContainer);

        exportTasksTable = new CustomTableView(dialog);
        exportTasksTable->setObjectName(QStringLiteral("exportTasksTable"));
        verticalLayout_3->addWidget(exportTasksTable);

        // Runs after the widgets exist, because it writes their texts through the form's pointers.
        retranslateUi(dialog);
        // Connects only slots named on_<object>_<signal>. The list's slots do not follow that
        // pattern, so its constructor connects them itself.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Also puts the counter, size and percentage back to their starting texts. Called on a window
    // in use, it would hide the real numbers until the next update.
    void retranslateUi(QDialog* dialog) {
        dialog->setWindowTitle(QCoreApplication::translate("exportTask", "Export Tasks"));
        clearFinishedTasks->setText(QCoreApplication::translate("exportTask", "Clear"));
        taskCounter->setText(QCoreApplication::translate("exportTask", "0/0"));
        totalFileSize->setText(QCoreApplication::translate("exportTask", "0.0KB"));
        progressPercentage->setText(QCoreApplication::translate("exportTask", "0.00%"));
    }
};

}  // namespace Ui

namespace studio {

namespace {

// Column numbers in taskModel. The name cell holds the destination path, which is the key of a
// task; the status cell also carries the task's state and size in its data roles.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kStatusColumn = 2;

// Takes megabytes and picks the unit in steps of 1024: 0.5 gives "512.00KB", 1536 gives "1.50GB",
// and exactly 1 or 1024 stays in MB.
QString rowSizeText(float mb) {
    if (mb > 1024) return QString::asprintf("%.2fGB", mb / 1024);
    if (mb < 1) return QString::asprintf("%.2fKB", mb * 1024);
    return QString::asprintf("%.2fMB", mb);
}

// The common reasons a file cannot be written, in the window's language with the system's own
// text after them; any other text as it came. FFmpeg's codes of system errors are the negated
// numbers, and its text of them the system's.
QString failureText(int errorCode, const QString& desc) {
    struct Cause {
        int number;
        const char* text;
    };
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools and leaves them as plain
    // literals. They are translated at the return below, so the language in use at that moment
    // applies.
    static const Cause causes[] = {
        {EROFS, QT_TRANSLATE_NOOP("studio::ExportTasksList", "the destination folder is read-only (%1)")},
        {ENOSPC, QT_TRANSLATE_NOOP("studio::ExportTasksList", "there is no space left on the disk (%1)")},
        {EACCES, QT_TRANSLATE_NOOP("studio::ExportTasksList", "there is no permission to write there (%1)")},
        {EPERM, QT_TRANSLATE_NOOP("studio::ExportTasksList", "there is no permission to write there (%1)")},
        {ENOENT, QT_TRANSLATE_NOOP("studio::ExportTasksList", "the destination folder is gone (%1)")},
    };
    // Both tests must hold. A code of -ENOSPC with the system's text for ENOSPC gives the disk
    // space message, with the whole description in place of %1; the same code with another text
    // falls through.
    for (const Cause& cause : causes) {
        // The code alone is not enough: our own failures use -1 with a text of their own.
        if (errorCode == -cause.number && desc.startsWith(QString::fromLocal8Bit(std::strerror(cause.number))))
            return QCoreApplication::translate("studio::ExportTasksList", cause.text).arg(desc);
    }
    return desc;
}

}  // namespace

// The models and the delegate get this dialog as parent and go with it. The form is a plain object
// without a parent, so the destructor deletes it.
ExportTasksList::ExportTasksList(QWidget* parent)
    : QDialog(parent), ui(new Ui::exportTask), progressManager(std::make_unique<ProgressManager>()) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Export Tasks"));

    taskModel = new CustomItemModel(0, 4, this);
    taskModel->setHorizontalHeaderLabels({tr("File Name"), tr("File Size"), tr("Status"), tr("Operation")});
    proxyModel = new QSortFilterProxyModel(this);
    proxyModel->setSourceModel(taskModel);
    // A filter set on the proxy would test the status text. None is set in this constructor, so
    // the rows pass through in the order of taskModel.
    proxyModel->setFilterKeyColumn(kStatusColumn);

    CustomTableView* table = ui->exportTasksTable;
    table->setModel(proxyModel);
    delegate = new CustomTableViewDelegate(table, this);
    table->setItemDelegate(delegate);
    // Keeps a header click from reordering the rows. The click slots below use a row number
    // directly on taskModel, so the view and the model have to stay in the same order.
    table->setSortingEnabled(false);
    table->setWordWrap(false);
    // A long destination keeps its file name and suffix in view: a .jpg and a .dng of one photo differ.
    table->setTextElideMode(Qt::ElideLeft);
    // Without tracking, Qt sends mouse moves only while a button is held down, so plain hovering
    // would go unnoticed.
    table->setMouseTracking(true);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The name cell doubles as the key that findTaskRow() compares, so an edit in place would cut
    // a row off from its export's reports.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFrameShape(QFrame::NoFrame);
    table->setAlternatingRowColors(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(25);
    // The last section is set to stretch, so its width follows the space left: in a view 800 wide,
    // 800 - 305 - 120 - 200 = 175 rather than 160.
    const int widths[] = {305, 120, 200, 160};
    for (int i = 0; i < 4; ++i) table->setColumnWidth(i, widths[i]);

    connect(ui->clearFinishedTasks, &QPushButton::clicked, this, &ExportTasksList::onClearFinishedTasks);
    connect(table, &CustomTableView::hoverIndexChanged, delegate, &CustomTableViewDelegate::onHoverIndexChanged);
    connect(delegate, &CustomTableViewDelegate::openInFolderClicked, this, &ExportTasksList::onOpenInFolderClicked);
    connect(delegate, &CustomTableViewDelegate::deleteTaskClicked, this, &ExportTasksList::onDeleteTaskClicked);
}

// Deletes the form object alone. Its widgets are children of the dialog and are destroyed by the
// QWidget destructor afterwards.
ExportTasksList::~ExportTasksList() { delete ui; }

// Finds a row by an exact, case-sensitive match of the destination path, or gives -1. Rows move up
// when others are removed, so callers look the row up again instead of keeping its number.
int ExportTasksList::findTaskRow(const QString& path) const {
    if (path.isEmpty()) return -1;
    for (int row = 0; row < taskModel->rowCount(); ++row) {
        if (taskModel->item(row, kNameColumn)->text() == path) return row;
    }
    return -1;
}

// Returns false and changes nothing for a null record or a destination already listed. The state
// of the listed row does not matter: an ended task blocks its path too, until its row is removed.
bool ExportTasksList::addTask(const std::shared_ptr<PersistentExportParam>& param) {
    if (!param || findTaskRow(param->destFile) >= 0) return false;
    const int row = taskModel->rowCount();
    taskModel->insertRow(row);

    // The tooltip is filled by one arg() call with five strings, which replaces the markers in a
    // single pass, so a "%2" inside a path is not taken for a marker. A bit rate of 45000000 shows
    // as 45.00, and a trim from 2.5 to 12 as 9.5.
    auto* name = new QStandardItem(param->destFile);
    // The inserted texts are escaped, so a path with "<" or "&" shows as it is.
    name->setToolTip(tr("<b>Source:</b> %1<br/><b>Resolution:</b> %2<br/><b>Bitrate:</b> %3Mbps<br/>"
                        "<b>Duration:</b> %4<br/><b>Start Time:</b> %5")
                         .arg(param->sourceFile.toHtmlEscaped(), QString("%1x%2").arg(param->width).arg(param->height),
                              QString::asprintf("%.2f", double(param->bitRate) / 1000 / 1000),
                              QString::number(double(param->trimEnd - param->trimStart), 'g', 6),
                              QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")));
    taskModel->setItem(row, kNameColumn, name);
    taskModel->setItem(row, kSizeColumn, new QStandardItem("--"));
    // The state and the size live in data roles next to the text. The other methods decide by the
    // roles, so the translated text can change freely.
    auto* status = new QStandardItem(tr("queuing"));
    status->setData(Queued, TaskStateRole);
    status->setData(0, TaskFileSizeRole);
    taskModel->setItem(row, kStatusColumn, status);
    taskModel->setItem(row, 3, new QStandardItem());

    // The destination may have been listed, and removed, before: it counts again from 0.
    progressManager->restartProgress(param->destFile);
    // The new row is the last one: it is shown, however many rows are above it.
    ui->exportTasksTable->scrollToBottom();
    updateCounters();
    return true;
}

// Takes progress as a fraction, where 0.4567 shows as "45.67%". A report for a path no longer
// listed is dropped, as happens when the task was deleted while its export was still stopping.
void ExportTasksList::onSingleTaskProgressChanged(QString destFile, double progress) {
    const int row = findTaskRow(destFile);
    if (row < 0) return;
    QStandardItem* status = taskModel->item(row, kStatusColumn);
    // A report posted just before the task ended can arrive after its end: the row stays ended.
    if (status->data(TaskStateRole).toInt() == Ended) return;
    // Caps the value at 1, so a report slightly past the end does not show more than 100%.
    const float p = float(progress < 1 ? progress : 1);
    status->setText(QString("%1%").arg(QString::asprintf("%.2f", double(p * 100))));
    status->setToolTip(tr("Exporting"));
    status->setData(Exporting, TaskStateRole);
    // The file grows under its temporary name until the export ends.
    const float growing = util::Helpers::fileSizeMB(RunnableExporter::temporaryPath(destFile));
    taskModel->item(row, kSizeColumn)->setText(rowSizeText(growing));
    // Kept on the row and not in totalFileSizeMB, because it is replaced with each report.
    // updateTotalFileSize() adds it only while the row is Exporting.
    status->setData(growing, TaskFileSizeRole);
    updateTotalFileSize();
    progressManager->setProgress(destFile, p);
    updateCounters();
}

// Closes a row with its final text, size and state. It adds to finishedCount for each call that
// finds a row, so one end report per task is expected.
void ExportTasksList::onExportFinished(QString destFile, vel::Exporter::State state, int errorCode, QString desc) {
    const int row = findTaskRow(destFile);
    // The user may have deleted the row before the export stopped. There is nothing to count then,
    // but the counters are still sent out.
    if (row < 0) {
        updateCounters();
        return;
    }
    QStandardItem* status = taskModel->item(row, kStatusColumn);
    // Stays 0 for a cancelled or failed export. The same value is stored in the row, so removing
    // the row later takes off exactly what was added to the total.
    float size = 0;
    if (state == vel::Exporter::kFinished) {
        status->setText(tr("Finished"));
        status->setToolTip(tr("Succeed"));
        size = util::Helpers::fileSizeMB(destFile);
        taskModel->item(row, kSizeColumn)->setText(rowSizeText(size));
        totalFileSizeMB += size;
        const QString sound = util::PathResolver::programDir() + "/complete.wav";
        if (QFileInfo::exists(sound)) QSound::play(sound);
    } else if (state == vel::Exporter::kCancelled) {
        status->setText(tr("Cancel"));
        status->setToolTip(desc);
    } else {
        // The cell shows the translated cause where one is known, while the tooltip and the log
        // keep the description as it came.
        status->setText(QObject::tr("Error: %1").arg(failureText(errorCode, desc)));
        status->setToolTip(desc);
        LLOG(ERROR) << "Exporting error description: " << desc.toLocal8Bit().constData();
    }
    status->setData(Ended, TaskStateRole);
    status->setData(size, TaskFileSizeRole);
    // Counted once the row has ended: its growing temporary file no longer adds to the total.
    updateTotalFileSize();
    // Counts ended tasks of any outcome, cancelled and failed ones included, so the counter can
    // reach "3/3" after an error.
    finishedCount += 1;
    // A failed or cancelled task is set to full as well, since no more progress will come from it.
    progressManager->setProgress(destFile, 1.0f);
    updateCounters();
}

// Refreshes the label, bar and counter and emits the same figures. The bar and the signal get the
// percentage cut to a whole number: 0.999 shows "99.90%" in the label but 99 in the bar.
void ExportTasksList::updateCounters() {
    const int rows = taskModel->rowCount();
    const float p = progressManager->averageProgress(rows);
    const int percent = int(p * 100);
    ui->progressPercentage->setText(QString::asprintf("%.2f%%", double(p * 100)));
    ui->totalProgress->setValue(percent);
    ui->taskCounter->setText(QString("%1/%2").arg(finishedCount).arg(rows));
    emit exportProgressChanged(finishedCount, rows, percent);
}

// Starts from the sum of the ended files and adds the current size of each file being exported;
// queued rows add nothing.
void ExportTasksList::updateTotalFileSize() {
    float s = totalFileSizeMB;
    for (int row = 0; row < taskModel->rowCount(); ++row) {
        const QStandardItem* status = taskModel->item(row, kStatusColumn);
        if (status->data(TaskStateRole).toInt() == Exporting) s += status->data(TaskFileSizeRole).toFloat();
    }
    QString text;
    if (s > 1024) {
        text = QString::asprintf("%.1fGB", s / 1024);
    } else if (s < 1) {
        // Below 0.1 MB the text is a flat "0.0KB". This also hides a tiny remainder, even a
        // negative one, that float subtraction can leave in totalFileSizeMB.
        text = s < 0.1f ? QString("0.0KB") : QString::asprintf("%.1fKB", s * 1024);
    } else {
        text = QString::asprintf("%.1fMB", s);
    }
    ui->totalFileSize->setText(text);
}

void ExportTasksList::onOpenInFolderClicked(QModelIndex index) {
    if (!index.isValid()) return;
    const QString path = taskModel->item(index.row(), kNameColumn)->text();
    // Before the export ends there may be no file under the final name. The folder is opened then:
    // for a missing "/out/a.mp4" that is "/out".
    util::Helpers::revealInExplorer(QFileInfo::exists(path) ? path : QFileInfo(path).path());
}

// No retry button is drawn: the slot is kept for the meta-object table.
void ExportTasksList::onRetryExportClicked(QModelIndex) {}

// Drops the row and its progress only. Callers adjust finishedCount and the totals and refresh the
// labels themselves.
void ExportTasksList::removeTask(int row) {
    if (row < 0 || row >= taskModel->rowCount()) return;
    // Must come before removeRow(), which destroys the item the path is read from.
    progressManager->clearProgress(taskModel->item(row, kNameColumn)->text());
    taskModel->removeRow(row);
}

// What happens depends on the state: a running task asks first, an ended one is taken out of the
// totals, a queued one goes at once. An invalid index has row -1 and only refreshes the counters.
void ExportTasksList::onDeleteTaskClicked(QModelIndex index) {
    const int row = index.row();
    if (row >= 0 && row < taskModel->rowCount()) {
        QStandardItem* status = taskModel->item(row, kStatusColumn);
        const QString path = taskModel->item(row, kNameColumn)->text();
        const int state = status->data(TaskStateRole).toInt();
        if (state == Exporting) {
            // The message box runs its own event loop, so reports arrive and rows can shift while
            // it is open. Only the copied path is used afterwards, not the old row number or item
            // pointer.
            const auto answer =
                CustomMessageBox::question(this, QCoreApplication::applicationName(),
                                           tr("The task is not finished yet, are you sure you want to cancel?"),
                                           QMessageBox::Ok | QMessageBox::Cancel);
            // The export runs on while the question is open: the task may have ended meanwhile,
            // and then there is nothing left to cancel and its row reports how it ended.
            const int now = findTaskRow(path);
            const bool stillRunning = now >= 0 && taskModel->item(now, kStatusColumn)->data(TaskStateRole).toInt() != Ended;
            if (answer == QMessageBox::Ok && stillRunning) {
                // The row goes before the signal is sent, so an end report caused by the deletion
                // finds no row and is not counted as a finished task.
                removeTask(now);
                // Its growing file no longer counts in the total.
                updateTotalFileSize();
                emit taskDeleted({path});
            }
        } else if (state == Ended) {
            // The size is read before removeTask(), which destroys the item. No taskDeleted
            // follows, because an ended task has no export left to stop.
            totalFileSizeMB -= status->data(TaskFileSizeRole).toFloat();
            updateTotalFileSize();
            if (finishedCount > 0) finishedCount -= 1;
            removeTask(row);
        } else {
            removeTask(row);
            emit taskDeleted({path});
        }
    }
    updateCounters();
}

// Removes ended rows and leaves queued and running ones. Each pass either moves on or shortens the
// model, so the loop ends.
void ExportTasksList::onClearFinishedTasks() {
    int i = 0;
    while (i < taskModel->rowCount()) {
        QStandardItem* status = taskModel->item(i, kStatusColumn);
        if (status->data(TaskStateRole).toInt() != Ended) {
            ++i;
            continue;
        }
        totalFileSizeMB -= status->data(TaskFileSizeRole).toFloat();
        updateTotalFileSize();
        if (finishedCount > 0) finishedCount -= 1;
        removeTask(i);
        // Removal shifts the later rows up, so the scan starts over. With ended, queued, ended:
        // row 0 goes, the queued row is passed, then row 1 goes.
        i = 0;
    }
    ui->totalFileSize->setText(tr("0.0KB"));
    updateCounters();
}

// Kept for the meta-object table; the dialog has no controls that would call them.
void ExportTasksList::onEmptyAll() {}
void ExportTasksList::onStartExport() {}
void ExportTasksList::onAbortExport() {}
void ExportTasksList::onDeleteTasks() {}
void ExportTasksList::onViewExporting() {}
void ExportTasksList::onSelectAllToggled(bool) {}

}  // namespace studio
