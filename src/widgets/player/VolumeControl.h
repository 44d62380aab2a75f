// The player's vertical volume slider (0 to 100 %) with its value label and a mute toggle that
// remembers the volume it muted.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace studio {

class CustomButton;

class VolumeControl : public QWidget {
    Q_OBJECT
public:
    explicit VolumeControl(QWidget* parent = nullptr);

    // Moves the slider to v and shows "v%".
    void setVolume(int v);
    void volumeUp();
    void volumeDown();

    int volume() const;

signals:
    void adjustVolume(int vol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMuteIcon(int v);
    void onSliderValueChanged(int vol);
    void onMuteClicked();

    QLabel* valueLabel_ = nullptr;
    QSlider* slider_ = nullptr;
    CustomButton* muteButton_ = nullptr;
    int savedVolume_ = 0;  // the slider value while muted, 0 otherwise
};

}  // namespace studio
