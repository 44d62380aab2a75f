// The current file's stitching choices: stabilisation, direction lock, protective case and the
// layout of 180-degree 3D footage. Each user choice goes straight into the file's project
// settings; changes made from code are silent.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace studio {

class StitchingDock : public QWidget {
    Q_OBJECT
public:
    explicit StitchingDock(QWidget* parent = nullptr);

    void updateForFile(bool enabled, const QString& path);

    QCheckBox* stabilizationBox() const { return stabilization_; }
    QCheckBox* lockDirectionBox() const { return lockDirection_; }
    QRadioButton* caseButton(int code) const;
    QGroupBox* projectionGroup() const { return projectionGroup_; }
    QGroupBox* stitchingGroup() const { return stitchingGroup_; }
    // Shown for a file that is not stitched (no lens offset to stitch with).
    QLabel* notStitchedNote() const { return notStitchedNote_; }
    QComboBox* projectionCombo() const { return projectionCombo_; }
    QListWidget* projectionList() const { return projectionList_; }

signals:
    void useStabilizationToggled(bool toggled);
    void useLockDirectionToggled(bool toggled);
    void stitchingParamChanged();
    void projectionTypeChanged();
    void optimizationTypeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onToggleStabilization(bool checked);
    void onToggleLockDirection(bool checked);
    void onCurrentProjectionTypeChanged(QListWidgetItem* current);
    void onProtectionCaseChanged(QAbstractButton* button);

private:
    void syncWithProject(const QString& path);

    QCheckBox* stabilization_ = nullptr;
    QCheckBox* lockDirection_ = nullptr;
    QRadioButton* normal_ = nullptr;
    QRadioButton* waterproof_ = nullptr;
    QRadioButton* underWater_ = nullptr;
    QRadioButton* aboveWater_ = nullptr;
    QButtonGroup* caseGroup_ = nullptr;
    QGroupBox* stitchingGroup_ = nullptr;
    QLabel* notStitchedNote_ = nullptr;
    QGroupBox* projectionGroup_ = nullptr;
    QComboBox* projectionCombo_ = nullptr;
    QListWidget* projectionList_ = nullptr;
    QString currentPath_;
    QMap<int, QString> projectionNames_;
    int currentLayout_ = 0;
};

}  // namespace studio
