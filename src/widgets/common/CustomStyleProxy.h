// The application style: the base style with a small icon size of 20 pixels.
#pragma once

#include <QProxyStyle>

namespace studio {

class CustomStyleProxy : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of the base style; null means the default style.
    explicit CustomStyleProxy(QStyle* base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace studio
