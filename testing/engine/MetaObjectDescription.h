#pragma once
//------------------------------------------------------------------------------
//  One line per entry that a class itself declares in Qt's meta-object system,
//  so a test can hold a class against its published interface row by row:
//    "class studio::Foo : QWidget"
//    "signal changed(int value)"           "public slot onX(QString name)"
//    "private slot onY()"                  "invokable count(QString name) -> uint"
//    "property pos QPoint read-only"       "property x int setter setX notify xChanged"
//  A property that is not designable, scriptable and stored, or is constant,
//  final or a user property, says so at the end of its line.
//------------------------------------------------------------------------------
#include <QStringList>

struct QMetaObject;

namespace vel_testing {

QStringList DescribeMetaObject(const QMetaObject& meta);

}  // namespace vel_testing
