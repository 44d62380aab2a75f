/*
 * Gives the export task window its object name and its translated title.
 */
#include "widgets/dialogs/ExportTasksList.h"

namespace studio {

ExportTasksList::ExportTasksList(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("exportTasksList"));
    setWindowTitle(tr("Export Tasks"));
}

}  // namespace studio
