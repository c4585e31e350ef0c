/*
 * Checks the Ui dialog functions in two modes. In logged mode, set by setLogForTests or by the
 * variables KESTRO_UI_LOG and KESTRO_UI_ANSWERS, each box writes one JSON line to a file and takes
 * the next answer from a list. A missing or unknown answer falls back to a default. UiLogTest owns
 * the temporary log, reads it back and returns to the unlogged mode after each test. The filter
 * and text helpers are tested directly. UiShownTest drives the real Qt dialogs through whenShown,
 * which acts on the modal widget once it is up.
 */
#include "platform/ui/Ui.h"
#include "platform/ui/Printing.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/UiScreen.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>

using namespace kestro;

namespace {

class UiLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised after dir, which is declared first, so the log path lies inside the temporary
    // folder.
    QString log = dir.filePath(QStringLiteral("ui.jsonl"));

    // Even an empty list turns logging on (isLogged is true right after answers({})); the boxes
    // then take defaults.
    void answers(const QStringList& list) { Ui::setLogForTests(log, list); }
    // The variables are cleared before the reset, because resetting with an empty path goes back
    // to whatever the environment says.
    void TearDown() override
    {
        qunsetenv("KESTRO_UI_LOG");
        qunsetenv("KESTRO_UI_ANSWERS");
        Ui::setLogForTests(QString(), {});
    }

    // Splitting text that ends in a newline leaves an empty last element, which is dropped; a log
    // that was never written gives an empty list.
    QByteArrayList rawLines() const
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QList<QJsonObject> lines() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& l : rawLines())
            out << QJsonDocument::fromJson(l).object();
        return out;
    }
};

// Turns a JSON array of strings into a QStringList; any other value gives an empty list.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

} // namespace

TEST_F(UiLogTest, EachBoxIsOneJsonLineWithCaptionTextIconButtons)
{
    answers({});
    EXPECT_TRUE(Ui::isLogged());
    // The CR inside the text is logged as the JSON escape \r, as the exact bytes checked below
    // show, and is not turned into a newline.
    Ui::message(QStringLiteral("Error"), QStringLiteral("Line one\rLine \"two\""), MsgIcon::Error);
    Ui::message(QStringLiteral("Q"), QStringLiteral("Sure?"), MsgIcon::Question, MsgYes | MsgNo | MsgCancel);
    const QByteArrayList raw = rawLines();
    ASSERT_EQ(raw.size(), 2);
    // The fields come in this order, and the CR stays a CR in the log.
    EXPECT_EQ(raw[0], QByteArray(R"({"caption":"Error","text":"Line one\rLine \"two\"","icon":"error","buttons":["ok"]})"));
    const QJsonObject second = lines()[1];
    EXPECT_EQ(second.value(QStringLiteral("icon")).toString(), QStringLiteral("question"));
    EXPECT_EQ(strings(second.value(QStringLiteral("buttons"))),
              (QStringList{QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("cancel")}));
}

TEST_F(UiLogTest, IconAndButtonNames)
{
    answers({});
    const struct { MsgIcon icon; const char* name; } icons[] = {
        {MsgIcon::None, "none"}, {MsgIcon::Information, "information"}, {MsgIcon::Warning, "warning"},
        {MsgIcon::Error, "error"}, {MsgIcon::Question, "question"},
    };
    for (const auto& i : icons)
        Ui::message(QString(), QString(), i.icon);
    // 2047 has its eleven lowest bits set; the log lists every button name in one fixed order.
    Ui::message(QString(), QString(), MsgIcon::None, 2047);
    const QList<QJsonObject> l = lines();
    ASSERT_EQ(l.size(), 6);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(l[k].value(QStringLiteral("icon")).toString(), QLatin1String(icons[k].name));
    EXPECT_EQ(strings(l[5].value(QStringLiteral("buttons"))).join(u','),
              QStringLiteral("yes,no,ok,cancel,abort,retry,ignore,all,notoall,yestoall,help"));
}

