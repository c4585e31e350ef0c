#include "controls/TdbEditCount.h"

#include "controls/detail/Layout.h"

#include <QRegularExpressionValidator>

TdbEditCount::TdbEditCount(QWidget* parent) : QLineEdit(parent), DbControl(this)
{
    setReadOnly(true);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    connect(this, &QLineEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

void TdbEditCount::setAlignment(ctl::TAlignment v)
{
    alignment_ = v;
    QLineEdit::setAlignment(kestro::detail::horizontal(v) | Qt::AlignVCenter);
}

int TdbEditCount::Value() const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    return ok ? v : 0;
}
