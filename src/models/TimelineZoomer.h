// The timeline's zoom control: a slider from 1 to 8 between two picture buttons.
#pragma once

#include <QWidget>

class QSlider;

namespace studio {

class CustomButton;

class TimelineZoomer : public QWidget {
    Q_OBJECT
public:
    explicit TimelineZoomer(QWidget* parent = nullptr);

    QSlider* slider() const { return slider_; }
    void setValue(int value);
    int value() const;
    // Enabled only for a video when `enabled` holds.
    void setEnabledForFile(bool enabled, const QString& filePath);

signals:
    void sliderChanged(int value);

public slots:
    void onZoomOutClicked();
    void onZoomInClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CustomButton* zoomOutButton_;
    CustomButton* zoomInButton_;
    QSlider* slider_;
};

}  // namespace studio
