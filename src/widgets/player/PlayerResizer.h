// Keeps a widget at the width that an aspect ratio gives for its height.
#pragma once

#include <QObject>
#include <QSize>

#include "models/PanoAspectRatio.h"

class QWidget;

namespace studio {

class PlayerResizer : public QObject {
    Q_OBJECT
public:
    explicit PlayerResizer(QObject* parent = nullptr);

    void setTarget(QWidget* target);
    void setAspectRatio(const PanoAspectRatio& ratio, const QSize& size);
    PanoAspectRatio aspectRatio() const { return ratio_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWidth(int height);

    QWidget* target_ = nullptr;
    PanoAspectRatio ratio_{0, 0};
};

}  // namespace studio
