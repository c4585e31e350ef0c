// The QR-code object: its defaults, the drawn size, codes a reader decodes
// (one per record of a bound field), an empty text, its settings through a
// file, texts an encoding cannot hold and a missing libqrencode.

#include "report_fixtures.h"

#include "platform/lazy/LazyLibrary.h"
#include "platform/report/QRCode.h"

#include <QDir>
#include <QPainter>

using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// The element is 40 by 40 at left 10; attrs is spliced in unescaped, so it must already be valid
// attribute text.
QString qr(const QString& name, const QString& attrs, double top = 0)
{
    return QStringLiteral("<TfrxQRcode Name=\"%1\" Left=\"10\" Top=\"%2\" Width=\"40\" Height=\"40\" %3/>")
        .arg(name)
        .arg(top)
        .arg(attrs);
}

// Draws the object at 100 % on a white page and answers its size afterwards.
QSizeF drawnSize(TfrxQRcode& code, QImage* page = nullptr)
{
    // The image is copied out only when a page pointer is given; the size is read after Draw
    // because drawing sets Width and Height from the symbol.
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The two 1s are the horizontal and vertical scale, the same arguments the size test uses for
    // its print scale.
    code.Draw(p, 1, 1, 0, 0);
    p.end();
    if (page) *page = img;
    return {code.Width, code.Height};
}

// Each decoded payload becomes one line; the list is sorted so the order of the symbols on the
// page does not matter, and a zbarimg that fails or finds nothing gives an empty list.
QStringList decoded(const QString& image)
{
    QProcess z;
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), image});
    // Waits at most 30 seconds before reading whatever output exists.
    z.waitForFinished(30000);
    QStringList out = QString::fromUtf8(z.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    out.sort();
    return out;
}

} // namespace

TEST(QRCode, NewObjectDefaults)
{
    TfrxQRcode code;
    EXPECT_EQ(code.Text, QString("Zenthra"));
    EXPECT_EQ(code.Description, QString("QR code"));
    // The defaults checked here are margin 2, pixel size 2 and automatic encoding; together they
    // give the 50-pixel size checked below.
    EXPECT_EQ(code.CodeParams()->Margin, 2);
    EXPECT_DOUBLE_EQ(code.CodeParams()->PixelSize, 2.0);
    EXPECT_EQ(code.CodeParams()->Encoding, TQRcodeParams::qrAuto);
    // "Zenthra": a 21-module symbol and two quiet modules a side, 2 px each
    EXPECT_EQ(drawnSize(code), QSizeF(50, 50));
    // The registered class must name TfrxView as its parent and carry a 16 by 16 palette image,
    // and objectClasses() must contain TfrxQRcode.
    const ObjectClass cls = qrCodeObjectClass();
    EXPECT_EQ(cls.parentName, QString("TfrxView"));
    EXPECT_EQ(cls.paletteImage.size(), QSize(16, 16));
    bool known = false;
    for (const ObjectClass& c : objectClasses()) known = known || c.className == u"TfrxQRcode";
    EXPECT_TRUE(known);
}

TEST(QRCode, DrawnSizeFollowsModulesPixelSizeAndQuietZone)
{
    struct Case {
        const char* text;
        int margin;
        double pixelSize;
        double scale;
        // The expected Width and Height in whole pixels after drawing.
        int size;
    };
    // More worked numbers: margin 0 leaves the bare 21 modules; margin 100 adds 200 modules for
    // 221; at scale 1.5 the default 50 becomes 75.
    const Case cases[] = {
        {"twenty bytes of text", 2, 3.5, 1, 101}, // 25 + 4 modules, 101.5 truncated
        {"Zenthra", 150, 2, 1, 58},               // outside 0..100: four modules a side
        {"Zenthra", 0, 1, 1, 21},
        {"Zenthra", 100, 1, 1, 221},
        {"Zenthra", 2, 2, 1.5, 75},               // the size follows the print scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TfrxQRcode code;
        code.Text = QString::fromLatin1(c.text);
        code.CodeParams()->Margin = c.margin;
        code.CodeParams()->PixelSize = c.pixelSize;
        // The image is left unfilled because only the size is checked afterwards.
        QImage img(500, 500, QImage::Format_RGB32);
        QPainter p(&img);
        code.Draw(p, c.scale, c.scale, 0, 0);
        EXPECT_EQ(code.Width, c.size);
        EXPECT_EQ(code.Height, c.size);
    }
}

TEST(QRCode, EmptyTextDrawsNothingAndKeepsTheSize)
{
    TfrxQRcode code;
    // With no text the object must keep the 40 by 30 it was given and paint nothing, so every
    // pixel of the page is compared with white.
    code.Text.clear();
    code.Width = 40;
    code.Height = 30;
    QImage page;
    EXPECT_EQ(drawnSize(code, &page), QSizeF(40, 30));
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255));
}

