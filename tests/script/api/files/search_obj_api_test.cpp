// TSearchObj as a project script uses it: FindFirst/FindNext over a fixture
// folder, compared with Python's os.scandir and a case-folded fnmatch under
// the attribute rules (files always, folders with faDirectory, names starting
// with "." with faHidden); the codes 2, 3 and 18; the packed time stamp and
// its date-time; writes to the properties changing nothing.

#include "../../HostFixture.h"

#include "platform/core/DateTime.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Each function makes its own TSearchObj and frees it, so no search state carries from one test
// call to the next. List stops at the first non-zero FindNext code and appends that code as the
// last line, which found() splits off. Codes calls FindFirst twice: once for the code and name,
// and again to write every property and read the name and size back, followed by two FindNext
// calls past the end. Stamp searches with attribute 0, so only a plain file is found.
const char* kScript = R"(
// Every entry as "name|attr|size|time", then the code that ended the walk.
function List(Path: string; Attr: Integer): string;
var S: TSearchObj; Code: Integer;
begin
  Result := '';
  S := TSearchObj.Create;
  Code := S.FindFirst(Path, Attr);
  while Code = 0 do begin
    Result := Result + S.Name + '|' + IntToStr(S.Attr) + '|' + IntToStr(S.Size) + '|' + IntToStr(S.Time) + #10;
    Code := S.FindNext;
  end;
  S.FindClose;
  S.Free;
  Result := Result + 'code ' + IntToStr(Code);
end;

function Codes(Path: string): string;
var S: TSearchObj;
begin
  S := TSearchObj.Create;
  Result := IntToStr(S.FindFirst(Path, faAnyFile)) + ' [' + S.Name + ']';
  if S.FindFirst(Path, faAnyFile) = 0 then begin
    S.Name := 'changed';
    S.Size := 1;
    S.Attr := 0;
    S.Time := 0;
    Result := Result + ' ' + S.Name + ' ' + IntToStr(S.Size) + ' ' + IntToStr(S.FindNext) + ' ' + IntToStr(S.FindNext);
  end;
  S.Free;
end;

function Stamp(Path: string): string;
var S: TSearchObj;
begin
  S := TSearchObj.Create;
  S.FindFirst(Path, 0);
  Result := IntToStr(S.Time) + ' ' + FloatToStr(S.DateTime);
  S.Free;
end;

begin
end.
)";

// What the search should find, worked out by Python apart from our code.
const char* kExpected = R"(
import os, sys, fnmatch, time, stat
folder, mask, attr = sys.argv[1], sys.argv[2], int(sys.argv[3])
excluded = ~attr & (2 | 4 | 8 | 16)
def dos(t):
    l = time.localtime(t)
    return ((l.tm_year - 1980) << 25) | (l.tm_mon << 21) | (l.tm_mday << 16) | (l.tm_hour << 11) | (l.tm_min << 5) | (l.tm_sec // 2)
rows = []
names = [e.name for e in os.scandir(folder)] + ['.', '..']
for n in names:
    m = mask.casefold()
    if m not in ('*', '*.*') and not fnmatch.fnmatchcase(n.casefold(), m):
        continue
    try:
        st = os.stat(os.path.join(folder, n))
    except OSError:
        continue
    if stat.S_ISDIR(st.st_mode): a = 16
    elif stat.S_ISREG(st.st_mode): a = 32
    else: continue
    if n.startswith('.') and n not in ('.', '..'): a |= 2
    if not st.st_mode & stat.S_IWUSR: a |= 1
    if a & excluded: continue
    size = st.st_size if a & 32 else 0
    rows.append('%s|%d|%d|%d' % (n, a, size, dos(st.st_mtime)))
print('\n'.join(sorted(rows)))
)";

// Each test gets a fresh folder "f" whose entries cover every branch of the Python rules: case,
// dot names, a folder, read-only, non-ASCII, and links.
class SearchObjApi : public ScriptApiTest {
protected:
    SearchObjApi() : ScriptApiTest(kMainWindowOnly, kScript)
    {
        p.write("f/Alpha.TXT", "aa");
        p.write("f/beta.txt", "bbbb");
        p.write("f/gamma.log", "g");
        p.write("f/.hidden.txt", "hidden");
        p.write("f/Sub/inner.txt", "inner");
        p.write("f/.cache/x", "x");
        // The file is written first and only then made read-only (0444), which gives the read-only
        // case without a failing write.
        p.write("f/ro.txt", "read only");
        p.write("f/ünï.txt", "ü");
        ::chmod(QFile::encodeName(p.dir + "f/ro.txt").constData(), 0444);
        ::symlink("beta.txt", QFile::encodeName(p.dir + "f/link.txt").constData());
        ::symlink("nowhere", QFile::encodeName(p.dir + "f/dead.txt").constData());
    }