TEST_F(UiLogTest, AnswersAreTakenOnePerBoxInOrder)
{
    // Answers are matched without regard to case ("YES" gives MsgYes). "retry" names no button of
    // a Yes/No box, so the box's default is taken. "maybe" falls back to the MsgNo passed as the
    // sixth argument.
    answers({QStringLiteral("no"), QStringLiteral("YES"), QStringLiteral("retry"), QStringLiteral("maybe")});
    const MsgButtons yesNo = MsgYes | MsgNo;
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::Question, yesNo), MsgNo);
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::Question, yesNo), MsgYes);
    // An answer that names no button of the box gives the default button.
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::Question, yesNo), MsgYes);
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::Question, yesNo, nullptr, MsgNo), MsgNo);
    // The list is used up: default buttons.
    const struct { MsgButtons buttons; MsgButton wanted; MsgButton result; } cases[] = {
        {MsgOk, MsgNone, MsgOk}, {MsgOk | MsgCancel, MsgNone, MsgOk}, {MsgYes | MsgNo | MsgCancel, MsgNone, MsgYes},
        {MsgAbort | MsgRetry | MsgIgnore, MsgNone, MsgRetry}, {MsgNo | MsgCancel, MsgNone, MsgNo},
        {MsgYes | MsgNo, MsgNo, MsgNo}, {MsgYes | MsgNo, MsgCancel, MsgYes}, {MsgNone, MsgNone, MsgOk},
    };
    // Defaults once the answers are used up: Ok when there is one, else Yes, else Retry, else No.
    // A wanted button is taken only if the box has it (Cancel on a Yes/No box gives Yes), and a
    // box with no buttons gives Ok.
    for (const auto& c : cases)
        EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, c.buttons, nullptr, c.wanted), c.result)
            << c.buttons;
    // Every box writes a line, whether or not an answer was left for it: 4 answered plus 8
    // defaulted.
    EXPECT_EQ(lines().size(), 4 + 8);
}

TEST_F(UiLogTest, TryAgainContinueAndTimedBoxes)
{
    answers({QStringLiteral("tryagain"), QStringLiteral("continue"), QStringLiteral("timeout"),
             QStringLiteral("timeout")});
    const MsgButtons cancelTryContinue = MsgCancel | MsgTryAgain | MsgContinue;
    // Answered "tryagain", but the log at index 0 still records "cancel" as the default, so the
    // default is logged apart from the answer.
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, cancelTryContinue), MsgTryAgain);
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, cancelTryContinue, nullptr, MsgContinue), MsgContinue);
    // "timeout" closes only a box that has a time-out; another box takes its default
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, MsgOk, nullptr, MsgNone, 200, true), MsgTimedOut);
    // The second "timeout" is given to a box without a time-out, so it counts as an unknown answer
    // and the wanted MsgNo is returned.
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, MsgYes | MsgNo, nullptr, MsgNo), MsgNo);

    const QList<QJsonObject> l = lines();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(strings(l[0].value(QStringLiteral("buttons"))).join(u','), QStringLiteral("cancel,tryagain,continue"));
    EXPECT_EQ(l[0].value(QStringLiteral("default")).toString(), QStringLiteral("cancel"));
    EXPECT_EQ(l[1].value(QStringLiteral("default")).toString(), QStringLiteral("continue"));
    // The time-out and the foreground flag are logged as strings; the timed box logs no "default"
    // key, and the untimed one no "timeout" key.
    EXPECT_EQ(l[2].value(QStringLiteral("timeout")).toString(), QStringLiteral("200"));
    EXPECT_EQ(l[2].value(QStringLiteral("foreground")).toString(), QStringLiteral("true"));
    EXPECT_FALSE(l[2].contains(QStringLiteral("default")));
    EXPECT_FALSE(l[3].contains(QStringLiteral("timeout")));
}

