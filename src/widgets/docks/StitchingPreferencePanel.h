// The stitching panel's place at the workspace's right; it holds no settings yet.
#pragma once

#include <QString>
#include <QWidget>

namespace studio {

class StitchingPreferencePanel : public QWidget {
    Q_OBJECT
public:
    explicit StitchingPreferencePanel(QWidget* parent = nullptr);

    // Enables what needs an open file.
    void setFileEnabled(bool enabled, const QString& path);
};

}  // namespace studio
