/*
 * Shows two buttons that ask for a calibration or its undoing through signals, and decides from
 * the clicks and the current file's metadata which of them can be pressed.
 */
#include "widgets/docks/CalibDock.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "utilities/metadata_cache.h"

namespace studio {

CalibDock::CalibDock(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calibDock"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(new QLabel(tr("Stitching Optimization"), this));
    startButton_ = new QPushButton(tr("Stitching Optimization"), this);
    startButton_->setObjectName(QStringLiteral("startCalibButton"));
    startButton_->setCursor(Qt::PointingHandCursor);
    resetButton_ = new QPushButton(tr("Reset"), this);
    resetButton_->setObjectName(QStringLiteral("resetCalibButton"));
    resetButton_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(startButton_);
    layout->addWidget(resetButton_);

    // Reset becomes available as soon as a calibration is requested, before the signal goes out,
    // so a connected slot can still change that state.
    connect(startButton_, &QPushButton::clicked, this, [this] {
        resetButton_->setEnabled(true);
        emit calibrationClicked();
    });
    connect(resetButton_, &QPushButton::clicked, this, [this] {
        resetButton_->setEnabled(false);
        emit resetClicked();
    });
}

void CalibDock::updateForFile(bool enabled, const QString& path) {
    // Without a path there is no metadata to look up, so both buttons simply follow `enabled`.
    if (!enabled || path.isEmpty()) {
        startButton_->setEnabled(enabled);
        resetButton_->setEnabled(enabled);
        return;
    }
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    startButton_->setEnabled(meta.hasOffset);
    // There is something to undo once the file has a custom offset.
    resetButton_->setEnabled(!meta.customOffset.empty());
}

}  // namespace studio