TEST_F(UiLogTest, InputBoxesTakeTheTextAndNeverLogTheValue)
{
    answers({QStringLiteral("Smith"), QStringLiteral("cancel"), QStringLiteral("ok"), QStringLiteral("s3cret")});
    QString v = QStringLiteral("old");
    // "Smith" is taken as the new value; "cancel" returns false; "ok" accepts while keeping the
    // current value.
    EXPECT_TRUE(Ui::inputQuery(QStringLiteral("Find"), QStringLiteral("Name:"), v));
    EXPECT_EQ(v, QStringLiteral("Smith"));
    EXPECT_FALSE(Ui::inputQuery(QStringLiteral("Find"), QStringLiteral("Name:"), v));
    EXPECT_EQ(v, QStringLiteral("Smith"));
    EXPECT_TRUE(Ui::inputQuery(QStringLiteral("Find"), QStringLiteral("Name:"), v));
    EXPECT_EQ(v, QStringLiteral("Smith"));
    QString pw;
    // The last argument asks for hidden input: the line is logged with kind "password", and the
    // loop below checks that no answer's text is ever written.
    EXPECT_TRUE(Ui::inputQuery(QStringLiteral("Login"), QStringLiteral("Password:"), pw, nullptr, true));
    EXPECT_EQ(pw, QStringLiteral("s3cret"));
    // No answer left: accepted unchanged.
    EXPECT_TRUE(Ui::inputQuery(QStringLiteral("Find"), QStringLiteral("Name:"), v));
    // With no answers left, an input box counts as accepted and keeps the value, unlike the file
    // dialogs below.
    EXPECT_EQ(v, QStringLiteral("Smith"));

    const QList<QJsonObject> l = lines();
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[0].value(QStringLiteral("kind")).toString(), QStringLiteral("input"));
    EXPECT_EQ(l[0].value(QStringLiteral("text")).toString(), QStringLiteral("Name:"));
    EXPECT_EQ(l[0].value(QStringLiteral("caption")).toString(), QStringLiteral("Find"));
    EXPECT_EQ(l[3].value(QStringLiteral("kind")).toString(), QStringLiteral("password"));
    for (const QByteArray& raw : rawLines()) {
        EXPECT_FALSE(raw.contains("s3cret"));
        EXPECT_FALSE(raw.contains("Smith"));
    }
}

