// What the footage column shows while no file is imported: the import picture and a drag and drop
// hint.
#pragma once

#include <QWidget>

namespace studio {

class FootageListPlaceHolder : public QWidget {
    Q_OBJECT
public:
    explicit FootageListPlaceHolder(QWidget* parent = nullptr);
};

}  // namespace studio
