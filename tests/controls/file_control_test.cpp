// The file control as a user meets it: the menu per kind, choosing a file
// or a folder (the folder remembered across controls), opening and saving
// a stored file through the desktop (a stub opener on PATH), the refusal of
// programs, and linked paths with and without a storage folder.

#include "Fixtures.h"

#include "controls/TdbFileToDatabase.h"
#include "database/Globals.h"
#include "platform/sql/Params.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Drives a single file control on a form through its user-facing actions, once per database kind.
// The fixture creates a docs table with a blob column and a file-name column, then builds the
// control bound to that table. It puts a stub opener first on PATH that appends each argument it
// gets to a log. It also points TMPDIR into a temporary folder, so every file the control writes
// or hands to the desktop can be read back. Dialogs come from a queue of answers, and message
// boxes go through BoxLog. TearDown restores the environment and the global database path.
const char* tablesIni = "[docs]\n_doc=FILE\n";

// Dialogs answered from a list, as the main window's would be.
struct DialogShell : kestro::ShellServices {
    // Answers are consumed front first, one per dialog; once the list is empty, every later dialog
    // counts as cancelled.
    QStringList answers;
    // Each dialog call records "FileName|InitialDir", the name and folder the control proposed, so
    // tests can check what it offered.
    QStringList asked;
    // An empty answer also returns false, so a test can cancel with "" without first emptying the
    // list.
    bool runFileDialog(kestro::FileDialogKind, QString& FileName, const QString& InitialDir, const QString&) override
    {
        // The entry is recorded before FileName is overwritten, so it keeps the name the control
        // passed in.
        asked << FileName + u'|' + InitialDir;
        if (answers.isEmpty())
            return false;
        FileName = answers.takeFirst();
        return !FileName.isEmpty();
    }
};