TEST_F(UiLogTest, FileDialogsTakeAPathOrCancel)
{
    // One answer holds several paths separated by ";" for openFileNames; "cancel" gives an empty
    // result.
    answers({QStringLiteral("/tmp/a.csv"), QStringLiteral("cancel"), QStringLiteral("/tmp/x.png;/tmp/y.png"),
             QStringLiteral("/tmp/out.pdf"), QStringLiteral("/tmp")});
    EXPECT_EQ(Ui::openFileName(QStringLiteral("Import"), QStringLiteral("/home"), QStringLiteral("CSV|*.csv")),
              QStringLiteral("/tmp/a.csv"));
    EXPECT_EQ(Ui::openFileName(QStringLiteral("Import")), QString());
    EXPECT_EQ(Ui::openFileNames(QStringLiteral("Pictures")),
              (QStringList{QStringLiteral("/tmp/x.png"), QStringLiteral("/tmp/y.png")}));
    EXPECT_EQ(Ui::saveFileName(QStringLiteral("Export")), QStringLiteral("/tmp/out.pdf"));
    EXPECT_EQ(Ui::directory(QStringLiteral("Folder")), QStringLiteral("/tmp"));
    // With no answers left, a file dialog counts as cancelled, unlike a message box or an input
    // box.
    EXPECT_EQ(Ui::saveFileName(QStringLiteral("Export")), QString()); // none left: cancelled
    EXPECT_TRUE(Ui::openFileNames(QStringLiteral("Pictures")).isEmpty());

    const QList<QJsonObject> l = lines();
    ASSERT_EQ(l.size(), 7);
    const char* kinds[] = {"open", "open", "openmany", "save", "directory", "save", "openmany"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(l[i].value(QStringLiteral("kind")).toString(), QLatin1String(kinds[i]));
    EXPECT_EQ(l[0].value(QStringLiteral("dir")).toString(), QStringLiteral("/home"));
    EXPECT_EQ(l[0].value(QStringLiteral("filter")).toString(), QStringLiteral("CSV|*.csv"));
}

TEST_F(UiLogTest, PrintDialogTakesPrinterCopiesAndPages)
{
    // From the fields checked below: printer, copies, then first and last page, where 0 and 0 mean
    // all pages (logged as "all").
    const PrintSetup proposed{QStringLiteral("Office"), 2, 0, 0};
    const struct Case {
        const char* answer; // null: none left
        bool accepted;
        const char* printer;
        int copies, from, to;
    } cases[] = {
        {"ok", true, "Office", 2, 0, 0},
        {"cancel", false, "Office", 2, 0, 0},
        {"printer=Label printer;copies=3;pages=2-4", true, "Label printer", 3, 2, 4},
        {"pages=5", true, "Office", 2, 5, 5},
        {"pages=all;copies=1", true, "Office", 1, 0, 0},
        // what cannot be read is left as proposed
        {"copies=0;pages=4-2;colour=red;printer=Lab", true, "Lab", 2, 0, 0},
        // printing to a file names no printer
        {"file=/tmp/out.pdf", true, "", 2, 0, 0},
        {nullptr, true, "Office", 2, 0, 0},
    };
    QStringList list;
    for (const Case& c : cases)
        if (c.answer) list << QString::fromLatin1(c.answer);
    answers(list);
    for (const Case& c : cases) {
        PrintSetup s = proposed;
        // An answer is a ";" list of key=value pairs. "pages=5" sets both ends to 5. A zero copy
        // count, a reversed range or an unknown key is ignored while the rest is still applied,
        // and "file=" sets outputFile and clears the printer.
        EXPECT_EQ(Ui::printDialog(QStringLiteral("Print"), s, 6), c.accepted) << c.answer;
        EXPECT_EQ(s.printer, QString::fromLatin1(c.printer)) << c.answer;
        EXPECT_EQ(s.copies, c.copies) << c.answer;
        EXPECT_EQ(s.fromPage, c.from) << c.answer;
        EXPECT_EQ(s.toPage, c.to) << c.answer;
        EXPECT_EQ(s.outputFile, c.answer && QByteArray(c.answer).startsWith("file=") ? QStringLiteral("/tmp/out.pdf") : QString())
            << c.answer;
    }
    const QList<QJsonObject> l = lines();
    // One line per call, including the last call, which had no answer left.
    ASSERT_EQ(l.size(), int(std::size(cases)));
    EXPECT_EQ(l[0].value(QStringLiteral("kind")).toString(), QStringLiteral("print"));
    EXPECT_EQ(l[0].value(QStringLiteral("printer")).toString(), QStringLiteral("Office"));
    EXPECT_EQ(l[0].value(QStringLiteral("copies")).toString(), QStringLiteral("2"));
    EXPECT_EQ(l[0].value(QStringLiteral("pages")).toString(), QStringLiteral("all"));
}

TEST_F(UiLogTest, EnvironmentSwitchesTheLoggedMode)
{
    // The answer list from the environment is split at commas with spaces trimmed: "cancel, no"
    // gives Cancel, then No.
    qputenv("KESTRO_UI_LOG", QFile::encodeName(log));
    qputenv("KESTRO_UI_ANSWERS", "cancel, no");
    // An empty path sends Ui back to reading the environment.
    Ui::setLogForTests(QString(), {}); // back to the environment
    EXPECT_TRUE(Ui::isLogged());
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, MsgOk | MsgCancel), MsgCancel);
    EXPECT_EQ(Ui::message(QString(), QString(), MsgIcon::None, MsgYes | MsgNo), MsgNo);
    EXPECT_EQ(lines().size(), 2);
    qunsetenv("KESTRO_UI_LOG");
    Ui::setLogForTests(QString(), {});
    // KESTRO_UI_ANSWERS is still set here, so the log path alone decides whether Ui logs.
    EXPECT_FALSE(Ui::isLogged());
}

