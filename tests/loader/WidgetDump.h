#pragma once
// A readable dump of what the loader built, for tables of expected values.

#include "loader/ControlKinds.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QWidget>

// A property as the project file would write it: enumerations and sets by
// their value names, booleans as True/False.
inline QString propText(const QObject* o, const char* name)
{
    const QMetaObject* mo = o->metaObject();
    const int i = mo->indexOfProperty(name);
    if (i < 0)
        return QStringLiteral("<no property>");
    const QMetaProperty mp = mo->property(i);
    const QVariant v = mp.read(o);
    if (mp.isEnumType()) {
        const QMetaEnum me = mp.enumerator();
        if (me.isFlag()) {
            QStringList names;
            for (int k = 0; k < me.keyCount(); ++k)
                if (me.value(k) && (v.toInt() & me.value(k)) == me.value(k))
                    names << QString::fromLatin1(me.key(k));
            return u'[' + names.join(u',') + u']';
        }
        return QString::fromLatin1(me.valueToKey(v.toInt()));
    }
    if (v.metaType() == QMetaType::fromType<bool>())
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType() == QMetaType::fromType<QStringList>())
        return v.toStringList().join(u'|');
    return v.toString();
}

// The loaded controls of a form in creation order.
inline QList<QWidget*> loadedControls(QWidget* form)
{
    QList<QWidget*> list;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (kestro::loader::kindOf(w))
            list.append(w);
    return list;
}

inline QWidget* control(QWidget* form, const QString& name)
{
    for (QWidget* w : loadedControls(form))
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// Names of the loaded controls that Tab reaches, in the order it reaches
// them from the form (a control counts once, whichever inner widget takes
// the focus).
inline QStringList tabChain(QWidget* form)
{
    QStringList names;
    const QList<QWidget*> ours = loadedControls(form);
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget* owner = w;
        while (owner && !ours.contains(owner))
            owner = owner->parentWidget();
        if (owner && !names.contains(owner->objectName()))
            names << owner->objectName();
    }
    return names;
}

struct Expect {
    const char* control; // empty: the form itself
    const char* property;
    const char* value;
};

// Compares a table of expected property texts; returns the differences.
inline QStringList compareProps(QWidget* form, std::initializer_list<Expect> table)
{
    QStringList diffs;
    for (const Expect& e : table) {
        QObject* o = *e.control ? static_cast<QObject*>(control(form, QString::fromLatin1(e.control))) : form;
        if (!o) {
            diffs << QStringLiteral("%1: no such control").arg(QLatin1StringView(e.control));
            continue;
        }
        const QString got = propText(o, e.property);
        if (got != QString::fromUtf8(e.value))
            diffs << QStringLiteral("%1.%2: expected \"%3\", got \"%4\"")
                         .arg(QLatin1StringView(e.control), QLatin1StringView(e.property), QString::fromUtf8(e.value), got);
    }
    return diffs;
}
