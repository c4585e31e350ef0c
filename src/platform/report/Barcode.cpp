// Bar codes through libzint: the bars as rectangles, scaled into the object.

#include "platform/report/Barcode_p.h"
#include "platform/lazy/LazyLibrary.h"

#include <QHash>
#include <QPainter>
#include <zint.h>

namespace kestro::report {

namespace {

// Function pointers that the LazyLibrary below fills in when it loads libzint.
struct Zint {
    decltype(&ZBarcode_Create) create = nullptr;
    decltype(&ZBarcode_Encode) encode = nullptr;
    decltype(&ZBarcode_Buffer_Vector) bufferVector = nullptr;
    decltype(&ZBarcode_Delete) destroy = nullptr;
};

// Null (and `error` says why) when libzint cannot be loaded.
const Zint* zint(QString* error)
{
    // Both statics are built on the first call and shared by every later one. Each call asks
    // load() again and, on failure, copies the library's error text.
    static Zint api;
    static LazyLibrary library("zint", KESTRO_ZINT_SONAME,
                               {LazyLibrary::symbol("ZBarcode_Create", api.create), LazyLibrary::symbol("ZBarcode_Encode", api.encode),
                                LazyLibrary::symbol("ZBarcode_Buffer_Vector", api.bufferVector),
                                LazyLibrary::symbol("ZBarcode_Delete", api.destroy)});
    if (library.load()) return &api;
    if (error) *error = library.errorText();
    return nullptr;
}

int symbology(const QString& barType)
{
    static const QHash<QString, int> kinds{
        {QStringLiteral("bccode128"), BARCODE_CODE128}, {QStringLiteral("bccode128a"), BARCODE_CODE128},
        {QStringLiteral("bccode128b"), BARCODE_CODE128}, {QStringLiteral("bccode128c"), BARCODE_CODE128},
        {QStringLiteral("bccode39"), BARCODE_CODE39}, {QStringLiteral("bccode39extended"), BARCODE_EXCODE39},
        {QStringLiteral("bccode93"), BARCODE_CODE93}, {QStringLiteral("bccodeean8"), BARCODE_EANX},
        {QStringLiteral("bccodeean13"), BARCODE_EANX}, {QStringLiteral("bccodeupc_a"), BARCODE_UPCA},
        {QStringLiteral("bccode2_5interleaved"), BARCODE_C25INTER}, {QStringLiteral("bccodecodabar"), BARCODE_CODABAR},
        {QStringLiteral("bccodemsi"), BARCODE_MSI_PLESSEY}, {QStringLiteral("bccodepostnet"), BARCODE_POSTNET},
    };
    // The name is matched case-insensitively, so "bcCode39" gives CODE39. The four Code 128
    // variants share one symbology, and any unknown name falls back to Code 128.
    return kinds.value(barType.toLower(), BARCODE_CODE128);
}
} // namespace

std::shared_ptr<QPicture> drawBarcode(const QString& barType, const QString& text, const QSizeF& size, const QColor& color,
                                      QString* error)
{
    const Zint* z = zint(error);
    if (!z) return {};
    zint_symbol* sym = z->create();
    // A failed create answers null without setting `error`.
    if (!sym) return {};
    sym->symbology = symbology(barType);
    // Only the bars are drawn, with no human-readable text under them.
    sym->show_hrt = 0;
    const QByteArray data = text.toUtf8();
    std::shared_ptr<QPicture> pic;
    // The encode and the vector build may return warnings below ZINT_ERROR and still draw. The
    // vector's positive size is required because it divides the scale factors.
    if (z->encode(sym, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) < ZINT_ERROR
        && z->bufferVector(sym, 0) < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0) {
        pic = std::make_shared<QPicture>();
        QPainter p(pic.get());
        // The scales are independent: a vector 100 wide drawn into 200 design pixels gives sx 2
        // whatever sy is, so the code is stretched to fill `size` exactly.
        const double sx = size.width() / sym->vector->width, sy = size.height() / sym->vector->height;
        for (zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
            p.fillRect(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy), color);
    } else if (error) {
        *error = QString::fromLatin1(sym->errtxt);
    }
    // The symbol is freed on both paths, after its error text has been copied.
    z->destroy(sym);
    return pic;
}

} // namespace kestro::report