TEST(Ui, DisplayTextAndFilters)
{
    // Both lone CR and CRLF become LF.
    EXPECT_EQ(Ui::displayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
    // Pairs of label and patterns separated by "|" become Qt's "label (patterns);;…" form, with
    // ";" between patterns turned into spaces. A filter already in Qt form passes through
    // unchanged.
    EXPECT_EQ(Ui::dialogFilter(QStringLiteral("Pictures|*.jpg;*.png|All files|*.*")),
              QStringLiteral("Pictures (*.jpg *.png);;All files (*.*)"));
    EXPECT_EQ(Ui::dialogFilter(QStringLiteral("Text (*.txt)")), QStringLiteral("Text (*.txt)"));
    // A label that shows its patterns lists them once, and the ones really used.
    EXPECT_EQ(Ui::dialogFilter(QStringLiteral("PDF files (*.pdf)|*.pdf")), QStringLiteral("PDF files (*.pdf)"));
    // A label that already shows patterns in parentheses gets them replaced by the patterns
    // actually listed: "All (*.gif;*.png)" over *.gif;*.png;*.tif becomes "All (*.gif *.png
    // *.tif)".
    EXPECT_EQ(Ui::dialogFilter(QStringLiteral("All (*.gif;*.png)|*.gif;*.png;*.tif|TIFF (*.tif; *.tiff)|*.tif;*.tiff")),
              QStringLiteral("All (*.gif *.png *.tif);;TIFF (*.tif *.tiff)"));
}

TEST(Ui, FilterExtensionIsAddedOnlyWhereTheNameHasNone)
{
    struct Case { const char* name; const char* filter; const char* expected; };
    // The first pattern's extension is added unless the name already ends in one of the filter's
    // extensions, compared without case. A dot in the folder name does not count, and ".v2" is not
    // a filter extension, so ".pdf" is added. "*", an empty filter or an empty name leave the name
    // unchanged.
    const Case cases[] = {
        {"/tmp/report", "PDF file (*.pdf)", "/tmp/report.pdf"},
        {"/tmp/report.pdf", "PDF file (*.pdf)", "/tmp/report.pdf"},
        {"/tmp/REPORT.PDF", "PDF file (*.pdf)", "/tmp/REPORT.PDF"},
        {"/tmp/a.b/report", "JPEG image|*.jpg;*.jpeg", "/tmp/a.b/report.jpg"},
        {"/tmp/photo.jpeg", "JPEG image|*.jpg;*.jpeg", "/tmp/photo.jpeg"},
        {"/tmp/report.v2", "PDF files|*.pdf", "/tmp/report.v2.pdf"},
        {"/tmp/notes", "All files (*)", "/tmp/notes"},
        {"/tmp/notes", "", "/tmp/notes"},
        {"", "PDF file (*.pdf)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestro::withFilterExtension(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.expected)) << c.name << " " << c.filter;
}

// The shown boxes, driven by a timer that presses a button once the box is up.
class UiShownTest : public ::testing::Test {
protected:
    // Turns logging off so each test below shows the real dialogs; the ASSERT stops the test if
    // logging is still on.
    void SetUp() override
    {
        qunsetenv("KESTRO_UI_LOG");
        Ui::setLogForTests(QString(), {});
        ASSERT_FALSE(Ui::isLogged());
    }

    // Must be called before the blocking Ui call: the timer fires inside that call's modal loop.
    // The poll checks every 10 ms for an active modal widget and calls act once. It holds itself
    // only weakly, and only the pending timer holds it strongly, so it is freed after acting and
    // sets no more timers.
    template <typename F>
    void whenShown(F act)
    {
        // only the waiting timer holds the poll, so it goes once it acted
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, self = std::weak_ptr<std::function<void()>>(poll)] {
            if (QWidget* w = QApplication::activeModalWidget())
                act(w);
            else if (auto again = self.lock())
                QTimer::singleShot(10, [again] { (*again)(); });
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
    }
};

TEST_F(UiShownTest, MessageBoxShowsLineBreaksAndReturnsThePressedButton)
{
    QString shownText, shownTitle;
    whenShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        // The CR in the message is shown as a line break, as the check after the call confirms.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(Ui::message(QStringLiteral("Delete"), QStringLiteral("Delete the record?\rIt cannot be undone."),
                          MsgIcon::Question, MsgYes | MsgNo),
              MsgNo);
    EXPECT_EQ(shownText, QStringLiteral("Delete the record?\nIt cannot be undone."));
    EXPECT_EQ(shownTitle, QStringLiteral("Delete"));

    whenShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shownTitle = box->windowTitle();
        // The button is picked by its shown text.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("All"))
                b->click();
    });
    EXPECT_EQ(Ui::message(QString(), QStringLiteral("x"), MsgIcon::None, MsgAll | MsgCancel), MsgAll);
    // a box given no caption carries the program's name, not its file's
    EXPECT_EQ(shownTitle, QStringLiteral("Kestro"));
}

