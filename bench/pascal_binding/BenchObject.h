#pragma once
#include <QObject>

// The object both sides reach: one published property.
class TBenchObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    int value() const { return value_; }
    void setValue(int v) { value_ = v; }
    int counter = 0;   // behind the registered property
private:
    int value_ = 0;
};
