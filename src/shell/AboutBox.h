#pragma once
// The About box: the program's name and version, and a link to the maker's
// page, whose address is [Options] AboutURL of settings.ini (no link when
// it is empty).

#include <QDialog>

namespace kestro {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    static QString makerPage();
};

} // namespace kestro
