#include "widgets/footage/FootageListPanel.h"

namespace studio {

FootageListPanel::FootageListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footageListPanel"));
    setMinimumWidth(260);
}

void FootageListPanel::setFileEnabled(bool enabled) {
    Q_UNUSED(enabled);
}

}  // namespace studio
