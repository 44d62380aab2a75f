#include "widgets/player/PlayerWidget.h"

namespace studio {

PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playerWidget"));
    setMinimumSize(320, 240);
}

void PlayerWidget::setFileEnabled(bool enabled, const QString& path) {
    Q_UNUSED(path);
    setEnabled(enabled);
}

}  // namespace studio
