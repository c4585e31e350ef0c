#include "controls/TdbFileToDatabase.h"

#include <QAction>

TdbFileToDatabase::TdbFileToDatabase(QWidget* parent)
    : QLineEdit(parent), DbControl(this),
      left_(addAction(QIcon(), QLineEdit::LeadingPosition)),
      right_(addAction(QIcon(), QLineEdit::TrailingPosition))
{
    setReadOnly(true);
    left_->setObjectName(QStringLiteral("LeftButton"));
    right_->setObjectName(QStringLiteral("RightButton"));
    connect(left_, &QAction::triggered, this, [this] { fire(QStringLiteral("OnLeftButtonClick")); });
    connect(right_, &QAction::triggered, this, [this] { fire(QStringLiteral("OnRightButtonClick")); });
    connect(this, &QLineEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

void TdbFileToDatabase::setButtonImages(const QList<QIcon>& images)
{
    left_->setIcon(images.value(4));
    right_->setIcon(images.value(0));
    left_->setVisible(true);
    right_->setVisible(true);
}
