#pragma once
// The QR-code report object: prints its Text, or a data field's value, as a
// QR code (error correction level L) through libqrencode, opened on first
// use.

#include "platform/report/Report.h"

#include <QImage>
#include <QObject>
#include <QString>

namespace kestro::report {

class TQRcodeParams : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Margin MEMBER Margin)
    Q_PROPERTY(double PixelSize MEMBER PixelSize)
    Q_PROPERTY(TQRCodeEncoding Encoding MEMBER Encoding)
public:
    enum TQRCodeEncoding { qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM };
    Q_ENUM(TQRCodeEncoding)

    explicit TQRcodeParams(QObject* parent = nullptr) : QObject(parent) {}
    int Margin = 2;          // quiet zone in modules; outside 0..100 the encoder's 4
    double PixelSize = 2.0;  // drawn pixels per module at 100 %
    TQRCodeEncoding Encoding = qrAuto;
};

// The modules of a text, quiet zone included (true = dark), row by row.
struct QRMatrix {
    int size = 0;
    std::vector<bool> dark;
    bool at(int row, int column) const { return dark[size_t(row) * size + column]; }
};
// Empty `error` on success.
QRMatrix encodeQR(const QString& text, TQRcodeParams::TQRCodeEncoding encoding, int margin, QString* error);

class TfrxQRcode : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(TQRcodeParams* CodeParams READ CodeParams)
    Q_PROPERTY(QString Description MEMBER Description)
public:
    explicit TfrxQRcode(QObject* parent = nullptr);
    static QString GetDescription() { return QStringLiteral("QR code"); }

    QString Text = QStringLiteral("Zenthra");
    QString Description;
    TQRcodeParams* CodeParams() const { return params_; }

    void GetData() override;
    void Draw(QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY) override;
    void setAttribute(const QString& name, const QString& value) override;
    QString errorText() const override { return error_; }

private:
    TQRcodeParams* params_;
    QString error_;
};

// The object class as the engine's object list holds it (palette picture
// included).
ObjectClass qrCodeObjectClass();

} // namespace kestro::report
