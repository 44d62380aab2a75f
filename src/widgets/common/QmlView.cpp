/*
 * Maps the view's own origin to screen coordinates, or gives (0, 0) without a view.
 */
#include "widgets/common/QmlView.h"

#include <QWidget>

namespace studio {

QmlView::QmlView(QWidget* view) : QObject(view), view_(view) {}

QPoint QmlView::pos() const { return view_ ? view_->mapToGlobal(QPoint(0, 0)) : QPoint(); }

}  // namespace studio
