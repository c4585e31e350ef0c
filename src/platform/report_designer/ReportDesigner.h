#pragma once
// The report designer: a modal window over one TfrxReport. Pages as tabs,
// the canvas, the object inspector, the data tree and the report script;
// File New, Open, Save, Save As and Preview; undo and redo. It knows nothing
// of users: whether Save is allowed comes in with the options.

#include <QDialog>
#include <QHash>
#include <memory>

#include "platform/report_designer/DesignModel.h"

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;

namespace kestro::report {
class TfrxReport;
}

namespace kestro::report::design {

class DesignCanvas;
class PropertyPanel;
class DataTree;

struct DesignerOptions {
    QString openDir, saveDir; // where Open and Save As start
    bool saveAllowed = true;
    QString saveDeniedHint;   // why Save is off
    QWidget* owner = nullptr;
};

// Opens the designer on the report, modal; returns when it is closed.
void designReport(TfrxReport& report, const DesignerOptions& options);

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(TfrxReport& report, const DesignerOptions& options, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    const DesignerOptions& options() const { return options_; }
    DesignCanvas* canvas() const { return canvas_; }
    PropertyPanel* inspector() const { return inspector_; }
    DataTree* dataTree() const { return tree_; }
    QPlainTextEdit* scriptEditor() const { return script_; }
    QTabBar* pageTabs() const { return tabs_; }
    QLabel* statusLabel() const { return status_; }
    // By object name: "fileNew", "fileOpen", "fileSave", "fileSaveAs",
    // "filePreview", "editUndo", "editRedo", "editCopy", "editPaste",
    // "editDelete", "editText", "pageAdd", "pageDelete", "scriptCheck",
    // "band" + class name, "insert" + class name, "snapToGrid".
    QAction* action(const QString& name) const;
    bool isModified() const { return modified_; }

    struct Body; // the window's widgets

    // What the actions do, for the menus and the keys.
    void newReport();
    bool openReport(const QString& path = {});
    bool save();
    bool saveAs(const QString& path = {});
    void preview();
    bool checkScript();
    void undo();
    void redo();
    void copy();
    void paste();
    void addPage();
    void deletePage();
    void addBand(const QString& className);
    void editMemoText(Node* memo);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    static std::unique_ptr<Body> buildBody();
    static void buildMenus(Body& b, QMenuBar* bar);
    static QAction* makeAction(Body& b, const QString& name, const QString& text, const QKeySequence& key = {});
    void connectBody();
    void showPages(int current = 0);
    void showPage(int tab);
    QVector<Node*> pages() const;
    void aboutToChange();
    void changed();
    void restore(const QByteArray& state);
    void syncScript();
    void selectionChanged();
    void updateActions();
    void updateTitle();
    bool askToSave();
    bool writeTo(const QString& path);

    TfrxReport& report_;
    DesignerOptions options_;
    std::unique_ptr<Body> body_;
    DesignCanvas* canvas_;
    PropertyPanel* inspector_;
    DataTree* tree_;
    QPlainTextEdit* script_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    QLabel* status_;
    QHash<QString, QAction*> actions_;
    History history_;
    bool modified_ = false;
    QByteArray clipboard_; // copied objects, as file text
    QString scriptShown_;
};

} // namespace kestro::report::design
