#pragma once
// TComponent as the library creates it: a named object with a Tag, owned by
// its parent object.

#include <QObject>

namespace kestro::pascal::lib {

class TComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER tag)
public:
    explicit TComponent(QObject* owner = nullptr) : QObject(owner) {}
    int tag = 0;
};

} // namespace kestro::pascal::lib
