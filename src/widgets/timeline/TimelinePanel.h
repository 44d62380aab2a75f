// The timeline's place under the workspace; it shows no tracks yet.
#pragma once

#include <QString>
#include <QWidget>

namespace studio {

class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    explicit TimelinePanel(QWidget* parent = nullptr);

    // Enables what needs an open file.
    void setFileEnabled(bool enabled, const QString& path);
};

}  // namespace studio
