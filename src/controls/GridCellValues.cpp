/*
 * Turns one stored column value at a time into grid cell content: a check state, a decoded
 * picture, a real or an integer read from text, a caption and an alignment word. The functions
 * keep no state. Only readStoredReal reads anything beyond its arguments, namely the global
 * decimal separator.
 */
#include "controls/GridCellValues.h"

#include "database/PictureUtils.h"
#include "platform/core/Format.h"

namespace kestro {

int booleanCellState(const Variant& v)
{
    // A numeric value is compared in its integer form, so 1.0 reads as checked. Text must be
    // exactly "1", "True", "0" or "False", case included.
    const QString t = v.isNumeric() ? QString::number(v.toInt64()) : v.toString();
    if (t == u"1" || t == u"True")
        return 1;
    if (t == u"0" || t == u"False")
        return 2;
    return 0;
}

QImage pictureCell(const Variant& v)
{
    if (v.type() != Variant::Type::Bytes)
        return {};
    const QByteArray bytes = v.toBytes();
    static const char* formats[] = {"BMP", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    "JPEG", "GIF", "TIFF", nullptr, "PNG"};
    const int f = DetectFileFormat(bytes);
    QImage img;
    // Only formats with a name in the table are decoded, and loadFromData is told that format
    // rather than guessing it. A mismatch or a damaged image gives a null image.
    if (f < 0 || f > 10 || !formats[f] || !img.loadFromData(bytes, formats[f]))
        return {};
    return img;
}

bool readStoredReal(const Variant& v, double& out)
{
    if (v.isNullOrEmpty())
        return false;
    if (v.isNumeric()) {
        out = v.toDouble();
        return true;
    }
    QString t = v.toString();
    if (t.isEmpty())
        return false;
    if (TryStrToFloat(t, out))
        return true;
    // When the text fails under the current settings, the other separator is swapped in: with ','
    // as the separator, "2.5" becomes "2,5" and reads as 2.5.
    if (FormatSettings::global().decimalSeparator == u',')
        t.replace(u'.', u',');
    else
        t.replace(u',', u'.');
    return TryStrToFloat(t, out);
}

bool readStoredInteger(const Variant& v, std::int64_t& out)
{
    if (v.isInteger()) {
        out = v.toInt64();
        return true;
    }
    // Non-integer values are parsed from their trimmed text, so " 42 " reads as 42.
    return TryStrToInt64(v.toString().trimmed(), out);
}

QString columnCaption(QString name)
{
    // The four characters backslash, r, backslash, n become a real line break, and ";comma"
    // becomes a comma, so a comma-separated caption list can still carry commas.
    name.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    name.replace(QLatin1String(";comma"), QLatin1String(","));
    return name;
}

bool alignmentWord(const QString& word, Qt::Alignment& out)
{
    if (word == u"left")
        out = Qt::AlignLeft;
    else if (word == u"center")
        out = Qt::AlignHCenter;
    else if (word == u"right")
        out = Qt::AlignRight;
    else
        return false;
    return true;
}

} // namespace kestro
