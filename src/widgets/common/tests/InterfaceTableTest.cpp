// The common widgets' published Qt interface: class name, base, and what each class itself
// declares (signals, slots with their access, invokables, properties) in declaration order.
#include <gtest/gtest.h>

#include "MetaObjectDescription.h"
#include "widgets/common/AbstractNoFocusDelegate.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/CustomStyleProxy.h"
#include "widgets/common/CustomTableView.h"
#include "widgets/common/CustomTableViewDelegate.h"
#include "widgets/common/FootageDelegate.h"
#include "widgets/common/LoadingWidget.h"
#include "widgets/common/ProgressButton.h"
#include "widgets/common/QmlView.h"
#include "widgets/common/ToastWidget.h"

// The test needs no widget instance: it reads the static meta-objects, so it checks what Qt's
// meta-object compiler recorded for a class rather than how the class behaves. The lists are
// compared whole and in order, so adding, removing, renaming or moving a signal, slot or property
// in a listed class has to be matched here.
TEST(CommonWidgetsInterface, MetaObjectsMatchThePublishedTable) {
    // A row starts with the class and its base, followed by one line for each member; a row with a
    // single line, such as LoadingWidget's, states that the class adds none.
    const std::pair<const QMetaObject*, QStringList> rows[] = {
        {&studio::CustomMessageBox::staticMetaObject,
         {"class studio::CustomMessageBox : QMessageBox", "signal resized()"}},
        {&CustomTableView::staticMetaObject,
         {"class CustomTableView : QTableView", "signal hoverIndexChanged(QModelIndex index)"}},
        {&CustomTableViewDelegate::staticMetaObject,
         {"class CustomTableViewDelegate : QStyledItemDelegate", "signal openInFolderClicked(QModelIndex index)",
          "signal retryExportClicked(QModelIndex index)", "signal deleteTaskClicked(QModelIndex index)",
          "public slot onHoverIndexChanged(QModelIndex index)"}},
        {&studio::ToastWidget::staticMetaObject,
         {"class studio::ToastWidget : QWidget", "private slot onTimeout()",
          "private slot onFadeOutAnimationFinished()"}},
        {&studio::QmlView::staticMetaObject, {"class studio::QmlView : QObject", "property pos QPoint read-only"}},
        {&studio::AbstractNoFocusDelegate::staticMetaObject,
         {"class studio::AbstractNoFocusDelegate : QStyledItemDelegate"}},
        {&studio::CustomButton::staticMetaObject, {"class studio::CustomButton : QPushButton"}},
        {&studio::CustomStyleProxy::staticMetaObject, {"class studio::CustomStyleProxy : QProxyStyle"}},
        {&studio::FootageDelegate::staticMetaObject,
         {"class studio::FootageDelegate : studio::AbstractNoFocusDelegate"}},
        {&studio::LoadingWidget::staticMetaObject, {"class studio::LoadingWidget : QDialog"}},
        {&studio::ProgressButton::staticMetaObject, {"class studio::ProgressButton : QPushButton"}},
    };
    for (const auto& row : rows) {
        // EXPECT lets the remaining rows run after a mismatch, and the class name tells which row
        // failed.
        EXPECT_EQ(vel_testing::DescribeMetaObject(*row.first), row.second) << row.first->className();
    }
}

TEST(CommonWidgetsInterface, CastsReachTheClassAndItsBases) {
    studio::FootageDelegate footage;
    // The static type is reduced to QObject, so the results below come from the meta-object chain
    // of the object itself.
    QObject* object = &footage;
    EXPECT_EQ(qobject_cast<studio::AbstractNoFocusDelegate*>(object), &footage);
    EXPECT_EQ(qobject_cast<studio::FootageDelegate*>(object), &footage);
    EXPECT_NE(qobject_cast<QStyledItemDelegate*>(object), nullptr);
    // metaObject() is virtual, so the derived name comes back through the base pointer, namespace
    // included.
    EXPECT_STREQ(object->metaObject()->className(), "studio::FootageDelegate");
}
