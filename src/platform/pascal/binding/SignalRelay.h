#pragma once
// Connects a component's Qt signal named like a registered event (OnClick,
// OnKeyDown, ...) to the binding, so that attaching a script procedure
// reaches a component that announces the event as a signal. The signal's
// arguments are the event's own (after Sender); arguments passed by
// non-const reference receive the adapter's read-back values.

#include "platform/core/Variant.h"

#include <QMetaMethod>
#include <QObject>
#include <functional>
#include <vector>

namespace kestro::pascal::binding {

class SignalRelay : public QObject {
public:
    using Fire = std::function<void(QObject* sender, const QString& event, VariantArray& args)>;
    explicit SignalRelay(Fire fire) : fire_(std::move(fire)) {}

    // Connects `event` of `sender` when it has a signal of that name (letter
    // case aside); false when it has none. Connecting twice is harmless.
    bool connectEvent(QObject* sender, const QString& event);

    int qt_metacall(QMetaObject::Call call, int id, void** args) override;

private:
    struct Slot {
        QObject* sender;
        QString event;
        QMetaMethod signal;
    };
    std::vector<Slot> slots_;
    Fire fire_;
};

} // namespace kestro::pascal::binding
