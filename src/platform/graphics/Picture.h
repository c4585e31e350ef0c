#pragma once
// A picture of any kind: holds one graphic, chosen by the file's extension
// or the data's first bytes. A picture may stand for someone else's picture
// (a picture control's): `onChange` then hands every change over.

#include "platform/graphics/Graphic.h"

#include <functional>

namespace kestro::graphics {

class TBitmap;

class TPicture : public QObject {
    Q_OBJECT
public:
    explicit TPicture(QObject* parent = nullptr) : QObject(parent) {}

    TGraphic* graphic() const { return graphic_; }
    // Takes a copy of `g` (null empties the picture).
    void setGraphic(const TGraphic* g);
    // Takes `g` over; `notify`: hand the change over.
    void adopt(std::unique_ptr<TGraphic> g, bool notify = true);
    // The picture as a bitmap: another kind is turned into one, keeping
    // what it shows; an empty picture gets an empty bitmap.
    TBitmap* bitmap();
    void setBitmap(const TBitmap* b);

    int width() const;
    int height() const;
    void loadFromFile(const QString& fileName);
    void saveToFile(const QString& fileName) const;
    void loadFromData(const QByteArray& data);
    QByteArray saveToData() const;
    void assign(const TPicture& other) { setGraphic(other.graphic_); }

    // Runs after every change of the picture or of its graphic.
    void setOnChange(std::function<void(TPicture&)> fn) { onChange_ = std::move(fn); }
    // Whether a change is being handed over now (so the owner does not read it back).
    bool notifying() const { return notifying_; }

private:
    void changed();
    QPointer<TGraphic> graphic_;
    std::function<void(TPicture&)> onChange_;
    bool notifying_ = false;
};

} // namespace kestro::graphics
