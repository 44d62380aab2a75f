//------------------------------------------------------------------------------
//  MetaObjectDescription.cpp
//------------------------------------------------------------------------------
#include "MetaObjectDescription.h"
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

namespace vel_testing {

namespace {

// The default branch stands for QMetaMethod::Public, the one access level not named above it.
// DescribeMetaObject asks for this word for slots alone; signals, invokables and constructors are
// listed without their access.
QString accessName(QMetaMethod::Access access) {
    switch (access) {
        case QMetaMethod::Private: return QStringLiteral("private");
        case QMetaMethod::Protected: return QStringLiteral("protected");
        default: return QStringLiteral("public");
    }
}

// Rebuilds a readable declaration from the method's parts, with parameter names, which
// QMetaMethod::methodSignature() leaves out. A method count taking a QString called name and
// returning uint becomes "count(QString name) -> uint".
QString signature(const QMetaMethod& method) {
    QStringList params;
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    for (int i = 0; i < types.size(); ++i) {
        // A parameter declared without a name has an empty entry here and is written as its type
        // alone, "onX(QString)". The index check covers a name list shorter than the type list.
        const QByteArray name = i < names.size() ? names.at(i) : QByteArray();
        params << (name.isEmpty() ? QString::fromLatin1(types.at(i)) : QString::fromLatin1(types.at(i) + ' ' + name));
    }
    QString text = QString::fromLatin1(method.name()) + '(' + params.join(QStringLiteral(", ")) + ')';
    const QByteArray result = method.typeName();
    // A void result is left out, so a line without an arrow stands for a method that returns
    // nothing.
    if (!result.isEmpty() && result != "void") {
        text += QStringLiteral(" -> ") + QString::fromLatin1(result);
    }
    return text;
}

}  // namespace

//------------------------------------------------------------------------------
QStringList DescribeMetaObject(const QMetaObject& meta) {
    // The order is fixed: class line, methods, properties, enums, class infos, each group in Qt's
    // index order. A test that compares the whole list depends on it.
    QStringList lines;
    // A class without a base, such as QObject, gets an empty name after the colon.
    lines << QStringLiteral("class %1 : %2")
                 .arg(QString::fromLatin1(meta.className()),
                      meta.superClass() ? QString::fromLatin1(meta.superClass()->className()) : QString());
    // Indexes below methodOffset() belong to the base classes. Starting there keeps inherited
    // entries out, and a class that adds none has offset equal to count, so the loop does not run.
    // The loops below use their own offsets in the same way.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        switch (method.methodType()) {
            case QMetaMethod::Signal: lines << QStringLiteral("signal ") + signature(method); break;
            case QMetaMethod::Slot:
                lines << accessName(method.access()) + QStringLiteral(" slot ") + signature(method);
                break;
            case QMetaMethod::Method: lines << QStringLiteral("invokable ") + signature(method); break;
            case QMetaMethod::Constructor: lines << QStringLiteral("constructor ") + signature(method); break;
        }
    }
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QString line = QStringLiteral("property %1 %2")
                           .arg(QString::fromLatin1(property.name()), QString::fromLatin1(property.typeName()));
        line += property.isWritable() ? QStringLiteral(" writable") : QStringLiteral(" read-only");
        if (property.hasNotifySignal()) {
            line += QStringLiteral(" notify ") + QString::fromLatin1(property.notifySignal().name());
        }
        // The first three attributes are on by default and are reported when missing; the last
        // three are off by default and are reported when set. An ordinary property therefore ends
        // without brackets.
        if (!property.isDesignable()) line += QStringLiteral(" [not designable]");
        if (!property.isScriptable()) line += QStringLiteral(" [not scriptable]");
        if (!property.isStored()) line += QStringLiteral(" [not stored]");
        if (property.isConstant()) line += QStringLiteral(" [constant]");
        if (property.isFinal()) line += QStringLiteral(" [final]");
        if (property.isUser()) line += QStringLiteral(" [user]");
        lines << line;
    }
    for (int i = meta.enumeratorOffset(); i < meta.enumeratorCount(); ++i) {
        // The enum's name alone is listed, so a changed key or value does not alter this line.
        lines << QStringLiteral("enum ") + QString::fromLatin1(meta.enumerator(i).name());
    }
    for (int i = meta.classInfoOffset(); i < meta.classInfoCount(); ++i) {
        lines << QStringLiteral("classinfo ") + QString::fromLatin1(meta.classInfo(i).name());
    }
    return lines;
}

}  // namespace vel_testing
