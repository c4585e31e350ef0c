/*
 * Builds little-endian WMF and EMF files byte by byte for tests. Wmf and Emf collect records
 * through chained rec calls. Each bytes() call wraps those records in the format's header and end
 * record. The headers' sizes and record counts are worked out from the records when bytes() runs,
 * so every rec call must come before it. The helpers put16 and put32 write each field. colorRef,
 * lo and hi pack colours. dibHeader and dibBits give a tiny bitmap that a record can carry as its
 * tail.
 */
#pragma once
// Small WMF and EMF files written record by record, so a test shows the
// records it plays.

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

namespace metafile_builders {

// Writes v as little-endian bytes whatever the host order, as both formats need.
inline void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

inline void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// Packs a colour as 0x00BBGGRR with red in the low byte. Pure red (255, 0, 0) gives 0x0000FF.
inline quint32 colorRef(QColor c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// Gives a float's bit pattern as an integer, so EMF float fields can go through rec's integer
// list.
inline qint32 floatBits(float f)
{
    qint32 v;
    memcpy(&v, &f, 4);
    return v;
}

// A 2x2 24-bit DIB (header, then bits): top row red, green; bottom row blue, white.
inline QByteArray dibHeader(qint32 width = 2, qint32 height = 2)
{
    // This is the 40-byte BITMAPINFOHEADER: size 40, width and height, 1 plane, 24 bits per pixel,
    // then six zero dwords. That is 12 + 4 + 24 = 40 bytes.
    QByteArray h;
    for (quint32 v : {40u, quint32(width), quint32(height)})
        put32(h, v);
    put16(h, 1);
    put16(h, 24);
    for (int i = 0; i < 6; ++i)
        put32(h, 0);
    return h;
}

// Two pixels of 3 bytes make 6, padded to 8 per row, so the two rows take 16 bytes.
inline QByteArray dibBits()
{
    // Rows bottom-up, blue-green-red, padded to four bytes.
    return QByteArray::fromHex("ff0000ffffff0000" "0000ff00ff000000");
}

struct Wmf {
    QByteArray records;
    // `objects` goes into the standard header. `box` and `inch` go into the placeable header.
    quint16 objects = 8;
    bool placeable = true;
    QRect box{0, 0, 100, 100};
    quint16 inch = 96;

    // The record size is counted in 16-bit words, including the 3 words of size and function. Two
    // words and no tail give size 5. Each word is cut to 16 bits, and an odd tail gets one pad
    // byte.
    Wmf& rec(quint16 function, std::initializer_list<qint32> words, const QByteArray& tail = {})
    {
        QByteArray params;
        for (qint32 w : words)
            put16(params, quint16(w));
        params += tail;
        if (params.size() % 2)
            params += '\0';
        put32(records, quint32(3 + params.size() / 2));
        put16(records, function);
        records += params;
        return *this;
    }
    QByteArray bytes() const
    {
        QByteArray b;
        if (placeable) {
            // The placeable header is the key, a zero handle, the box as left, top, right, bottom,
            // the units per inch, a reserved dword and the checksum: 22 bytes.
            put32(b, 0x9AC6CDD7);
            put16(b, 0);
            for (int v : {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()})
                put16(b, quint16(v));
            put16(b, inch);
            put32(b, 0);
            put16(b, 0); // checksum, not checked
        }
        put16(b, 1);
        put16(b, 9);
        put16(b, 0x0300);
        // The file size in words counts the 18-byte header, the records and the 6-byte end record,
        // but not the placeable header.
        put32(b, quint32((18 + records.size() + 6) / 2));
        put16(b, objects);
        put32(b, 0);
        put16(b, 0);
        b += records;
        // The end record is 3 words with function 0.
        put32(b, 3);
        put16(b, 0);
        return b;
    }
};

// A COLORREF as the two words WMF records carry.
inline qint32 lo(QColor c) { return qint32(colorRef(c) & 0xFFFF); }
// The high word of a COLORREF holds only blue.
inline qint32 hi(QColor c) { return qint32(colorRef(c) >> 16); }

struct Emf {
    QByteArray records;
    quint16 handles = 8;
    // `count` starts at 1 because the header is a record too.
    int count = 1;
    bool withEof = true;

    // Fields are 32-bit and the tail is padded to a multiple of 4. The size counts the 8 bytes of
    // type and size, so three fields give 20.
    Emf& rec(quint32 type, std::initializer_list<qint32> fields, const QByteArray& tail = {})
    {
        QByteArray body;
        for (qint32 f : fields)
            put32(body, quint32(f));
        body += tail;
        while (body.size() % 4)
            body += '\0';
        put32(records, type);
        put32(records, quint32(8 + body.size()));
        records += body;
        ++count;
        return *this;
    }

    // A 100x100 pixel picture made on a 96 dpi device.
    QByteArray bytes() const
    {
        QByteArray tail = records;
        if (withEof) {
            // This is the EOF record: type 14, size 20, no palette entries, palette offset 0, and
            // the size again in its last dword.
            put32(tail, 14);
            put32(tail, 20);
            put32(tail, 0);
            put32(tail, 0);
            put32(tail, 20);
        }
        QByteArray h;
        put32(h, 1);
        put32(h, 88);
        // The device bounds are 0–99 pixels. The frame is in hundredths of a millimetre: 100 px at
        // 96 dpi is 26.46 mm, so 2646.
        for (qint32 v : {0, 0, 99, 99, 0, 0, 2646, 2646})
            put32(h, quint32(v));
        // The " EMF" signature, version 1.0, total bytes, and a record count that includes the EOF
        // record.
        put32(h, 0x464D4520);
        put32(h, 0x10000);
        put32(h, quint32(88 + tail.size()));
        put32(h, quint32(count + (withEof ? 1 : 0)));
        put16(h, handles);
        put16(h, 0);
        // No description and no palette. The device is 960×960 pixels on 254×254 mm. 254 mm is ten
        // inches, which gives 96 dpi.
        for (qint32 v : {0, 0, 0, 960, 960, 254, 254})
            put32(h, quint32(v));
        return h + tail;
    }
};

} // namespace metafile_builders
