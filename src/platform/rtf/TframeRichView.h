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
#include <QImage>
#include <QPixmap>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>
#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QPainter;
class QTextEdit;
class QUrl;
class TRVStyle;
class TRVPrint;

namespace kestro::rtf {
class RichViewRuler;
}

// In the global namespace: scripts and the loader know the class by this name.
class TframeRichView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString TextRTF READ textRtf WRITE setTextRtf)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Ruler READ isRulerVisible WRITE setRulerVisible)
    Q_PROPERTY(bool ToolBar1 READ toolBar1 WRITE setToolBar1)
    Q_PROPERTY(bool ToolBar2 READ toolBar2 WRITE setToolBar2)
    Q_PROPERTY(bool ToolBar3 READ toolBar3 WRITE setToolBar3)
    Q_PROPERTY(QObject* RichViewEdit READ editorObject)
public:
    explicit TframeRichView(QWidget* parent = nullptr);
    // A subclass that needs its own editor class makes it here; the editor
    // gets the frame as parent.
    using EditorFactory = std::function<QTextEdit*(QWidget* frame)>;
    TframeRichView(QWidget* parent, const EditorFactory& makeEditor);
    ~TframeRichView() override;

    QTextEdit* editor() const { return editor_; }
    QObject* editorObject() const;
    QWidget* toolBar(int n) const; // 1..3
    QWidget* ruler() const;
    QAction* action(const QString& name) const; // rvActionCopy1, ...
    QList<QAction*> editingActions() const;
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
    bool toolBar1() const { return isToolBarVisible(1); }
    void setToolBar1(bool v) { setToolBarVisible(1, v); }
    bool toolBar2() const { return isToolBarVisible(2); }
    void setToolBar2(bool v) { setToolBarVisible(2, v); }
    bool toolBar3() const { return isToolBarVisible(3); }
    void setToolBar3(bool v) { setToolBarVisible(3, v); }

    // The editor takes the focus / whether it can.
    Q_INVOKABLE void SetFocus();
    Q_INVOKABLE bool CanFocus() const;

    // Starts an empty document with the style templates.
    Q_INVOKABLE void NewDocument();

    // Hyperlinks. Text style 0 is "Normal" (Arial 10).
    Q_INVOKABLE int GetHypertextStyleNo(int styleNo);
    Q_INVOKABLE int GetNonHypertextStyleNo(int styleNo);
    int textStyleCount() const { return int(textStyles_.size()); }
    QTextCharFormat textStyle(int styleNo) const;
    Q_INVOKABLE void AddHyperlink(const QString& s, const QString& url);
    Q_INVOKABLE void SelectionToHyperlink(const QString& url);
    Q_INVOKABLE void InsertHyperlink(const QString& s, const QString& url);
    // Notes: the mark at the caret opens in the note editor docked below;
    // leaving it stores the note back.
    bool editNote();
    void commitNote();
    void insertNote();
    QTextEdit* noteEditor() const { return noteEditor_; }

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

    // --- The document as scripts build and read it (RichViewDocument.cpp) ---
    // Items: a run of one text style within a paragraph, a tab, a picture,
    // or an empty paragraph. Style numbers index textStyle(); paragraph
    // numbers index the style sheet's paragraph styles (0 = "Normal").
    // A paragraph number of -1 continues the last paragraph, 0 or more
    // starts one. The adding members and clearDocument() change the document
    // at once; the view shows it at format() or the user's next edit.
    TRVStyle* rvStyle() const { return rvStyle_; }
    TRVPrint* rvPrint() const { return rvPrint_; }
    int paraStyleCount() const;
    void setTextStyle(int styleNo, const QTextCharFormat& f);
    void clearDocument();
    void addText(const QString& s, int styleNo, int paraNo);
    // Lines (CR LF, LF or CR) as paragraphs, or as line breaks of one.
    void addTextLines(const QString& s, int styleNo, int firstParaNo, int otherParaNo, bool asSingleParagraph);
    void addTab(int styleNo, int paraNo);
    void addPicture(const QString& name, const QImage& image, int paraNo, int vAlign, bool hot);
    // At the caret; false when the image is empty.
    bool insertPicture(const QString& name, const QImage& image, int vAlign);
    void format();
    bool isViewFrozen() const { return frozen_; }
    int itemCount() const;
    void deleteItems(int first, int count);
    // RTF at the end of the document (after clearing when not appending);
    // false when it is no RTF or the reader stopped.
    bool readRtf(const QByteArray& rtf, bool append);
    void readText(const QString& text, int styleNo, int paraNo, bool asSingleParagraph, bool append);
    // HTML bytes in the charset of their byte-order mark or meta tag, else
    // in `legacyCodePage`; relative pictures from `folder`.
    void readHtml(const QByteArray& html, const QString& folder, const QByteArray& legacyCodePage);
    QByteArray rtf(bool selectionOnly) const;
    // Paragraphs end with CR LF; lines wrap at lineWidth characters when > 0;
    // a picture stands as its name unless textOnly.
    QString plainTextOf(int lineWidth, bool selectionOnly, bool textOnly) const;
    struct HtmlOptions {
        QString title, imagesPrefix, extraStyles, externalCss;
    };
    // Pictures are referred to as "<imagesPrefix><n>.png" and handed back in
    // that order, for the caller to write beside the page.
    QString html(const HtmlOptions& options, QList<QImage>* pictures) const;
    enum SearchOption { MatchCase = 1, Down = 2, WholeWord = 4, MultiItem = 8, SmartStart = 16 };
    bool searchText(const QString& s, int options);
    // Inserts at the caret in the current font with the given parts changed:
    // colour -1, size -1, styles -1 and an empty name leave theirs.
    void insertTextEx(const QString& text, int bgrColor, int size, int styles, const QString& fontName);
    void insertText(const QString& text, bool caretBefore);
    bool insertRtf(const QByteArray& rtf);
    enum ClipKind { ClipAll, ClipRtf, ClipText, ClipImage };
    void copyAs(ClipKind kind);
    void pasteAs(ClipKind kind);
    // The picture when the selection is exactly one picture; null otherwise.
    QImage selectedImage() const;
    bool isVScrollVisible() const;
    void setVScrollVisible(bool visible);
    int wheelStep() const { return wheelStep_; }
    void setWheelStep(int lines) { wheelStep_ = lines; }


