#pragma once
// Creates any of the twenty control classes by its class name.

#include <QString>
#include <QStringList>

class QWidget;

QWidget* createControl(const QString& className, QWidget* parent = nullptr);
const QStringList& controlClassNames();
