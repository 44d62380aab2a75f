/*
 * Keeps the zoom step in the slider alone: both buttons change the slider's value, and its
 * valueChanged goes out as sliderChanged, so clicks, drags and setValue reach listeners by one
 * path.
 */
#include "models/TimelineZoomer.h"

#include <QHBoxLayout>
#include <QSlider>

#include "utilities/metadata_cache.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"

namespace studio {

TimelineZoomer::TimelineZoomer(QWidget* parent)
    : QWidget(parent),
      zoomOutButton_(new CustomButton(tr("Zoom out timeline"), ":/timeline/zoomout", this)),
      zoomInButton_(new CustomButton(tr("Zoom in timeline"), ":/timeline/zoomin", this)),
      slider_(new QSlider(Qt::Horizontal, this)) {
    setObjectName("timelineZoomer");
    // TimelineWidget::onTimelineZoomed has factors for these same eight steps, and the two click
    // handlers repeat the limits 1 and 8: a new range has to be changed in all of them.
    slider_->setRange(1, 8);
    slider_->setTickInterval(1);
    slider_->setTracking(true);
    for (CustomButton* button : {zoomInButton_, zoomOutButton_}) {
        button->setFixedSize(16, 16);
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoomInButton_);
    layout->addWidget(slider_);
    layout->addWidget(zoomOutButton_);
    connect(slider_, &QSlider::valueChanged, this, &TimelineZoomer::sliderChanged);
    connect(zoomInButton_, &CustomButton::clicked, this, &TimelineZoomer::onZoomInClicked);
    connect(zoomOutButton_, &CustomButton::clicked, this, &TimelineZoomer::onZoomOutClicked);
}

// The slider bounds the value to its range and signals only a real change, so setting the current
// value again emits nothing.
void TimelineZoomer::setValue(int value) { slider_->setValue(value); }

int TimelineZoomer::value() const { return slider_->value(); }

void TimelineZoomer::setEnabledForFile(bool enabled, const QString& filePath) {
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(filePath);
    const bool on = enabled && meta.isVideo;
    for (QWidget* control : {static_cast<QWidget*>(zoomInButton_), static_cast<QWidget*>(zoomOutButton_),
                             static_cast<QWidget*>(slider_)}) {
        control->setEnabled(on);
    }
}

void TimelineZoomer::onZoomInClicked() {
    // Zooming in counts down: step 1 is the closest view, and the zoom-in button stands at that
    // end of the slider.
    if (slider_->value() > 1) slider_->setValue(slider_->value() - 1);
}

void TimelineZoomer::onZoomOutClicked() {
    if (slider_->value() < 8) slider_->setValue(slider_->value() + 1);
}

void TimelineZoomer::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
