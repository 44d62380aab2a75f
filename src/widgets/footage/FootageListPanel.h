// The footage list's place at the workspace's left; it lists nothing yet.
#pragma once

#include <QString>
#include <QWidget>

namespace studio {

class FootageListPanel : public QWidget {
    Q_OBJECT
public:
    explicit FootageListPanel(QWidget* parent = nullptr);

    // Enables what needs an open file.
    void setFileEnabled(bool enabled);
};

}  // namespace studio