TEST_F(UiShownTest, InputBoxReturnsTheTypedText)
{
    whenShown([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The input box opens with the current value and hides what is typed, because the last
        // argument of inputQuery below is true.
        EXPECT_EQ(dialog->textValue(), QStringLiteral("old"));
        EXPECT_EQ(dialog->textEchoMode(), QLineEdit::Password);
        dialog->setTextValue(QStringLiteral("new"));
        dialog->accept();
    });
    QString v = QStringLiteral("old");
    EXPECT_TRUE(Ui::inputQuery(QStringLiteral("Login"), QStringLiteral("Password:"), v, nullptr, true));
    EXPECT_EQ(v, QStringLiteral("new"));

    // Rejecting returns false and leaves v as it was.
    whenShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(Ui::inputQuery(QStringLiteral("Find"), QStringLiteral("Name:"), v));
    EXPECT_EQ(v, QStringLiteral("new"));
}

// The folder dialog as a person meets it: where it starts, whether it lists
// files and offers a new folder, and that a folder typed outside its root
// is not taken.
TEST_F(UiShownTest, FolderDialogKeepsToItsRootAndShowsWhatItIsAskedFor)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("root/a")));
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    QFile(dir.filePath(QStringLiteral("root/file.txt"))).open(QIODevice::WriteOnly);
    // Canonical paths, so the comparison with the path the dialog shows holds even when the
    // temporary folder lies behind a symbolic link.
    const QString root = QDir(dir.filePath(QStringLiteral("root"))).canonicalPath();
    const QString outside = QDir(dir.filePath(QStringLiteral("outside"))).canonicalPath();

    // First row: files shown, no new-folder button, and a folder outside the root is typed, so the
    // result is empty. Second row: a new-folder button, only folders listed, and a folder inside
    // the root is accepted.
    struct Case {
        bool newFolder, showFiles;
        QString typed, result;
        QStringList listed;
    } cases[] = {
        {false, true, outside, QString(), {"a", "file.txt"}},
        {true, false, root + "/a", root + "/a", {"a"}},
    };
    for (const Case& c : cases) {
        QString shownDir;
        bool newFolderShown = false;
        QStringList listed;
        whenShown([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            shownDir = dialog->directory().absolutePath();
            if (auto* button = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton")))
                newFolderShown = button->isVisible();
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            ASSERT_NE(list, nullptr);
            QElapsedTimer wait;
            wait.start();
            // The dialog's list fills in over time, so this waits up to 5 seconds for the expected
            // rows, then handles events for 100 ms more so any extra row shows up before the list
            // is read.
            while (list->model()->rowCount(list->rootIndex()) < c.listed.size() && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
            listed.sort();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->clear();
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        DirectoryOptions options;
        options.root = root;
        options.newFolder = c.newFolder;
        options.showFiles = c.showFiles;
        // a start outside the root begins at the root
        EXPECT_EQ(Ui::directory(QStringLiteral("Folder"), outside, nullptr, options), c.result) << c.typed.toStdString();
        // The dialog was given outside as its starting folder but opens at the root.
        EXPECT_EQ(shownDir, root);
        EXPECT_EQ(newFolderShown, c.newFolder);
        EXPECT_EQ(listed, c.listed);
    }
}

// The user types a bare name in a save dialog that adds its filter's extension.
TEST_F(UiShownTest, SaveDialogAddsTheChosenFiltersExtension)
{
    QTemporaryDir dir;
    QStringList filters;
    whenShown([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("invoice"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Only the bare name "invoice" is typed, and the ".pdf" of the only filter is added to it; the
    // filter is shown once in Qt form.
    const QString chosen = kestro::saveFileNameWithExtension(QStringLiteral("Export"), dir.path(),
                                                             QStringLiteral("PDF files (*.pdf)|*.pdf"));
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("invoice.pdf"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("PDF files (*.pdf)")});
}

TEST_F(UiShownTest, TimedBoxClosesItselfAndStaysOnTop)
{
    Qt::WindowFlags flags;
    // This action only records the window flags and presses nothing, so the box must close on its
    // own after 200 ms.
    whenShown([&](QWidget* w) { flags = w->windowFlags(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Ui::message(QStringLiteral("Note"), QStringLiteral("Closing soon"), MsgIcon::Information,
                          MsgOk | MsgCancel, nullptr, MsgNone, 200, true),
              MsgTimedOut);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));

    // pressed before its time is up: the button
    whenShown([](QWidget* w) {
        for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
            if (b->text() == QStringLiteral("Try Again"))
                b->click();
    });
    // The time-out is long, so only the click can end the call, and the clicked button is what is
    // returned.
    EXPECT_EQ(Ui::message(QString(), QStringLiteral("x"), MsgIcon::None, MsgCancel | MsgTryAgain | MsgContinue,
                          nullptr, MsgNone, 60000),
              MsgTryAgain);
}

// A program that installs no screen (a console tool) shows nothing: each
// box answers as if closed at once, and nothing waits for a person.
TEST_F(UiShownTest, WithoutTheScreenBoxesAnswerAsClosed)
{
    // With no screen, each call returns at once: the message box gives its wanted button, the
    // input box false with the value unchanged, the file dialog an empty name and the print dialog
    // false.
    setUiScreen(nullptr);
    QString value = QStringLiteral("kept");
    PrintSetup setup;
    const MsgButton closed = Ui::message(QString(), QStringLiteral("x"), MsgIcon::None, MsgYes | MsgNo | MsgCancel, nullptr, MsgNo);
    const bool input = Ui::inputQuery(QString(), QStringLiteral("Name"), value);
    const QString file = Ui::openFileName(QStringLiteral("Open"), QDir::tempPath());
    const bool print = Ui::printDialog(QStringLiteral("Print"), setup);
    // The screen is installed again before the checks, so the tests that follow have it back.
    installUiScreen();
    EXPECT_EQ(closed, MsgNo) << "its default button";
    EXPECT_FALSE(input);
    EXPECT_EQ(value, QStringLiteral("kept"));
    EXPECT_EQ(file, QString());
    EXPECT_FALSE(print);
}