    // Runs the Python model on the same folder, mask and attribute, waiting at most 60 seconds. It
    // returns the rows sorted by name, one per line. If Python fails, the result is empty, which
    // the caller's ASSERT_FALSE catches.
    QString expected(const QString& mask, int attr)
    {
        QProcess py;
        py.start("/usr/bin/python3", {"-c", kExpected, p.dir + "f", mask, QString::number(attr)});
        py.waitForFinished(60000);
        return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    }
    // The script's listing in name order (the file system's order is its own).
    QString found(const QString& path, int attr, QString* code)
    {
        // The last line is always "code N", since List appends it after the loop. Taking it out
        // before sorting leaves only entry rows, ordered the way Python's sorted(rows) orders
        // them.
        QStringList lines = run("List", {Variant(path), Variant(attr)}).toString().split(u'\n');
        *code = lines.takeLast();
        lines.sort();
        return lines.join(u'\n');
    }
};

TEST_F(SearchObjApi, FindsWhatTheMaskAndTheAttributesAllow)
{
    // These values match the script constants the cases stand for. With faAnyFile every bit is
    // set, so Python's excluded mask is 0 and nothing is filtered by attribute.
    constexpr int faReadOnly = 1, faHidden = 2, faDirectory = 16, faAnyFile = 511;
    const struct {
        const char* mask;
        int attr;
    } cases[] = {
        {"*.*", 0},           {"*", faReadOnly},           {"*.txt", 0},        {"*.TXT", faHidden},
        {"?eta.*", 0},        {"*", faDirectory},          {"*", faHidden},     {"*", faDirectory | faHidden},
        {"*.*", faAnyFile},   {"s*", faDirectory},         {"ÜNÏ.*", 0},        {"*a*", faAnyFile},
    };
    for (const auto& c : cases) {
        QString code;
        const QString list = found(p.dir + "f/" + c.mask, c.attr, &code);
        const QString want = expected(QString::fromUtf8(c.mask), c.attr);
        // Every case must match at least one entry. An empty expectation would mean a Python
        // failure or a vacuous case, not a passing comparison.
        ASSERT_FALSE(want.isEmpty()) << c.mask;
        EXPECT_EQ(list, want) << c.mask << " " << c.attr;
        // 18 is the code a walk ends with once the matches run out. A case that ended with 2 or 3
        // would show up here.
        EXPECT_EQ(code, "code 18") << c.mask;
    }
    // the script's own form of the path
    QString code;
    // replace() turns every slash in p.dir into a backslash as well, so the whole path is in
    // script form. It must list the same as the plain "*.log" mask.
    EXPECT_EQ(found(QString(p.dir + "f\\*.log").replace(u'/', u'\\'), 0, &code), expected("*.log", 0));
}

// 2 means the folder exists but nothing matches. 3 means the folder cannot be searched: it is
// missing, a path part is a file, or it is a drive path. The name stays empty in each of these
// cases.
TEST_F(SearchObjApi, AnswersTheCodesScriptsCompareWith)
{
    const struct {
        QString path;
        const char* expected;
    } cases[] = {
        {p.dir + "f/nothing*", "2 []"},
        {p.dir + "missing/*.*", "3 []"},
        {p.dir + "f/beta.txt/*", "3 []"},
        {"C:\\Windows\\*.*", "3 []"},
        // one match: writes change nothing, then no more files
        {p.dir + "f/gamma.log", "0 [gamma.log] gamma.log 1 18 18"},
    };
    // For gamma.log the writes to the properties leave the name reading gamma.log. Both FindNext
    // calls after the single match answer 18, so a call past the end keeps returning it.
    for (const auto& c : cases) EXPECT_EQ(run("Codes", {Variant(c.path)}).toString(), c.expected) << c.path.toStdString();
}

TEST_F(SearchObjApi, TimeIsThePackedLocalStampAndDateTimeItsValue)
{
    // 2023-07-14 09:41:37 local time: the stamp keeps even seconds
    const QDateTime when(QDate(2023, 7, 14), QTime(9, 41, 37));
    // setFileTime needs an open file, so the file is opened read-write only to set its
    // modification time.
    QFile f(p.dir + "f/gamma.log");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // The year offset from 1980 goes in bits 25 up, the month at 21, the day at 16, the hour at 11
    // and the minute at 5. The seconds are halved into the low bits: 37 / 2 = 18, so the stamp
    // stands for 36 seconds.
    const int packed = (2023 - 1980) << 25 | 7 << 21 | 14 << 16 | 9 << 11 | 41 << 5 | 37 / 2;
    const QStringList got = run("Stamp", {Variant(p.dir + "f/gamma.log")}).toString().split(u' ');
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].toInt(), packed);
    // DateTime is the stamp's value, not the file's exact time, so it carries 09:41:36, the odd
    // second lost to the halving.
    EXPECT_NEAR(got[1].toDouble(), EncodeDate(2023, 7, 14) + EncodeTime(9, 41, 36), 1e-9);
}

} // namespace
