/*
 * Turns report text into a QR module matrix using the qrencode library, which is loaded lazily on
 * first use, and paints that matrix as a report object. encodeQR checks the text against the
 * chosen encoding and builds the symbol at error-correction level L. It then copies the symbol
 * into a square matrix with a quiet zone around it. TfrxQRcode reads its settings from
 * "CodeParams." attributes and takes its text from a data field when bound to one. On every Draw
 * it encodes the text again and scales the matrix by PixelSize and the painter scale.
 */
#include "platform/report/QRCode.h"

#include "platform/lazy/LazyLibrary.h"

#include <QMetaEnum>
#include <QPainter>
#include <qrencode.h>

namespace kestro::report {

namespace {

// Function pointers bound to the qrencode symbols of the same names; they stay null until a load
// succeeds.
struct Qrencode {
    decltype(&QRinput_new2) inputNew = nullptr;
    decltype(&QRinput_append) append = nullptr;
    decltype(&QRinput_free) inputFree = nullptr;
    decltype(&QRcode_encodeInput) encodeInput = nullptr;
    decltype(&QRcode_encodeString) encodeString = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const Qrencode* qrencode(QString* error)
{
    // Function-local statics, so one table and one library object are built on the first call and
    // shared by every later caller.
    static Qrencode api;
    static LazyLibrary library("qrencode", KESTRO_QRENCODE_SONAME,
                               {LazyLibrary::symbol("QRinput_new2", api.inputNew),
                                LazyLibrary::symbol("QRinput_append", api.append),
                                LazyLibrary::symbol("QRinput_free", api.inputFree),
                                LazyLibrary::symbol("QRcode_encodeInput", api.encodeInput),
                                LazyLibrary::symbol("QRcode_encodeString", api.encodeString),
                                LazyLibrary::symbol("QRcode_free", api.free)});
    if (library.load()) return &api;
    if (error) *error = library.errorText();
    return nullptr;
}

// The bytes and the mode the encoding writes the text in; false when the
// text has characters the encoding cannot hold.
bool encodedBytes(const QString& text, TQRcodeParams::TQRCodeEncoding encoding, QByteArray& bytes, QRencodeMode& mode)
{
    // The 8-bit mode is the default; only the numeric and alphanumeric cases change it.
    mode = QR_MODE_8;
    switch (encoding) {
    case TQRcodeParams::qrAuto:
    case TQRcodeParams::qrUTF8NoBOM: bytes = text.toUtf8(); return true;
    // The UTF-8 byte order mark goes in front of the text, so "A" becomes the four bytes EF BB BF
    // 41.
    case TQRcodeParams::qrUTF8BOM: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); return true;
    case TQRcodeParams::qrISO88591:
        for (QChar c : text)
            if (c.unicode() > 0xFF) return false;
        bytes = text.toLatin1();
        return true;
    case TQRcodeParams::qrNumeric:
        for (QChar c : text)
            if (c < u'0' || c > u'9') return false;
        bytes = text.toLatin1();
        mode = QR_MODE_NUM;
        return true;
    case TQRcodeParams::qrAlphanumeric: {
        // The 45 characters of QR alphanumeric mode; lowercase text such as "abc" fails this
        // check.
        static const QString allowed = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
        for (QChar c : text)
            if (!allowed.contains(c)) return false;
        bytes = text.toLatin1();
        mode = QR_MODE_AN;
        return true;
    }
    }
    // Reached only for an encoding value outside the listed cases.
    return false;
}

QImage paletteImage()
{
    // three finder squares on white, as the palette button shows the object
    QImage img(16, 16, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    // Each 6×6 finder pattern is a black square, a white ring, then a 2×2 black centre, placed
    // top-left, top-right and bottom-left.
    for (const QPoint& at : {QPoint(1, 1), QPoint(9, 1), QPoint(1, 9)}) {
        p.fillRect(QRect(at, QSize(6, 6)), Qt::black);
        p.fillRect(QRect(at + QPoint(1, 1), QSize(4, 4)), Qt::white);
        p.fillRect(QRect(at + QPoint(2, 2), QSize(2, 2)), Qt::black);
    }
    p.fillRect(QRect(10, 10, 2, 2), Qt::black);
    p.fillRect(QRect(13, 12, 2, 3), Qt::black);
    return img;
}

} // namespace

QRMatrix encodeQR(const QString& text, TQRcodeParams::TQRCodeEncoding encoding, int margin, QString* error)
{
    QRMatrix m;
    const Qrencode* q = qrencode(error);
    if (!q) return m;
    QByteArray bytes;
    QRencodeMode mode;
    // Used only to name the encoding in the error message.
    const QString encodingName = QString::fromLatin1(QMetaEnum::fromType<TQRcodeParams::TQRCodeEncoding>().valueToKey(encoding));
    if (!encodedBytes(text, encoding, bytes, mode)) {
        if (error) *error = QStringLiteral("QR code: the text cannot be written with the encoding %1").arg(encodingName);
        return m;
    }
    QRcode* code = nullptr;
    // Auto hands the UTF-8 text to encodeString with version 0 and case-sensitive flag 1. The
    // other encodings append a single segment in the mode chosen above.
    if (encoding == TQRcodeParams::qrAuto) {
        code = q->encodeString(bytes.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    } else if (QRinput* input = q->inputNew(0, QR_ECLEVEL_L)) {
        // append returns 0 on success; if it fails, code stays null and the input is still freed.
        if (q->append(input, mode, int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData())) == 0)
            code = q->encodeInput(input);
        q->inputFree(input);
    }
    // Any encoding failure leaves code null, and every such failure is reported as text that is
    // too long.
    if (!code) {
        if (error) *error = QStringLiteral("QR code: the text is too long for a QR code");
        return m;
    }
    // A margin from 0 to 100 is used as given, otherwise 4; a 21-module symbol with margin 4 gives
    // size 29.
    const int zone = margin >= 0 && margin <= 100 ? margin : 4;
    m.size = code->width + 2 * zone;
    m.dark.assign(size_t(m.size) * m.size, false);
    for (int r = 0; r < code->width; ++r)
        for (int c = 0; c < code->width; ++c)
            m.dark[size_t(r + zone) * m.size + c + zone] = code->data[r * code->width + c] & 1;
    q->free(code);
    // An empty error tells the caller the encoding succeeded.
    if (error) error->clear();
    return m;
}

TfrxQRcode::TfrxQRcode(QObject* parent) : TfrxView(parent), params_(new TQRcodeParams(this))
{
    Description = GetDescription();
}

void TfrxQRcode::setAttribute(const QString& name, const QString& value)
{
    static const QString prefix = QStringLiteral("CodeParams.");
    if (!name.startsWith(prefix)) return;
    const QString key = name.mid(prefix.size());
    if (key == u"Encoding") {
        bool ok = false;
        const int v = QMetaEnum::fromType<TQRcodeParams::TQRCodeEncoding>().keyToValue(value.toLatin1().constData(), &ok);
        // An unknown name keeps the previous encoding.
        if (ok) params_->Encoding = TQRcodeParams::TQRCodeEncoding(v);
        return;
    }
    double d = 0;
    if (!parseNumber(value, d)) return;
    // Margin is truncated to an int; values outside 0 to 100 fall back to 4 when encoding.
    if (key == u"Margin") params_->Margin = int(d);
    else if (key == u"PixelSize") params_->PixelSize = d;
}

void TfrxQRcode::GetData()
{
    TfrxView::GetData();
    if (IsDataField()) {
        const Variant v = FieldValue();
        // A null field value gives empty text, so Draw paints only the base view.
        Text = v.isNull() ? QString() : v.toString();
    }
}

void TfrxQRcode::Draw(QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY)
{
    TfrxView::Draw(painter, scaleX, scaleY, offsetX, offsetY);
    if (Text.isEmpty()) return;
    const QRMatrix m = encodeQR(Text, params_->Encoding, params_->Margin, &error_);
    // error_ keeps the message from the last encode and is cleared when encoding succeeds.
    if (!error_.isEmpty() || m.size == 0) return;
    QImage matrix(m.size, m.size, QImage::Format_RGB888);
    for (int r = 0; r < m.size; ++r)
        for (int c = 0; c < m.size; ++c)
            matrix.setPixel(c, r, m.at(r, c) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // Each module spans scale × PixelSize pixels, truncated; 29 modules at scale 1 and PixelSize 4
    // give 116.
    const int w = int(m.size * (scaleX * params_->PixelSize));
    const int h = int(m.size * (scaleY * params_->PixelSize));
    if (w <= 0 || h <= 0) return;
    // Nearest-neighbour scaling keeps the module edges sharp.
    const QImage drawn = matrix.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QRectF at = pixelRect(scaleX, scaleY, offsetX, offsetY);
    // The object's size is overwritten with the drawn pixel size.
    Width = w;
    Height = h;
    painter.drawImage(at.topLeft(), drawn);
}

ObjectClass qrCodeObjectClass()
{
    ObjectClass c;
    c.className = QStringLiteral("TfrxQRcode");
    c.parentName = QStringLiteral("TfrxView");
    c.description = TfrxQRcode::GetDescription();
    c.paletteImage = paletteImage();
    c.create = [] { return new TfrxQRcode; };
    return c;
}

} // namespace kestro::report
