#pragma once
// forms.xml -> the project's forms and controls. The first form element
// configures the main window; every later one becomes a new TAForm. Errors
// name the file, the element path and the attribute; the caller stops
// start-up on them.

#include "loader/ProjectSettings.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestro::loader {

struct LoadError {
    QString file;
    QString elementPath;  // "main/frmOrder/TdbEdit edtQty"; empty for file errors
    QString attribute;    // empty when the error is not about one attribute
    QString message;

    // The text of the error box (CR as line break, as the Ui service expects).
    QString text() const;
};

struct LoadOptions {
    // Logical resolution the Part's own scaling steps use; unset = what Qt
    // reports for the primary screen once its own high-DPI scaling is on.
    std::optional<int> screenDpi;
    // Drops each form's requests to be polished once it is loaded: a form
    // polishes all of its widgets when it first shows, and while thousands
    // of requests wait, every layout request posted scans past them all.
    bool polishWhenShown = false;
};

struct LoadResult {
    bool ok = false;
    LoadError error;
    // Every form of the file in file order, the main window first.
    QList<QWidget*> forms;
    ProjectSettings settings;
};

// Loads `fileName` into `mainForm` and new forms. On an error the forms the
// call created are deleted again and the error is returned; nothing is shown.
LoadResult loadFormsXml(QWidget* mainForm, const QString& fileName, const LoadOptions& options = {});

// The runtime's entry: as above, and an error is shown through the Ui
// service. Returns false when start-up has to stop.
bool LoadFormsXml(QWidget* mainForm, const QString& fileName, const LoadOptions& options = {});

// After loading (also used by the shell for forms it builds itself).
int screenResolution(const LoadOptions& options);
int DpiFontCorrection(int height, int dpi);
// Before a form's controls are made: the font a control without stored font
// settings shows goes on the form's client area once, so that most controls
// inherit it instead of each getting a copy spread through its inner parts.
void ShareDefaultControlFont(QWidget* form, int dpi, bool formScaled);
void ApplyControlFonts(QWidget* form, int dpi);
void ApplyControlFonts(QWidget* form, int dpi, bool formScaled);
void ActivatePageControls(QWidget* form);
// Scales a Scaled form and its controls by dpi/96 when dpi is above 96.
void ScaleForm(QWidget* form, int dpi);

} // namespace kestro::loader
