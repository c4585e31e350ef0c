#pragma once
// The rich-text editing frame: an editor (RichViewEdit) under three tool bars
// (tbToolBar1..3) and a ruler (RVRuler), with its editing actions.
//
// Every tool-bar entry is a widget named as the button (tbNew, tbSeparator1_1,
// cmbFont, ...) so its visibility can be set by name; the buttons only trigger
// actions of their own (rvActionNew1, rvActionCopy1, ...), which the context
// menu and the shortcuts use too: hiding a button hides neither. Actions are
// created without shortcuts; whoever gives the editor the focus sets them.

#include <QFrame>
#include <QHash>
#include <QTextCharFormat>
#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QTextEdit;
class QUrl;

namespace kestro::rtf {

class RichViewRuler;

class TframeRichView : public QFrame {
    Q_OBJECT
public:
    explicit TframeRichView(QWidget* parent = nullptr);
    ~TframeRichView() override;

    QTextEdit* editor() const { return editor_; }
    QWidget* toolBar(int n) const; // 1..3
    QWidget* ruler() const;
    QAction* action(const QString& name) const; // rvActionCopy1, ...
    QList<QAction*> actions() const;
    QMenu* popupMenu() const { return popup_; }
    // A tool-bar entry (button, separator or box) by name; null when unknown.
    QWidget* entry(const QString& name) const;
    QStringList entryNames(int bar) const;

    // The document.
    QString textRtf() const;
    void setTextRtf(const QString& rtf); // characters beyond the code page stay as they are
    QString text() const;                // paragraphs joined by CR LF
    void setText(const QString& text);
    int selStart() const;                // in text() positions
    void setSelStart(int start);         // keeps the length
    int selLength() const;
    void setSelLength(int length);       // keeps the start
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool isRulerVisible() const;
    void setRulerVisible(bool visible);
    bool isToolBarVisible(int n) const;
    void setToolBarVisible(int n, bool visible);

    // Starts an empty document with the style templates.
    Q_INVOKABLE void NewDocument();

    // Hyperlinks. Text style 0 is "Normal" (Arial 10).
    int GetHypertextStyleNo(int styleNo);
    int GetNonHypertextStyleNo(int styleNo);
    int textStyleCount() const { return int(textStyles_.size()); }
    QTextCharFormat textStyle(int styleNo) const;
    void AddHyperlink(const QString& s, const QString& url);
    void SelectionToHyperlink(const QString& url);
    void InsertHyperlink(const QString& s, const QString& url);
    // Follows a link: http, https and mailto open directly; any other target
    // is confirmed first and opened only as a document, never run.
    void followLink(const QString& href);

    // Typed web addresses become links (before Enter, Tab, space, comma and
    // semicolon) while the frame's own key handling is attached.
    bool autoLinks() const { return autoLinks_; }
    void setAutoLinks(bool on) { autoLinks_ = on; }

    // Texts of the actions: "Russian" (or "Русский") or English for any other name.
    void setLanguage(const QString& language);
    QString language() const { return language_; }

    // Tests replace the desktop's opener to see what would be opened.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpenerForTests(UrlOpener opener);

signals:
    void documentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextStyle {
        QTextCharFormat format;
        bool hypertext = false;
    };
    void buildActions();
    void buildToolBars();
    void bindAction(const char* name, const std::function<void()>& run, bool checkable = false);
    QAction* makeAction(const char* name, bool checkable = false);
    void localize();
    void updateFromCursor();
    void mergeFormat(const QTextCharFormat& f);
    void applyParagraphStyle(const QString& name);
    void toggleList(int style);
    void changeIndent(int steps);
    void growFont(double points);
    void chooseColor(int which);
    void insertPictureFromFile();
    void insertTable(int rows, int columns);
    void insertSymbol();
    void insertLine();
    void findText(bool replace);
    void openFile();
    void exportFile();
    void setPrintTitle(const QString& path);
    void pageSetup();
    void printPreview();
    void quickPrint();
    bool linkAddressBeforeCaret();
    int styleNumberOf(const TextStyle& s);
    QTextCharFormat hyperFormat(const QTextCharFormat& base, const QString& url) const;
    QTextCharFormat plainFormat(const QTextCharFormat& base) const;

    QTextEdit* editor_ = nullptr;
    QWidget* bars_[3] = {};
    RichViewRuler* ruler_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* tableMenu_ = nullptr;
    QComboBox* styles_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QWidget*> entries_;
    QStringList entryOrder_[3];
    QList<TextStyle> textStyles_;
    QString language_ = QStringLiteral("English");
    bool autoLinks_ = true;
    bool updating_ = false;
};

} // namespace kestro::rtf
