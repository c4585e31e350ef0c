// The relays: for each event, the procedure named by the sender, the
// arguments it receives, and what is read back into the event.
#include "controls/AssignEvents.h"
#include "controls/DbControl.h"
#include "controls/Events.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbRichEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "loader/FormsLoader.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbImageDataBase.h"
#include "support/BoxLog.h"
#include "shell/actions/Actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QMenu>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kestro;

namespace {

// A script that records its calls; `answer` may change the var values.
class RecordingScript : public ScriptCalls {
public:
    // One recorded call. The arguments are copied before answer runs, so calls holds the values as
    // they were sent.
    struct Call {
        QString name;
        VariantArray args;
    };
    QList<Call> calls;
    std::function<void(VariantArray&)> answer;

    Variant callFunction(const QString& name, const VariantArray& args) override
    {
        calls.append({name, args});
        return Variant::null();
    }
    // The var-argument path: answer may write into args, and the relay reads those values back
    // into the event.
    Variant callFunction1(const QString& name, VariantArray& args) override
    {
        calls.append({name, args});
        if (answer)
            answer(args);
        return Variant::null();
    }
};

// The recording script is installed before each test and removed after it. Every control is a
// child of form.
class Relays : public ::testing::Test {
protected:
    void SetUp() override { setScriptCalls(&script); }
    void TearDown() override { setScriptCalls(nullptr); }
    // The integer handle the table holds for the object, which the relays pass as the first
    // argument.
    int handleOf(QObject* o) { return int(HandleTable::instance().find(o)); }
    RecordingScript script;
    TAForm form;
};

// Joins the arguments after index 0, the sender's handle, with commas.
QString texts(const VariantArray& a)
{
    QStringList out;
    for (int i = 1; i < a.size(); ++i)
        out << a[i].toString();
    return out.join(u',');
}

// The flags follow the order Shift, Alt, Ctrl: Shift|Ctrl gives True,False,True and Alt gives
// False,True,False. Mouse events first send left, right and middle button flags, then the three
// shift flags, then x and y. For example, mbRight with Shift gives
// False,True,False,True,False,False,5,7.
TEST_F(Relays, ArgumentsInTheSpecifiedOrder)
{
    auto* edit = new TdbEdit(&form);
    const struct Case {
        const char* handler;
        const char* property;
        VariantArray event;
        const char* sent; // the procedure's arguments after the sender
    } cases[] = {
        {"OnDefaultKeyDown", "dbOnKeyDown", {Variant(65), Variant(int(ctl::ssShift | ctl::ssCtrl))}, "65,True,False,True"},
        {"OnDefaultKeyUp", "dbOnKeyUp", {Variant(40), Variant(int(ctl::ssAlt))}, "40,False,True,False"},
        {"OnDefaultKeyPress", "dbOnKeyPress", {Variant(QString("x"))}, "x"},
        {"OnDefaultMouseDown", "dbOnMouseDown", {Variant(int(ctl::mbRight)), Variant(int(ctl::ssShift)), Variant(5), Variant(7)},
         "False,True,False,True,False,False,5,7"},
        {"OnDefaultMouseUp", "dbOnMouseUp", {Variant(int(ctl::mbMiddle)), Variant(0), Variant(1), Variant(2)},
         "False,False,True,False,False,False,1,2"},
        {"OnDefaultMouseMove", "dbOnMouseMove", {Variant(int(ctl::ssCtrl)), Variant(3), Variant(4)}, "False,False,True,3,4"},
        {"OnDefaultEnter", "dbOnEnter", {}, ""},
        {"OnEditDblClick", "dbOnDoubleClick", {}, ""},
    };
    for (const Case& c : cases) {
        script.calls.clear();
        // The property is set for this case only and cleared at the end, so only this case's
        // handler has a procedure.
        edit->setProperty(c.property, QStringLiteral("Proc"));
        VariantArray event = c.event;
        HandleEvent(c.handler, edit, event);
        ASSERT_EQ(script.calls.size(), 1) << c.handler;
        EXPECT_EQ(script.calls[0].name, "Proc");
        EXPECT_EQ(script.calls[0].args[0].toInt(), handleOf(edit)) << c.handler;
        EXPECT_EQ(texts(script.calls[0].args), QString(c.sent)) << c.handler;
        edit->setProperty(c.property, QString());
    }
}

TEST_F(Relays, VarArgumentsComeBack)
{
    auto* edit = new TdbEdit(&form);
    edit->setDbOnKeyDown("Down");
    edit->setDbOnKeyPress("Press");
    const struct Case {
        const char* handler;
        VariantArray event;
        Variant scriptSets;
        Variant expected; // event[0] afterwards
    } cases[] = {
        {"OnDefaultKeyDown", {Variant(65), Variant(0)}, Variant(0), Variant(0)},       // key swallowed
        {"OnDefaultKeyPress", {Variant(QString("a"))}, Variant(QString("XYZ")), Variant(QString("X"))},
        {"OnDefaultKeyPress", {Variant(QString("a"))}, Variant(QString()), Variant(QString(QChar(0)))},
    };
    for (const Case& c : cases) {
        // The answer writes args[1], the first argument after the sender's handle.
        script.answer = [&](VariantArray& a) { a[1] = c.scriptSets; };
        VariantArray event = c.event;
        HandleEvent(c.handler, edit, event);
        EXPECT_EQ(event[0].toString(), c.expected.toString()) << c.handler;
    }
}

TEST_F(Relays, NumbersOnlyFilterRunsBeforeTheProcedure)
{
    auto* edit = new TdbEdit(&form);
    edit->setNumbersOnly(true);
    edit->setDbOnKeyPress("Press");
    // With NumbersOnly, "a" is turned into the character 0 before the procedure sees it, while a
    // digit and a comma pass through.
    for (const auto& [typed, seen] : {std::pair{"a", QString(QChar(0))}, {"7", QString("7")}, {",", QString(",")}}) {
        script.calls.clear();
        VariantArray event{Variant(QString(typed))};
        HandleEvent("OnDefaultKeyPress", edit, event);
        ASSERT_EQ(script.calls.size(), 1);
        EXPECT_EQ(script.calls[0].args[1].toString(), seen) << typed;
        EXPECT_EQ(event[0].toString(), seen) << typed;
    }
}

TEST_F(Relays, PassedArgumentsAndTheirReadBack)
{
    auto* pages = new TdbPageControl(&form);
    pages->setDbOnChanging("Changing");
    auto* grid = new TdbStringGridEx(&form);
    grid->setDbOnEditAccept("Accept");
    grid->setDbOnRowMove("RowMove");
    // The script sets the last argument to false, and each relay copies it back into the event's
    // last slot: the Changing flag, the fourth accept value and the third row-move value.
    script.answer = [](VariantArray& a) { a[a.size() - 1] = Variant(false); };

    VariantArray changing{Variant(true)};
    HandleEvent("OnDefaultChanging", pages, changing);
    EXPECT_FALSE(changing[0].toBool());

    VariantArray accept{Variant(1), Variant(2), Variant(QString("v")), Variant(true)};
    HandleEvent("OnGridEditAccept", grid, accept);
    // The edit-accept procedure receives column, row, text and flag in the event's order.
    EXPECT_EQ(texts(script.calls.last().args), "1,2,v,True");
    EXPECT_FALSE(accept[3].toBool());

    VariantArray move{Variant(3), Variant(4), Variant(true)};
    HandleEvent("OnGridRowMove", grid, move);
    EXPECT_FALSE(move[2].toBool());
}

TEST_F(Relays, FormCloseClearsTheActionOnlyAfterAProcedure)
{
    VariantArray none;
    form.setdbAction("SaveRecord");
    // With no close procedure, no call is made and the action is left as it is.
    HandleEvent("OnDefaultClose", &form, none);
    EXPECT_EQ(form.dbAction(), "SaveRecord");
    EXPECT_TRUE(script.calls.isEmpty());

    form.setDbOnClose("Closing");
    HandleEvent("OnDefaultClose", &form, none);
    ASSERT_EQ(script.calls.size(), 1);
    // With a procedure, it receives the form's action name, and the action is cleared afterwards.
    EXPECT_EQ(texts(script.calls[0].args), "SaveRecord");
    EXPECT_EQ(form.dbAction(), "");
}

TEST_F(Relays, NoNameNoCall)
{
    auto* edit = new TdbEdit(&form);
    VariantArray key{Variant(13), Variant(0)};
    // With no procedure named and an unknown handler, nothing is called and the key stays 13.
    HandleEvent("OnDefaultKeyDown", edit, key);
    HandleEvent("OnNoSuchHandler", edit, key);
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_EQ(key[0].toInt(), 13);
}

// dbIncremSearch names a button. A filter control's event clicks it only when it is an adbSearch
// button, and that click shows up as a call to Searched.
TEST_F(Relays, FilterControlsClickTheirSearchButton)
{
    auto* find = new TdbButton(&form);
    find->setObjectName("btnFind");
    find->setdbActionType(ctl::adbSearch);
    find->setDbOnClick("Searched");
    auto* show = new TdbButton(&form);
    show->setObjectName("btnShow");
    show->setdbActionType(ctl::adbShowForm);
    show->setDbOnClick("Searched");
    auto* edit = new TdbEdit(&form);
    auto* check = new TdbCheckBox(&form);
    auto* grid = new TdbStringGridEx(&form);
    auto* combo = new TdbComboBox(&form);
    const struct Case {
        QObject* sender;
        const char* handler;
        VariantArray event;
        const char* button;
        bool searches;
    } cases[] = {
        {edit, "OnEditChange", {}, "btnFind", true},
        {check, "OnCheckBoxClick", {}, "btnFind", true},
        {grid, "OnStringGridOnClick", {}, "btnFind", true},
        {grid, "OnDefaultKeyUp", {Variant(40), Variant(0)}, "btnFind", true},
        {grid, "OnDefaultKeyUp", {Variant(38), Variant(0)}, "btnFind", true},
        {grid, "OnDefaultKeyUp", {Variant(39), Variant(0)}, "btnFind", false},
        // A button of another action, a missing one, or a plain combo box's
        // close-up: no search.
        {check, "OnCheckBoxClick", {}, "btnShow", false},
        {check, "OnCheckBoxClick", {}, "btnMissing", false},
        {combo, "OnDefaultCloseUp", {}, "btnFind", false},
    };
    for (const Case& c : cases) {
        script.calls.clear();
        c.sender->setProperty("dbIncremSearch", QString(c.button));
        VariantArray event = c.event;
        HandleEvent(c.handler, c.sender, event);
        EXPECT_EQ(script.calls.size(), c.searches ? 1 : 0) << c.handler << " " << c.button;
    }
    // Once the combo box is searchable, its close-up searches too.
    combo->setSearchable(true);
    script.calls.clear();
    VariantArray none;
    HandleEvent("OnDefaultCloseUp", combo, none);
    EXPECT_EQ(script.calls.size(), 1);
}

TEST_F(Relays, ALookSetByTheProcedureBecomesTheEditsDefault)
{
    auto* edit = new TdbEdit(&form);
    edit->setDbOnChange("Changed");
    script.answer = nullptr;
    // This script changes the font colour while the change procedure runs, and the relay keeps
    // that colour as the edit's default.
    struct Paint : ScriptCalls {
        TdbEdit* e;
        Variant callFunction(const QString&, const VariantArray&) override
        {
            e->setFontColor(255);
            return Variant::null();
        }
        Variant callFunction1(const QString& n, VariantArray& a) override { return callFunction(n, a); }
    } paint;
    paint.e = edit;
    setScriptCalls(&paint);
    VariantArray none;
    HandleEvent("OnEditChange", edit, none);
    EXPECT_EQ(edit->dbDefaultFontColor(), 255);
    setScriptCalls(&script);
}

TEST_F(Relays, EditShowsWebLinksOnly)
{
    auto* edit = new TdbEdit(&form);
    VariantArray none;
    for (const auto& [text, link] : {std::pair{"https://example.org", true}, {"http://x", true}, {"HTTP://X", false},
                                     {"file:///etc/passwd", false}}) {
        edit->setText(text);
        HandleEvent("OnEditChange", edit, none);
        EXPECT_EQ(edit->font().underline(), link) << text;
        EXPECT_FALSE(edit->isModified());
    }
}

} // namespace

