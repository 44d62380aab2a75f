/*
 * Builds a frameless dialog around a single label and starts its movie in the constructor, so the
 * animation already runs before the dialog is shown.
 */
#include "widgets/common/LoadingWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

namespace studio {

LoadingWidget::LoadingWidget(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QHBoxLayout(this);
    label_ = new QLabel(this);
    layout->addWidget(label_);
    movie_ = new QMovie(QStringLiteral(":/base/loading"), QByteArray(), this);
    label_->setMovie(movie_);
    movie_->start();
}

}  // namespace studio
