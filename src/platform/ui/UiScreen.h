#pragma once
// The shown half of the Ui service: its boxes and dialogs as windows. Ui
// settles the logged mode and the default button first and asks the screen
// only for a box a person answers.

#include "platform/ui/Ui.h"

namespace kestro {

class UiScreen {
public:
    virtual ~UiScreen() = default;
    // `def` is the box's default button, already chosen.
    virtual MsgButton message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                              QWidget* owner, MsgButton def, int timeoutMs, bool foreground) = 0;
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* owner,
                            bool password) = 0;
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner) = 0;
    virtual QStringList openFileNames(const QString& caption, const QString& dir, const QString& filter,
                                      QWidget* owner) = 0;
    // `selectedFilter`, when given, receives the filter entry the user chose.
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner,
                                 QString* selectedFilter = nullptr) = 0;
    virtual bool printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner) = 0;
    virtual QString directory(const QString& caption, const QString& dir, QWidget* owner,
                              const DirectoryOptions& options) = 0;
};

// Boxes and dialogs are shown as windows from now on. A program with windows
// calls it once at start; a console tool does not, so it loads no widget
// library, and a box it does not log answers as if closed at once (with a
// warning).
void installUiScreen();

// The screen Ui asks (null: none).
void setUiScreen(UiScreen* screen);

} // namespace kestro
