// What the loader leaves on every control of a form, whole: each published
// property, the widget state the properties stand for, the wired events,
// roles, the order of the controls and the tab chain. Each fixture's
// expected state is kept beside it (fixtures/NAME.state); a change to how
// the loader reads attributes must leave it as it is.

#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "controls/AssignEvents.h"
#include "controls/DbControl.h"
#include "controls/Events.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QTextStream>

#include <cmath>

using namespace kestro::loader;

namespace {

// Values that follow the clock rather than the file; a date picker's
// DateTime still shows whether it holds the time of day as well.
bool followsTheClock(const QMetaProperty& mp)
{
    const int t = mp.metaType().id();
    return t == QMetaType::QDate || t == QMetaType::QTime || t == QMetaType::QDateTime
        || qstrcmp(mp.name(), "dbSQLDateTime") == 0 || qstrcmp(mp.name(), "dbStringDateTime") == 0;
}

QString valueText(const QObject* o, const QMetaProperty& mp)
{
    const bool dayValue = qstrcmp(mp.name(), "DateTime") == 0 || qstrcmp(mp.name(), "Date") == 0;
    if (dayValue && mp.metaType().id() == QMetaType::Double) {
        const double v = mp.read(o).toDouble();
        return v == std::floor(v) ? QStringLiteral("(a day)") : QStringLiteral("(a day and a time)");
    }
    // a calendar that starts on today gives today's date as its value
    return propText(o, mp.name()).replace(QDate::currentDate().toString(Qt::ISODate), QStringLiteral("(today)"));
}

QString parentName(const QWidget* w, const QList<QWidget*>& loaded)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (loaded.contains(p))
            return p->objectName();
    return QStringLiteral("(form)");
}

QString loadedState(QWidget* form)
{
    QString out;
    QTextStream s(&out);
    const QList<QWidget*> loaded = loadedControls(form);
    for (QWidget* w : loaded) {
        const QMetaObject* mo = w->metaObject();
        s << w->objectName() << " " << mo->className() << " in " << parentName(w, loaded) << "\n";
        // the published properties: those our classes declare
        for (int i = QWidget::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty mp = mo->property(i);
            if (mp.enclosingMetaObject()->className()[0] == 'Q' || followsTheClock(mp))
                continue;
            s << "  " << mp.name() << "=" << valueText(w, mp) << "\n";
        }
        const QRect g = w->geometry();
        s << "  (widget) geometry=" << g.x() << "," << g.y() << "," << g.width() << "x" << g.height()
          << " hidden=" << w->isHidden() << " enabled=" << w->isEnabled() << " min=" << w->minimumWidth() << "x"
          << w->minimumHeight() << " max=" << w->maximumWidth() << "x" << w->maximumHeight()
          << " focus=" << int(w->focusPolicy()) << " cursor=" << int(w->cursor().shape())
          << " direction=" << int(w->layoutDirection()) << " tip=" << w->toolTip().replace(u'\n', u'|') << "\n";
        // what the widget library keeps of how the control was made, placed and parented
        QStringList attributes;
        for (int a = 0; a < Qt::WA_AttributeCount; ++a)
            if (w->testAttribute(Qt::WidgetAttribute(a)))
                attributes << QString::number(a);
        s << "  (qt) flags=" << Qt::hex << int(w->windowFlags()) << Qt::dec << " attributes=" << attributes.join(u',')
          << " font=" << w->font().resolveMask() << " palette=" << w->palette().resolveMask() << "\n";
        if (const kestro::DbControl* c = kestro::dbControl(w)) {
            s << "  (roles) " << c->Roles().join(u'|') << "\n";
            QStringList wired;
            for (const kestro::WiredEvent& e : kestro::wiringOf(QString::fromLatin1(mo->className())))
                wired << e.event + u'=' + c->wiredHandler(e.event);
            s << "  (events) " << wired.join(u' ') << "\n";
        }
    }
    s << "(tab chain) " << tabChain(form).join(u' ') << "\n";
    // The place each control keeps for its anchors: where it goes when its
    // container grows (after the rest is dumped, as it moves the controls).
    for (QWidget* w : loaded)
        if (kestro::DbControl* c = kestro::dbControl(w); c && w->parentWidget()) {
            c->followAnchors(w->parentWidget()->size() + QSize(40, 30));
            const QRect g = w->geometry();
            s << "(grown) " << w->objectName() << " " << g.x() << "," << g.y() << "," << g.width() << "x" << g.height()
              << "\n";
        }
    return out;
}

class LoadedState : public LoadedForms, public testing::WithParamInterface<const char*> {};

TEST_P(LoadedState, IsWhatTheFileGives)
{
    const QString name = QString::fromLatin1(GetParam());
    load(qPrintable(name + QStringLiteral(".xml")));
    const QString got = loadedState(&main);
    QFile expectedFile(fixture(name + QStringLiteral(".state")));
    EXPECT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << qPrintable(expectedFile.fileName());
    const QString expected = QString::fromUtf8(expectedFile.readAll());
    if (got != expected) {
        // the whole state beside the expected one, for a diff
        const QString path = QDir::temp().filePath(name + QStringLiteral(".state.got"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(got.toUtf8());
        const QStringList g = got.split(u'\n'), e = expected.split(u'\n');
        QStringList diffs;
        for (qsizetype i = 0; i < std::max(g.size(), e.size()) && diffs.size() < 20; ++i)
            if (g.value(i) != e.value(i))
                diffs << QStringLiteral("line %1: expected \"%2\", got \"%3\"").arg(i + 1).arg(e.value(i), g.value(i));
        ADD_FAILURE() << "state differs (whole state in " << qPrintable(path) << ")\n" << qPrintable(diffs.join(u'\n'));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoadedState,
                         testing::Values("every_kind", "kinds", "common", "grids", "pages", "tab_order"));

} // namespace