TEST(QRCode, OneDecodableCodePerRecordOfTheBoundField)
{
    // Orders holds six rows for three customers, and the master band repeats once per row, so six
    // codes are expected.
    Orders orders;
    auto ds = orders.dataSet();
    TfrxReport r;
    r.addDataSet(ds.get());
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 120,
                                              qr(QStringLiteral("Code"), QStringLiteral("DataSetName=\"Orders\" DataField=\"customer\" CodeParams.PixelSize=\"3\"")),
                                              QStringLiteral("DataSetName=\"Orders\"")))));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(r.exportImages(out.filePath("page.png"), "PNG", 150, true)) << r.errorText().toStdString();
    QStringList codes;
    // Every PNG in the folder is decoded, so all codes are counted however many page files the
    // export writes.
    for (const QString& f : QDir(out.path()).entryList({"*.png"}, QDir::Files)) codes += decoded(out.filePath(f));
    codes.sort();
    // Duplicates are part of the check: Adams twice and Clark three times, one code per record.
    EXPECT_EQ(codes, QStringList({"Adams", "Adams", "Baker", "Clark", "Clark", "Clark"}));
}

TEST(QRCode, SettingsSurviveAFileRoundTrip)
{
    QTemporaryDir dir;
    TfrxReport r;
    // An all-digit text with qrNumeric encoding, so the symbol is valid and the encoding name must
    // read back unchanged after the file round trip.
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 200,
        qr(QStringLiteral("Code"), QStringLiteral("Text=\"12345\" CodeParams.Margin=\"5\" CodeParams.PixelSize=\"2\" CodeParams.Encoding=\"qrNumeric\""))))));
    ASSERT_TRUE(r.SaveToFile(dir.filePath("r.fr3")));
    TfrxReport back;
    ASSERT_TRUE(back.LoadFromFile(dir.filePath("r.fr3")));
    Node* code = back.model().find(QStringLiteral("Code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->attr("CodeParams.Encoding"), QString("qrNumeric"));
    ASSERT_TRUE(back.PrepareReport()) << back.errorText().toStdString();
    bool seen = false;
    // The prepared item may carry the name itself or only through its view; either match counts.
    for (const PreparedItem& it : back.preparedPages().value(0).items)
        if (it.objectName == u"Code" || (it.view && it.view->objectName() == u"Code")) {
            seen = true;
            // 21 modules and five quiet modules a side, 2 px each
            EXPECT_EQ(it.rect.size(), QSizeF(62, 62));
        }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(back.exportImages(dir.filePath("p.png"), "PNG", 200, false));
    // After the round trip the saved settings still produce a symbol that decodes to the original
    // digits.
    EXPECT_EQ(decoded(dir.filePath("p.png")), QStringList{"12345"});
}

TEST(QRCode, TextTheEncodingCannotHoldIsAReportError)
{
    // Each pair is a text and an encoding that cannot hold it; the error text must name both the
    // object kind and the encoding.
    const char* cases[][2] = {{"abc", "qrNumeric"}, {"abc", "qrAlphanumeric"}, {"\xd0\x96", "qrISO88591"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[1]);
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100,
            qr(QStringLiteral("Code"), QStringLiteral("Text=\"%1\" CodeParams.Encoding=\"%2\"").arg(QString::fromUtf8(c[0]), QLatin1String(c[1])))))));
        EXPECT_FALSE(r.PrepareReport());
        EXPECT_TRUE(r.errorText().contains(QStringLiteral("QR code"))) << r.errorText().toStdString();
        EXPECT_TRUE(r.errorText().contains(QLatin1String(c[1]))) << r.errorText().toStdString();
    }
    // far too long for any symbol
    TfrxQRcode code;
    // 8000 characters exceed any symbol's capacity; an object drawn on its own reports the failure
    // through its own errorText.
    code.Text = QString(8000, u'x');
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    code.Draw(p, 1, 1, 0, 0);
    EXPECT_FALSE(code.errorText().isEmpty());
}

TEST(QRCode, MissingLibraryIsAClearReportError)
{
    // Points the lazily loaded qrencode at a file name that does not exist, so loading fails and
    // the report error must carry that name.
    kestro::LazyLibrary::setSonameForTests("qrencode", "libkestro-missing.so.0");
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100,
        qr(QStringLiteral("Code"), QString())))));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.errorText().contains(QStringLiteral("libkestro-missing.so.0"))) << r.errorText().toStdString();
    // An empty name restores the usual library; the same report then prepares, so the failed load
    // is not kept, and later tests get the real library again.
    kestro::LazyLibrary::setSonameForTests("qrencode", {});
    EXPECT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
}