signals:
    void documentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextStyle {
        QTextCharFormat format;
        bool hypertext = false;
        QTextCharFormat added; // format with the style's number, made on first use
    };
    void buildActions();
    void buildToolBars();
    void bindAction(const char* name, const std::function<void()>& run, bool checkable = false);
    QAction* makeAction(const char* name, bool checkable = false);
    void localize();
    QString uiText(const char* key) const; // in the frame's language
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
    void copyRich(bool cut);
    void pasteRich();
    void hoverLink(const QPoint& pos);
    int styleNumberOf(const TextStyle& s);
    QTextCharFormat hyperFormat(const QTextCharFormat& base, const QString& url) const;
    QTextCharFormat plainFormat(const QTextCharFormat& base) const;

    QTextEdit* editor_ = nullptr;
    QTextEdit* noteEditor_ = nullptr;
    QTextCursor noteMark_;
    QString noteShown_;
    QWidget* bars_[3] = {};
    kestro::rtf::RichViewRuler* ruler_ = nullptr;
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
    void freezeView();
    void settle() const;
    QTextCursor& addCursor();
    void startParagraph(int paraNo);
    const QTextCharFormat& addedFormat(int styleNo);
    QTextImageFormat pictureFormat(const QString& name, const QImage& image, int vAlign, bool hot);
    TRVStyle* rvStyle_ = nullptr;
    TRVPrint* rvPrint_ = nullptr;
    mutable QTextCursor addCursor_;   // open edit block of the adding members
    mutable bool adding_ = false;
    bool frozen_ = false;
    QPixmap frozenView_;      // what the view showed when it froze
    bool stylesChanged_ = false;
    int addParaNo_ = -1;             // the paragraph style of addParaFormat_
    QTextBlockFormat addParaFormat_;
    int wheelStep_ = 3;
};
