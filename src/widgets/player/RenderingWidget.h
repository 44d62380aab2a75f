// The GL widget that shows the preview. While a seek runs it keeps presses, moves, keys and the
// wheel away from the engine's input, so the camera does not move under a frame being replaced.
#pragma once

#include "Core/private/qt/OryolWidget.h"

namespace studio {

class RenderingWidget : public Oryol::OryolWidget {
public:
    using Oryol::OryolWidget::OryolWidget;
    ~RenderingWidget() override;

    bool interactive = true;

protected:
    bool event(QEvent* event) override;
    // Without a renderer the view is empty, as at a start with no file: no last picture stays.
    void paintGL() override;
};

}  // namespace studio