// From forms.xml to the script: each event a class lists, raised on a loaded
// control, calls the procedure its dbOn attribute names with the control
// first; an event the class does not list calls nothing.
TEST_F(Relays, EveryListedEventCallsTheProcedureItsAttributeNames)
{
    // Events whose attribute is spelled otherwise than the event.
    const QHash<QString, QString> spelled{{"OnDblClick", "DoubleClick"},
                                          {"OnCellDblClick", "CellDoubleClick"},
                                          {"OnHeaderDblClick", "HeaderDoubleClick"},
                                          {"OnDataChange", "Change"}};
    // The procedure's name is P followed by the event name without its "On", or by the spelling
    // given above for the four listed events.
    const auto procedureOf = [&](const QString& event) {
        return QStringLiteral("P") + spelled.value(event, event.mid(2));
    };
    // Every procedure attribute a control may carry, each naming its own procedure.
    QString attrs;
// For each name in KESTRO_DBON_NAMES this appends dbOnN="PN", so every form and element carries
// every procedure attribute.
#define KESTRO_ATTR(N) attrs += QStringLiteral(" dbOn" #N "=\"P" #N "\"");
    KESTRO_DBON_NAMES(KESTRO_ATTR)
#undef KESTRO_ATTR

    const QStringList classes = wiredClasses();
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n<frmMain") + attrs + QStringLiteral(">\n");
    const auto element = [&](int i, const QString& inside) {
        // the grid's element keeps the name the builder writes
        const QString tag = classes[i] == u"TdbStringGridEx" ? QStringLiteral("TdbStringGrid") : classes[i];
        // Each element is named c<i>, carries all attributes, and may wrap another element.
        return QStringLiteral("<%1 Name=\"c%2\"%3>%4</%1>\n").arg(tag).arg(i).arg(attrs, inside);
    };
    // a tab sheet lives in a page control
    const int sheet = classes.indexOf(QStringLiteral("TdbTabSheet"));
    for (int i = 0; i < classes.size(); ++i)
        if (i != sheet)
            xml += element(i, classes[i] == u"TdbPageControl" && sheet >= 0 ? element(sheet, {}) : QString());
    // frmOther is a second, non-main form, which is checked against formWiring(false).
    xml += QStringLiteral("</frmMain>\n<frmOther") + attrs + QStringLiteral("/>\n</main>\n");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("forms.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();

    // The loader wires events through the sink, so the sink must be set before loading.
    setEventSink(&actionSink());
    TAForm mainForm;
    const loader::LoadResult loaded = loader::loadFormsXml(&mainForm, file.fileName());
    ASSERT_TRUE(loaded.ok) << qPrintable(loaded.error.text());
    QWidget* other = loaded.forms.value(1);
    ASSERT_TRUE(other);

    // These events are added so that each target is also fired with events it does not list, and
    // those must call nothing.
    QSet<QString> allEvents{QStringLiteral("OnShow"), QStringLiteral("OnClose"), QStringLiteral("OnMarkerZoomIn"),
                            QStringLiteral("OnAfterAddMarker"), QStringLiteral("OnDropFiles"),
                            QStringLiteral("OnAfterClick")};
    struct Target {
        QString name;
        QObject* sender;
        QVector<WiredEvent> listed;
    };
    QList<Target> targets{{QStringLiteral("main form"), &mainForm, formWiring(true)},
                          {QStringLiteral("form"), other, formWiring(false)}};
    for (int i = 0; i < classes.size(); ++i) {
        QWidget* control = mainForm.findChild<QWidget*>(QStringLiteral("c%1").arg(i));
        ASSERT_TRUE(control) << qPrintable(classes[i]);
        ASSERT_EQ(QString::fromLatin1(control->metaObject()->className()), classes[i]);
        // the rich edit's events come from the editor inside it
        QObject* inner = control->findChild<QObject*>(QStringLiteral("RichViewEdit"), Qt::FindDirectChildrenOnly);
        targets.append({classes[i], inner ? inner : control, wiringOf(classes[i])});
    }
    for (const Target& t : std::as_const(targets))
        for (const WiredEvent& w : t.listed)
            allEvents.insert(w.event);

    for (const Target& t : std::as_const(targets)) {
        SCOPED_TRACE(qPrintable(t.name));
        QSet<QString> listed;
        for (const WiredEvent& w : t.listed)
            listed.insert(w.event);
        for (const QString& event : std::as_const(allEvents)) {
            script.calls.clear();
            // Six zero arguments are enough for any event's argument list.
            VariantArray args(6, Variant(0));
            eventSource(t.sender)->fire(event, args);
            if (listed.contains(event)) {
                EXPECT_FALSE(script.calls.isEmpty()) << qPrintable(event);
                if (script.calls.isEmpty())
                    continue;
                EXPECT_EQ(script.calls[0].name, procedureOf(event)) << qPrintable(event);
                // The first argument must be the handle of the object that raised the event.
                EXPECT_EQ(script.calls[0].args.value(0).toInt(), handleOf(t.sender)) << qPrintable(event);
            } else {
                EXPECT_TRUE(script.calls.isEmpty())
                    << qPrintable(event) << " called " << qPrintable(script.calls.value(0).name);
            }
        }
    }
    // The sink is cleared and frmOther deleted before mainForm goes out of scope.
    setEventSink(nullptr);
    delete other;
}

// The rich edit's events come from the editor inside it.
TEST_F(Relays, RichEditEditorEventsReachTheRichEditsProcedureAndShortcuts)
{
    auto* rich = new TdbRichEdit(&form);
    auto* other = new TdbEdit(&form);
    other->move(0, 300);
    QAction* bold = rich->findChild<QAction*>(QStringLiteral("rvActionFontBold1"));
    ASSERT_TRUE(bold);
    rich->setDbOnEnter(QStringLiteral("RichEnter"));
    // Assigning through the action sink wires the editor inside the rich edit.
    ASSERT_TRUE(AssignEvents(rich, &actionSink()));
    form.show();
    QApplication::setActiveWindow(&form);
    rich->RichViewEdit()->setFocus();
    QApplication::processEvents();
    // Focusing the editor sets Ctrl+B on the bold action and calls the enter procedure once, with
    // the editor as sender. Moving the focus away removes the shortcut.
    EXPECT_EQ(bold->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    // the procedure is the frame's, the sender its editor
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls[0].name, QStringLiteral("RichEnter"));
    EXPECT_EQ(script.calls[0].args.value(0).toInt(), handleOf(rich->RichViewEdit()));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(bold->shortcut().isEmpty());
}

// Typed into a real edit: a web address shows as a link, and any other text brings back
// exactly the edit's own default colour, cursor and style, its background untouched.
TEST_F(Relays, AnEditLeavingALinkTakesBackExactlyItsDefaultLook)
{
    setEventSink(&actionSink());
    auto* edit = new TdbEdit(&form);
    ASSERT_TRUE(AssignEvents(edit));
    edit->setColor(0x00FFFF); // yellow background, 0x00BBGGRR
    edit->setdbDefaultFontColor(0x0000FF); // red
    edit->setdbDefaultCursor(-3); // cross
    edit->setdbDefaultFontStyle(ctl::TFontStyles(ctl::fsBold));
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();

    // Typing a web address switches to a pointing-hand cursor, an underline and the palette's link
    // colour.
    QTest::keyClicks(edit, QStringLiteral("http://x"));
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Link));

    // Ctrl+A selects all, so the next typing replaces the address.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("plain"));
    EXPECT_EQ(edit->text(), QStringLiteral("plain"));
    // After plain text, the text colour is the red default again and the background stays yellow.
    // The cursor is the cross (-3), the bold style is kept, and the underline is gone.
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(edit->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(edit->Cursor(), -3);
    EXPECT_EQ(edit->FontColor(), 0x0000FF);
    EXPECT_FALSE(edit->font().underline());
    EXPECT_TRUE(edit->font().bold());
    setEventSink(nullptr);
}

