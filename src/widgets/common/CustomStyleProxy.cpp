/*
 * Answers PM_SmallIconSize with 20 whatever the option or widget; other metrics come from the base
 * style.
 */
#include "widgets/common/CustomStyleProxy.h"

namespace studio {

CustomStyleProxy::CustomStyleProxy(QStyle* base) : QProxyStyle(base) {}

int CustomStyleProxy::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize) {
        return 20;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace studio
