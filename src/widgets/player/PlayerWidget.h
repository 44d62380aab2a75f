// The preview player's place in the workspace; it previews nothing yet.
#pragma once

#include <QString>
#include <QWidget>

namespace studio {

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWidget(QWidget* parent = nullptr);

    // Enables what needs an open file.
    void setFileEnabled(bool enabled, const QString& path);
};

}  // namespace studio