// The pictures' and the file control's own work follows the procedure, and
// runs as well when no procedure is named.
TEST_F(Relays, PictureAndFileControlsDoTheirOwnWorkWithAndWithoutAProcedure)
{
    form.resize(300, 300);
    auto* image = new TdbImageDataBase(&form);
    image->setGeometry(50, 50, 120, 100);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    // The picture must hold an image before its toolbar can be checked.
    ASSERT_TRUE(image->LoadPictureFromStream(&png, QString()));
    auto* file = new TdbFileToDatabase(&form);
    file->setdbType(ctl::tflLinkFolder);
    form.show();
    QTemporaryDir folder;
    // One pass runs with no procedure named and one with Proc on all four properties. The
    // controls' own work must be the same in both.
    for (const QString procedure : {QString(), QStringLiteral("Proc")}) {
        script.calls.clear();
        for (const char* p : {"dbOnMouseEnter", "dbOnMouseLeave"})
            image->setProperty(p, procedure);
        for (const char* p : {"dbOnLeftButtonClick", "dbOnRightButtonClick"})
            file->setProperty(p, procedure);
        VariantArray none;
        HandleEvent("OnDefaultMouseEnter", image, none);
        EXPECT_TRUE(image->toolBar()->isVisible()) << procedure.toStdString();
        // The pointer is put 10 pixels below the picture before the leave event is raised.
        QCursor::setPos(image->mapToGlobal(QPoint(image->width() / 2, image->height() + 10)));
        HandleEvent("OnDefaultMouseLeave", image, none);
        EXPECT_FALSE(image->toolBar()->isVisible()) << procedure.toStdString();

        // The box log answers the folder prompt with the temporary folder, which the left click
        // then stores as a linked folder.
        kestro::test::BoxLog log({folder.path()});
        HandleEvent("OnDefaultLeftButtonClick", file, none);
        EXPECT_EQ(file->dbFileName(), folder.path()) << procedure.toStdString();
        file->setdbFileName(QString());
        HandleEvent("OnDefaultRightButtonClick", file, none);
        EXPECT_TRUE(file->PopupMenu()->isVisible()) << procedure.toStdString();
        file->PopupMenu()->hide();
        // With Proc, each of the four events calls it once; with no name, none does.
        EXPECT_EQ(script.calls.size(), procedure.isEmpty() ? 0 : 4);
    }
}
