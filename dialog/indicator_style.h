// The dialog's radio buttons and check box on its dark background: a light ring, and when checked
// a light dot or a dark tick on a light face, grey when disabled. The platform style draws the
// rest.
#pragma once

#include <QProxyStyle>

namespace importer_dialog {

class IndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    // One for the process, owned by the application: the buttons that draw with it may outlive any
    // dialog's members.
    static IndicatorStyle* shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    IndicatorStyle() = default;
};

}  // namespace importer_dialog
