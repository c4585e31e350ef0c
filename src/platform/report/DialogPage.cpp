/*
 * Turns a report dialog page node into a modal QDialog. Each child of a known control class
 * becomes a matching Qt widget placed at its Left, Top, Width and Height; children of other
 * classes are skipped. Editable controls register a closure that writes the widget's value back
 * into the node's attribute. The closures run only after the dialog is accepted, so cancelling
 * leaves every attribute as it was.
 */
#include "platform/report/DialogPage_p.h"

#include "platform/ui/Ui.h"
#include "platform/report/Model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <vector>

namespace kestro::report {

bool showDialogPage(Node& page)
{
    QDialog dlg;
    dlg.setWindowTitle(page.attr(QStringLiteral("Caption"), page.name()));
    // Width and Height default to 400 and 300 and are floored at 200 and 100.
    dlg.resize(std::max(200, page.integer(QStringLiteral("Width"), 400)), std::max(100, page.integer(QStringLiteral("Height"), 300)));
    std::vector<std::function<void()>> readBack;
    bool hasButton = false;
    for (auto& cc : page.children) {
        // The closures keep this raw pointer; they run before the function returns, while page
        // still owns the child.
        Node* c = cc.get();
        const QString& cls = c->className;
        QWidget* w = nullptr;
        if (cls == u"TfrxLabelControl") {
            w = new QLabel(Ui::displayText(c->attr(QStringLiteral("Caption"))), &dlg);
        } else if (cls == u"TfrxEditControl" || cls == u"TfrxDateEditControl") {
            // A date edit is a plain line edit over the Date attribute; its text is neither parsed
            // nor checked.
            const QString key = cls == u"TfrxDateEditControl" ? QStringLiteral("Date") : QStringLiteral("Text");
            auto* e = new QLineEdit(c->attr(key), &dlg);
            // Any non-empty PasswordChar hides the input; the character itself is not used.
            if (!c->attr(QStringLiteral("PasswordChar")).isEmpty()) e->setEchoMode(QLineEdit::Password);
            readBack.push_back([c, e, key] { c->set(key, e->text()); });
            w = e;
        } else if (cls == u"TfrxMemoControl") {
            auto* e = new QPlainTextEdit(Ui::displayText(c->attr(QStringLiteral("Lines.Text"))), &dlg);
            readBack.push_back([c, e] { c->set(QStringLiteral("Lines.Text"), e->toPlainText()); });
            w = e;
        } else if (cls == u"TfrxComboBoxControl") {
            auto* e = new QComboBox(&dlg);
            // The combo box is editable for every style except csDropDownList.
            e->setEditable(c->attr(QStringLiteral("Style")) != u"csDropDownList");
            // Empty lines of Items.Text are dropped, so they never become blank items.
            e->addItems(Ui::displayText(c->attr(QStringLiteral("Items.Text"))).split(u'\n', Qt::SkipEmptyParts));
            e->setCurrentText(c->attr(QStringLiteral("Text")));
            readBack.push_back([c, e] { c->set(QStringLiteral("Text"), e->currentText()); });
            w = e;
        } else if (cls == u"TfrxCheckBoxControl") {
            auto* e = new QCheckBox(c->attr(QStringLiteral("Caption")), &dlg);
            e->setChecked(c->flag(QStringLiteral("Checked")));
            // The checked state goes back as the text "True" or "False".
            readBack.push_back([c, e] { c->set(QStringLiteral("Checked"), e->isChecked() ? QStringLiteral("True") : QStringLiteral("False")); });
            w = e;
        } else if (cls == u"TfrxButtonControl") {
            auto* b = new QPushButton(c->attr(QStringLiteral("Caption")).remove(u'&'), &dlg);
            const int result = c->integer(QStringLiteral("ModalResult"));
            // Only ModalResult 1 and 2 are wired; a button with any other value closes nothing.
            if (result == 1) QObject::connect(b, &QPushButton::clicked, &dlg, &QDialog::accept);
            else if (result == 2) QObject::connect(b, &QPushButton::clicked, &dlg, &QDialog::reject);
            b->setDefault(c->flag(QStringLiteral("Default")));
            // Only an accepting button counts, so a page whose buttons all cancel still gets the
            // extra OK button.
            hasButton = hasButton || result == 1;
            w = b;
        }
        if (!w) continue;
        w->setObjectName(c->name());
        // A missing Width or Height falls back to the widget's size hint, and neither is allowed
        // below 10.
        w->setGeometry(c->integer(QStringLiteral("Left")), c->integer(QStringLiteral("Top")),
                       std::max(10, c->integer(QStringLiteral("Width"), w->sizeHint().width())),
                       std::max(10, c->integer(QStringLiteral("Height"), w->sizeHint().height())));
    }
    if (!hasButton) { // a page without an OK button could never be left but by closing it
        auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
        // Placed 90 pixels in from the right edge and 36 up from the bottom, by the size set
        // above.
        ok->move(dlg.width() - 90, dlg.height() - 36);
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    }
    // Every widget is a child of dlg and is deleted with it when the function returns.
    if (dlg.exec() != QDialog::Accepted) return false;
    for (auto& f : readBack) f();
    return true;
}

} // namespace kestro::report
