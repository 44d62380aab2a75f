// The preference column: collapsible sections for the stitching, calibration and logo docks.
// Gathers the docks' changes into one set of stitching options for the preview and turns the
// calibration requests into offset requests for the main window.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include "utilities/StitchingOptions.h"

class QFrame;
class QScrollArea;
class QTabWidget;

namespace studio {

class CalibDock;
class CustomButton;
class LogoDock;
class StitchingDock;

class StitchingPreferencePanel : public QWidget {
    Q_OBJECT
public:
    explicit StitchingPreferencePanel(QWidget* parent = nullptr);

    void updateForFile(bool enabled, const QString& path);
    // Tells the preview of a newly opened file whether to draw the logo: what the logo switch shows,
    // not the user's setting, which a file that cannot carry the logo keeps for the next one.
    void showLogoAsSwitched();

    StitchingDock* stitchingDock() const { return stitchingDock_; }
    CalibDock* calibDock() const { return calibDock_; }
    LogoDock* logoDock() const { return logoDock_; }
    QTabWidget* stitchingTab() const { return stitchingTab_; }
    QTabWidget* calibrationTab() const { return calibrationTab_; }
    QTabWidget* logoTab() const { return logoTab_; }

signals:
    void stitchingOptionsChanged(QVariant var);
    void offsetNeedUpdate(bool rebuild);
    void offsetReset();

public slots:
    void onPreviewerModeChanged();

public:
    // As wide as the docks' content, which never scrolls sideways.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private slots:
    void onCollapseLogo(int index);
    void onCollapseStitching(int index);
    void onCollapseCalibration(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleSection(QTabWidget* tab, bool& expanded);
    void emitOptions();

    CustomButton* collapseButton_ = nullptr;
    int chromeWidth() const;

    QScrollArea* scroll_ = nullptr;
    QFrame* innerFrame_ = nullptr;
    QTabWidget* logoTab_ = nullptr;
    QTabWidget* stitchingTab_ = nullptr;
    QTabWidget* calibrationTab_ = nullptr;
    StitchingDock* stitchingDock_ = nullptr;
    CalibDock* calibDock_ = nullptr;
    LogoDock* logoDock_ = nullptr;
    StitchingOptions options_;
};

}  // namespace studio
