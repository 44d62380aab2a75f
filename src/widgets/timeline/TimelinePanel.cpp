/*
 * Names the panel, gives it a minimum height and switches it on or off with its children.
 */
#include "widgets/timeline/TimelinePanel.h"

namespace studio {

TimelinePanel::TimelinePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("timelinePanel"));
    setMinimumHeight(200);
}

void TimelinePanel::setFileEnabled(bool enabled, const QString& path) {
    Q_UNUSED(path);
    setEnabled(enabled);
}

}  // namespace studio
