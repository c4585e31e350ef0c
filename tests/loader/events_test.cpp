/*
 * Loads the events.xml fixture into a main TAForm with a recording sink installed, then checks
 * which handler name each event of each control was wired to. It also checks that a real key press
 * in an edit reaches the sink with the handler and the sender's name. SetUp installs the sink
 * before loading, and TearDown frees the loader's extra forms and removes the sink.
 */
#include "LoaderTestSupport.h"
#include "WidgetDump.h"

#include "loader/FormsLoader.h"

#include "controls/Events.h"
#include "controls/TAForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace kestro;
using namespace kestro::loader;

namespace {

// Records each call as the handler name and the sender's object name, or - when there is no
// sender, so tests compare plain strings.
struct RecordingSink : EventSink {
    void handle(const QString& handler, QObject* sender, VariantArray&) override
    {
        calls << handler + u' ' + (sender ? sender->objectName() : QStringLiteral("-"));
    }
    QStringList calls;
};

class Events : public testing::Test {
protected:
    void SetUp() override
    {
        // The sink is installed before loading and stays set for the whole test, since the key
        // press test needs events delivered through it.
        setEventSink(&sink);
        result = loadFormsXml(&main, fixture("events.xml"));
        ASSERT_TRUE(result.ok) << qPrintable(result.error.text());
    }
    void TearDown() override
    {
        // Only forms after the first are deleted; the first is main, a member the fixture owns.
        qDeleteAll(result.forms.mid(1));
        setEventSink(nullptr);
    }
    // Gives the handler wired to one event, empty text when the object is a source with none, or
    // <not a source> when eventSource finds none, so a missing source never reads as an unwired
    // event.
    QString handlerOf(QObject* o, const char* event)
    {
        EventSource* s = eventSource(o);
        return s ? s->wiredHandler(QString::fromLatin1(event)) : QStringLiteral("<not a source>");
    }

    RecordingSink sink;
    TAForm main;
    LoadResult result;
};

TEST_F(Events, EachEventReachesItsHandler)
{
    QWidget* other = result.forms.value(1);
    ASSERT_TRUE(other);
    struct Case {
        QObject* object;
        const char* event;
        const char* handler; // "" = not wired
    } cases[] = {
        {control(&main, "btn"), "OnClick", "OnButtonClick"},
        {control(&main, "btn"), "OnMouseEnter", "OnDefaultMouseEnter"},
        {control(&main, "edt"), "OnChange", "OnEditChange"},
        {control(&main, "edt"), "OnDblClick", "OnEditDblClick"},
        {control(&main, "mem"), "OnChange", "OnDefaultChange"},
        {control(&main, "grid"), "OnClick", "OnStringGridOnClick"},
        {control(&main, "grid"), "OnEditAccept", "OnGridEditAccept"},
        {control(&main, "tree"), "OnExpand", "OnTreeExpand"},
        {control(&main, "tree"), "OnEditAccept", ""},
        {control(&main, "cal"), "OnClick", "OnMonthCalendarOnClick"},
        {control(&main, "cal"), "OnGetMonthBoldInfo", "OnCalendarGetMonthBoldInfo"},
        {control(&main, "lbl"), "OnDblClick", "OnDefaultDblClick"},
        {control(&main, "grp"), "OnClick", "OnDefaultClick"},
        {control(&main, "cmb"), "OnChange", "OnComboChange"},
        {control(&main, "chk"), "OnClick", "OnCheckBoxClick"},
        {control(&main, "map"), "OnMarkerDragEnd", "OnDefaultMarkerDragEnd"},
        {&main, "OnShow", "OnDefaultShow"},
        {&main, "OnClose", ""}, // the main window keeps its own close handler
        {other, "OnClose", "OnDefaultClose"},
        {other, "OnResize", "OnDefaultResize"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.object) << c.event;
        EXPECT_EQ(handlerOf(c.object, c.event), QString::fromLatin1(c.handler))
            << c.object->objectName().toStdString() << "." << c.event;
    }
    // The dbOn attributes are kept as property text, apart from the event wiring checked above.
    EXPECT_EQ(propText(control(&main, "btn"), "dbOnAfterClick"), "BtnAfter");
    EXPECT_EQ(propText(control(&main, "tree"), "dbOnExpand"), "TreeExpand");
}

TEST_F(Events, TypingInAnEditReachesTheEditHandler)
{
    auto* edt = qobject_cast<QLineEdit*>(control(&main, "edt"));
    ASSERT_TRUE(edt);
    sink.calls.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // sendEvent delivers the key press synchronously, so the edit's text and the sink's calls are
    // final when it returns.
    QApplication::sendEvent(edt, &press);
    ASSERT_EQ(edt->text(), "a");
    EXPECT_TRUE(sink.calls.contains("OnEditChange edt")) << qPrintable(sink.calls.join(", "));
}

} // namespace
