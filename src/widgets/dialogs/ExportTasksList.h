// The export task window, opened from the menu and the progress button; it lists no tasks yet.
#pragma once

#include <QWidget>

namespace studio {

class ExportTasksList : public QWidget {
    Q_OBJECT
public:
    explicit ExportTasksList(QWidget* parent = nullptr);
};

}  // namespace studio
