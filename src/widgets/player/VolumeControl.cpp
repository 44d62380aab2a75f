/*
 * Keeps a slider, its value label and a mute button in step and reports slider changes as
 * adjustVolume. The slider holds the volume: setVolume, the single steps and the mute button all
 * move it, and its valueChanged signal runs onSliderValueChanged, which updates icon and label and
 * emits. Moving it to the value it already has emits nothing.
 */
#include "widgets/player/VolumeControl.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "widgets/common/CustomButton.h"
#include "widgets/common/StyledBackground.h"

namespace studio {

namespace {
const char* const kVolumeIcon = ":/player/volume";
const char* const kMuteIcon = ":/player/mute";
}  // namespace

VolumeControl::VolumeControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    slider_ = new QSlider(Qt::Vertical, this);
    slider_->setRange(0, 100);
    // Set before valueChanged is connected, so the starting value emits no adjustVolume.
    slider_->setValue(40);
    slider_->setTickInterval(1);

    valueLabel_ = new QLabel(QStringLiteral("%1%").arg(slider_->value()), this);
    muteButton_ = new CustomButton(tr("volume"), QLatin1String(kVolumeIcon), this);
    muteButton_->setFixedSize(24, 24);

    layout->addWidget(valueLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(slider_, 1, Qt::AlignHCenter);
    layout->addWidget(muteButton_, 0, Qt::AlignHCenter);

    connect(slider_, &QSlider::valueChanged, this, &VolumeControl::onSliderValueChanged);
    connect(muteButton_, &CustomButton::clicked, this, &VolumeControl::onMuteClicked);
}

int VolumeControl::volume() const { return slider_->value(); }

void VolumeControl::updateMuteIcon(int v) {
    muteButton_->setIconBasePath(QLatin1String(v == 0 ? kMuteIcon : kVolumeIcon));
}

void VolumeControl::setVolume(int v) {
    updateMuteIcon(v);
    slider_->setValue(v);
    // Has to follow setValue, whose signal has just written the bare number: "41" becomes "41%".
    valueLabel_->setText(QStringLiteral("%1%").arg(v));
}

void VolumeControl::volumeUp() {
    if (slider_->value() < 100) {
        setVolume(slider_->value() + 1);
    }
}

void VolumeControl::volumeDown() {
    if (slider_->value() > 0) {
        setVolume(slider_->value() - 1);
    }
}

void VolumeControl::onSliderValueChanged(int vol) {
    updateMuteIcon(vol);
    valueLabel_->setText(QString::number(vol));
    emit adjustVolume(vol);
}

void VolumeControl::onMuteClicked() {
    // At 40 the first click saves 40 and moves the slider to 0; the second puts 40 back and clears
    // the saved value.
    if (savedVolume_ == 0) {
        savedVolume_ = slider_->value();
        slider_->setValue(0);
    } else {
        slider_->setValue(savedVolume_);
        savedVolume_ = 0;
    }
}

// Lets the application style sheet paint the background.
void VolumeControl::paintEvent(QPaintEvent*) { paintStyledBackground(this); }

}  // namespace studio
