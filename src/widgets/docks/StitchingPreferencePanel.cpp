#include "widgets/docks/StitchingPreferencePanel.h"

namespace studio {

StitchingPreferencePanel::StitchingPreferencePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stitchingPreferencePanel"));
    setMinimumWidth(280);
}

void StitchingPreferencePanel::setFileEnabled(bool enabled, const QString& path) {
    Q_UNUSED(path);
    setEnabled(enabled);
}

}  // namespace studio
