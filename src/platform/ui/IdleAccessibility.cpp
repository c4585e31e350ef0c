#include "platform/ui/IdleAccessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRect>
#include <QSet>
#include <QString>

namespace kestro {

namespace {

class StandIn;

// Never destroyed: the cache may delete stand-ins of widgets left at exit
// after the program's statics are gone.
QSet<StandIn*>& standIns()
{
    static auto* all = new QSet<StandIn*>;
    return *all;
}

// Invalid on purpose: an event whose interface is invalid carries none.
class StandIn final : public QAccessibleInterface {
public:
    explicit StandIn(QObject* object) : object_(object) { standIns().insert(this); }
    ~StandIn() override { standIns().remove(this); }

    bool isValid() const override { return false; }
    QObject* object() const override { return object_; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }

private:
    QObject* object_;
};

class ReaderWatch final : public QAccessible::ActivationObserver {
public:
    bool active = QAccessible::isActive();

    void accessibilityActiveChanged(bool on) override
    {
        active = on;
        if (!on)
            return;
        // Dropped from the cache, each is deleted; the next question builds the real one.
        const QSet<StandIn*> dropped = standIns();
        for (StandIn* s : dropped)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(s));
    }
};

ReaderWatch* watch = nullptr;

// Asked first, for the object's most derived class.
QAccessibleInterface* standInFactory(const QString&, QObject* object)
{
    if (watch->active || !object || !object->isWidgetType())
        return nullptr;
    return new StandIn(object);
}

} // namespace

void installIdleAccessibility()
{
    if (watch)
        return;
    watch = new ReaderWatch; // lives as long as the program
    QAccessible::installActivationObserver(watch);
    QAccessible::installFactory(standInFactory);
}

} // namespace kestro
