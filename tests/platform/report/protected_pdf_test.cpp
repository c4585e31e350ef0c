// Protected PDF: the encryption a reader finds (AES-256, revision 6, every
// right granted) and a protecting write that fails.

#include "report_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// The encryption dictionary as written: one object holding "/Filter /Standard".
QByteArray encryptDictionary(const QString& pdf)
{
    // Returns an empty array when the file cannot be opened or holds no "/Filter /Standard", so
    // each caller asserts a non-empty result before checking entries.
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    const qsizetype at = all.indexOf("/Filter /Standard");
    if (at < 0) return {};
    // The slice runs from the nearest " obj" before the filter up to the next "endobj" after it,
    // so it holds the whole dictionary only when that dictionary sits as plain text in the file.
    const qsizetype from = all.lastIndexOf(" obj", at), to = all.indexOf("endobj", at);
    return all.mid(from, to - from);
}

// Each test gets a fresh temporary output folder and a report already prepared from one title band
// holding the memo "secret text", so the exports always have a page with known text to look for.
struct ProtectedPdf : ::testing::Test {
    QTemporaryDir out;
    TfrxReport report;
    void SetUp() override
    {
        ASSERT_TRUE(report.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40,
                                                       memo(QStringLiteral("M"), QStringLiteral("secret text"))))));
        ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    }
    // Hidden entries are listed too, so a leftover temporary or unprotected copy beside the target
    // would show up in the comparison.
    QStringList entries() const { return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(ProtectedPdf, Aes256RevisionSixWithEveryRight)
{
    const QString pdf = out.filePath(QStringLiteral("p.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf, QStringLiteral("owner"), QStringLiteral("user"))) << report.errorText().toStdString();
    const QByteArray dict = encryptDictionary(pdf);
    ASSERT_FALSE(dict.isEmpty());
    // Every expected entry ends in a space so that a longer value starting with the same digits
    // does not count as a match.
    for (const char* entry : {"/V 5 ", "/R 6 ", "/P -4 ", "/Length 256 ", "/CFM /AESV3 ", "/StmF /StdCF ", "/StrF /StdCF "})
        EXPECT_TRUE(dict.contains(entry)) << entry << " in " << dict.toStdString();
    EXPECT_FALSE(dict.contains("/EncryptMetadata")) << "metadata is encrypted too";
    // The file is opened once with the user password and once with the owner password, and both
    // must report the same rights and the same algorithm.
    for (const QStringList& password : {QStringList{QStringLiteral("-upw"), QStringLiteral("user")},
                                        QStringList{QStringLiteral("-opw"), QStringLiteral("owner")}}) {
        const QString info = run(QStringLiteral("pdfinfo"), password + QStringList{pdf});
        EXPECT_TRUE(info.contains(QLatin1String("Encrypted:       yes (print:yes copy:yes change:yes addNotes:yes algorithm:AES-256)")))
            << info.toStdString();
    }
    // Without a password pdftotext yields no text at all, which shows the page content is really
    // encrypted and not only flagged.
    EXPECT_TRUE(pdfText(pdf).isEmpty()) << "no text without a password";
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {QStringLiteral("-upw"), QStringLiteral("user"), pdf, QStringLiteral("-")})
                    .contains(QLatin1String("secret text")));
}

TEST_F(ProtectedPdf, AFailedWriteSaysWhyAndLeavesNoPlainCopy)
{
    // a folder where the file should go: the plain copy is made, the protected one cannot be
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("d.pdf")));
    const QString target = out.filePath(QStringLiteral("d.pdf"));
    // The user password is empty here, and the export must still fail because the target path is a
    // directory.
    EXPECT_FALSE(report.exportPdf(target, QStringLiteral("owner"), QString()));
    // The target appears twice: once as the prefix of the message and once inside the underlying
    // open error.
    EXPECT_EQ(report.errorText(), QStringLiteral("%1: open %1: Is a directory").arg(target));
    // Only the directory made above remains, so the failed write left no unprotected file behind.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("d.pdf")});
}

} // namespace
