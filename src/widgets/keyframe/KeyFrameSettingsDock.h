// The editor beside the timeline for the selected keyframe (time, pan, tilt, fov, distance and
// projection preset) or transition (easing). Keyframe edits leave as signals; only a projection
// preset is stored here.
#pragma once

#include <QTabWidget>
#include <cstdint>

#include "models/RecordingModel.h"
#include "utilities/StitchingOptions.h"

class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

// The projection of a view: 0 fisheye, 1 asteroid, 2 crystal ball, 3 perspective,
// 4 equirectangular, 5 no preset.
using PanoViewMode = int;

namespace studio {

class KeyFrameSettingsDock : public QTabWidget {
    Q_OBJECT
public:
    explicit KeyFrameSettingsDock(QWidget* parent = nullptr);

    void selectKeyframe(const QString& name);
    void setEditingDisabled(bool disabled);
    void disableEditing();
    int currentProjectionMode() const;
    void loadValues(const QString& name, bool isTransition);
    void setTimeFields(int minutes, double seconds);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // True while keyframeParamsChanged reports a pose the view already shows (the user moved the
    // view on the keyframe): the preview need not take the keyframes again.
    bool reportingViewPose() const { return reportingViewPose_; }

signals:
    void keyframeParamsChanged(TransitionKeyFrame keyframe);
    void transitionParamsChanged(Transition tran);
    void panoModeChanged(PanoViewMode mode);
    void deleteKeyframeClicked();
    void keyframeMoved(QString keyframeName, int64_t newTimeMs);

public slots:
    void onCameraTransformChanged(SphericalRenderInfo keyframe);
    void onMinuteChanged(int newValue);
    void onSecondChanged(double newValue);

private:
    TransitionKeyFrame currentKeyframe() const;
    void timeBounds(int64_t& lo, int64_t& hi) const;
    void moveTo(int minutes, double seconds, bool minuteEdited);
    void onFieldChanged(QDoubleSpinBox* field, double value);
    void onPresetClicked(QListWidgetItem* item);
    void onEasingChanged(int row);

    QWidget* keyframePage_;
    QListWidget* transitionList_;
    QSpinBox* minuteField_;
    QDoubleSpinBox* secondField_;
    QDoubleSpinBox* panField_;
    QDoubleSpinBox* tiltField_;
    QDoubleSpinBox* fovField_;
    QDoubleSpinBox* distanceField_;
    QPushButton* deleteButton_;
    QListWidget* projectionList_;
    QLabel* colonLabel_;
    bool reportingViewPose_ = false;
};

}  // namespace studio