class FileControl : public FormOnDatabase<DialogShell, ::testing::TestWithParam<TestProject::Db>> {
protected:
    void SetUp() override
    {
        openProject(GetParam(), tablesIni, "frmDoc");
        // The column type is chosen per engine because a plain MySQL BLOB holds far less than
        // MEDIUMBLOB.
        const QString blob = project->isMySQL() ? QStringLiteral("MEDIUMBLOB") : QStringLiteral("BLOB");
        project->exec(QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, doc %1, doc_filename TEXT)").arg(blob));
        file = new TdbFileToDatabase(form.get());
        file->setObjectName(QStringLiteral("fileDoc"));
        file->setdbTable(QStringLiteral("docs"));
        file->setdbField(QStringLiteral("doc"));
        // PATH and TMPDIR are changed for the whole process, so their old values are kept here for
        // TearDown to restore.
        savedPath = qgetenv("PATH");
        savedTmp = qgetenv("TMPDIR");
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        opened = dir.filePath(QStringLiteral("opened.log"));
        // The stub writes each argument on its own line, so a path containing spaces stays one
        // entry in the log.
        writeFile(dir.filePath(QStringLiteral("bin/xdg-open")),
                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n").arg(opened).toUtf8());
        // The owner execute bit is enough for the test process to run the script.
        QFile::setPermissions(dir.filePath(QStringLiteral("bin/xdg-open")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepending the stub's folder means it is found before any real opener of the same name.
        qputenv("PATH", (dir.filePath(QStringLiteral("bin")) + u':').toUtf8() + savedPath);
        // Private copies of stored files land under the temporary folder, where tests can inspect
        // them and where they are removed with it.
        qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qputenv("TMPDIR", savedTmp);
        // SQLiteDatabaseFile is a global set by one test; clearing it keeps later tests from
        // resolving paths against that folder.
        kestro::SQLiteDatabaseFile.clear();
        FormOnDatabase::TearDown();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // The parent folders are created first, so nested paths such as data/run.sh can be written
        // in one call.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void insert(int id, const kestro::Variant& blob, const QString& name)
    {
        kestro::sql::Params p;
        p.add(kestro::Variant(id)).add(blob).add(kestro::Variant(name));
        project->connection().execute(QStringLiteral("INSERT INTO docs (id, doc, doc_filename) VALUES (?, ?, ?)"), p);
    }
    void show(int id, const QString& name)
    {
        // The control is cleared first so no state from an earlier record mixes with the new one.
        // The caption is the last path part after backslashes become slashes: "C:\docs\report.pdf"
        // shows "report.pdf".
        file->ClearEx();
        file->setdbFileName(name);
        file->setText(QFileInfo(QString(name).replace(u'\\', u'/')).fileName());
        file->setdbID(id);
        // The menu button is enabled here because these tests call the actions directly.
        file->rightButton()->setEnabled(true);
    }
    // What the stub opener got, one argument a line; waits for it.
    QStringList openedArgs(int lines)
    {
        // The log is polled up to 200 times, 25 ms apart, so it waits at most about 5 seconds for
        // the detached opener.
        for (int i = 0; i < 200; ++i) {
            const QStringList got = QString::fromUtf8(readFile(opened)).split(u'\n', Qt::SkipEmptyParts);
            if (got.size() >= lines)
                return got;
            QThread::msleep(25);
        }
        // After the wait, whatever has arrived is returned anyway, so the caller's size assertion
        // reports the shortfall.
        return QString::fromUtf8(readFile(opened)).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList visibleItems()
    {
        // The menu is popped up before its items are read, so each item's visible and enabled
        // state is the one it has when open.
        file->PopupMenu()->popup(QPoint(0, 0));
        QStringList out;
        for (QAction* a : file->PopupMenu()->actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)")));
        file->PopupMenu()->hide();
        return out;
    }

    QTemporaryDir dir;
    QString opened;
    QByteArray savedPath, savedTmp;
    TdbFileToDatabase* file = nullptr;
};

TEST_P(FileControl, MenuFollowsTheKindAndAChosenFileNotYetStored)
{
    using kestro::Lang;
    const QString off = QStringLiteral("(off)");
    // This is the default kind with no file yet: open, save and delete are all offered.
    EXPECT_EQ(visibleItems(), (QStringList{Lang.Open_file, Lang.Save_file, "-", Lang.Delete_file}));
    writeFile(dir.filePath("report.pdf"), "pdf");
    shell.answers = {dir.filePath("report.pdf")};
    file->LeftButtonClick();
    EXPECT_EQ(file->text(), QStringLiteral("report.pdf"));
    EXPECT_EQ(file->dbFileName(), dir.filePath("report.pdf"));
    EXPECT_TRUE(file->dbFileIsChanged());
    // A chosen file exists only on disk so far, so open and save are off until it is stored, while
    // delete stays on.
    EXPECT_EQ(visibleItems(), (QStringList{Lang.Open_file + off, Lang.Save_file + off, "-", Lang.Delete_file}));
    file->setdbType(ctl::tflLinkFile);
    EXPECT_EQ(visibleItems(), (QStringList{Lang.Open_file, Lang.Open_folder_with_file, "-", Lang.Clear}));
    file->setdbType(ctl::tflLinkFolder);
    EXPECT_EQ(visibleItems(), (QStringList{Lang.Open, "-", Lang.Clear}));

    // a name typed into the dialog that does not exist changes nothing
    file->setdbType(ctl::tflStore);
    // The dialog answer names a file that was never written; the earlier choice must survive.
    shell.answers = {dir.filePath("missing.pdf")};
    file->LeftButtonClick();
    EXPECT_EQ(file->dbFileName(), dir.filePath("report.pdf"));
}

TEST_P(FileControl, FolderControlsShareTheLastChosenFolder)
{
    QDir(dir.path()).mkpath("first");
    QDir(dir.path()).mkpath("second");
    auto* other = new TdbFileToDatabase(form.get());
    file->setdbType(ctl::tflLinkFolder);
    other->setdbType(ctl::tflLinkFolder);
    // The remembered folder is static and shared by all controls, so it is reset here to keep
    // earlier tests from seeding it.
    TdbFileToDatabase::rememberedFolder() = QString();
    // The two folder dialogs are answered in order, first then second.
    kestro::test::BoxLog log({dir.filePath("first"), dir.filePath("second")});
    file->LeftButtonClick();
    EXPECT_EQ(file->text(), dir.filePath("first"));
    other->LeftButtonClick();
    EXPECT_EQ(other->dbFileName(), dir.filePath("second"));
    const QList<QJsonObject> dialogs = log.boxes();
    ASSERT_EQ(dialogs.size(), 2);
    // The second control's dialog opens in the folder that the first control chose.
    EXPECT_EQ(dialogs[1].value("dir").toString(), dir.filePath("first"));
}

TEST_P(FileControl, StoredFileOpensAsAPrivateCopyAndSavesByteForByte)
{
    // The length is given explicitly because the literal holds NUL bytes; without it the array
    // would stop at the first one.
    const QByteArray bytes("%PDF-1.4 the stored file\x00\x01\x02", 27);
    insert(1, kestro::Variant(bytes), QStringLiteral("C:\\docs\\report.pdf"));
    insert(2, kestro::Variant(), QStringLiteral("C:\\docs\\empty.txt"));
    show(1, QStringLiteral("C:\\docs\\report.pdf"));
    kestro::test::BoxLog log;
    file->RunFile();
    const QStringList args = openedArgs(1);
    ASSERT_EQ(args.size(), 1);
    EXPECT_EQ(QFileInfo(args[0]).fileName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(readFile(args[0]), bytes);
    // The private copy must be readable and writable by its owner and by nobody else.
    EXPECT_EQ(QFile::permissions(args[0]), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    shell.answers = {dir.filePath("out/saved.pdf")};
    QDir(dir.path()).mkpath("out");
    file->SaveFile();
    // The save dialog is offered the bare stored name and an empty starting folder.
    EXPECT_EQ(shell.asked.value(0), QStringLiteral("report.pdf|"));
    EXPECT_EQ(readFile(dir.filePath("out/saved.pdf")), bytes);

    // a NULL blob reads as an empty file, written and opened
    show(2, QStringLiteral("C:\\docs\\empty.txt"));
    file->RunFile();
    const QStringList both = openedArgs(2);
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(both[1]));
    EXPECT_EQ(QFileInfo(both[1]).size(), 0);
    // Neither opening raised a box.
    EXPECT_TRUE(log.boxes().isEmpty());

    // no record shown, or a missing one: the box, nothing opened
    for (int id : {-1, 99}) {
        show(id, QStringLiteral("x.pdf"));
        file->RunFile();
        file->SaveFile();
    }
    EXPECT_EQ(log.texts(), QStringList(4, kestro::Lang.There_is_no_file_to_save));
    // The pause gives any wrongly started opener time to write, so the unchanged count of 2 means
    // nothing ran.
    QThread::msleep(200);
    EXPECT_EQ(openedArgs(0).size(), 2);
}

TEST_P(FileControl, ProgramsAreNotOpened)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } programs[] = {
        {"tool", QByteArray("\x7f" "ELF\x02\x01", 6)},
        {"run.txt", "#!/bin/sh\necho hi\n"},
        {"setup.exe", "MZ"},
        {"app.desktop", "[Desktop Entry]"},
        {"x.AppImage", "data"},
        {"build.SH", "echo"},
    };
    int id = 0;
    for (const auto& p : programs) {
        insert(++id, kestro::Variant(p.bytes), QString::fromLatin1(p.name));
        show(id, QString::fromLatin1(p.name));
        // The single box is answered "no", so the control must not go on to open the file.
        kestro::test::BoxLog log({"no"});
        file->RunFile();
        // Each program raises exactly one box, and that box names the file.
        ASSERT_EQ(log.boxes().size(), 1) << p.name;
        EXPECT_TRUE(log.texts()[0].contains(QString::fromLatin1(p.name))) << p.name;
    }
    // the linked kind refuses alike
    writeFile(dir.filePath("data/run.sh"), "echo");
    // The same check for a file linked by path rather than stored.
    file->setdbType(ctl::tflLinkFile);
    show(1, dir.filePath("data/run.sh"));
    kestro::test::BoxLog log({"no"});
    file->RunFile();
    EXPECT_EQ(log.boxes().size(), 1);
    QThread::msleep(200);
    // The log is never even created, so no call reached the stub.
    EXPECT_FALSE(QFileInfo::exists(opened)) << "nothing reached the opener";
}

TEST_P(FileControl, LinkedPathsResolveInTheDatabaseFolderOnlyWithAStorageFolder)
{
    // The database file sits in app/, which makes app the folder that linked paths are resolved
    // against.
    kestro::SQLiteDatabaseFile = dir.filePath("app/sqlite.db");
    writeFile(dir.filePath("app/files/a pdf.pdf"), "a");
    file->setdbType(ctl::tflLinkFile);
    show(1, QStringLiteral("\\files\\a pdf.pdf"));
    file->RunFile();
    // each opener is a process of its own: the first has written before the second starts
    ASSERT_EQ(openedArgs(1).size(), 1);
    // Setting a storage folder is what turns on resolving against the database folder.
    file->setdbCopyTo(QStringLiteral("files"));
    file->RunFile();
    const QStringList args = openedArgs(2);
    ASSERT_EQ(args.size(), 2);
    // Without a storage folder, the stored name only has its backslashes turned into slashes.
    EXPECT_EQ(args[0], QStringLiteral("/files/a pdf.pdf")) << "without a storage folder the path is used as stored";
    EXPECT_EQ(args[1], dir.filePath("app/files/a pdf.pdf"));
    // drive-letter, UNC and climbing names open nothing
    for (const char* name : {"D:\\a.pdf", "\\\\srv\\share\\a.pdf", "\\..\\x.pdf"}) {
        show(1, QString::fromLatin1(name));
        file->RunFile();
    }
    QThread::msleep(200);
    // None of the three names added a line, so the log still holds 2.
    EXPECT_EQ(openedArgs(0).size(), 2);
}

TEST_P(FileControl, DeleteAndClearLeaveNoFileAndTheMenuButtonOff)
{
    show(1, QStringLiteral("/x/a.pdf"));
    {
        // Answering "no" to the delete question leaves the file name in place.
        kestro::test::BoxLog log({"no"});
        file->DeleteFileClick();
        EXPECT_EQ(file->dbFileName(), QStringLiteral("/x/a.pdf"));
    }
    kestro::test::BoxLog log({"yes"});
    file->DeleteFileClick();
    EXPECT_EQ(file->text(), QString());
    EXPECT_EQ(file->dbFileName(), QString());
    // Deleting also drops the record id back to -1 and marks the file as changed.
    EXPECT_EQ(file->dbID(), -1);
    EXPECT_TRUE(file->dbFileIsChanged());
    EXPECT_FALSE(file->rightButton()->isEnabled());
    // choosing a new file does not turn the menu button on again
    writeFile(dir.filePath("b.pdf"), "b");
    shell.answers = {dir.filePath("b.pdf")};
    file->LeftButtonClick();
    EXPECT_EQ(file->text(), QStringLiteral("b.pdf"));
    EXPECT_FALSE(file->rightButton()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Databases, FileControl, ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const auto& info) {
                             // The suites are named for test reports; the MySQL value is reported
                             // as MariaDB.
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB") : std::string("SQLite");
                         });

} // namespace
