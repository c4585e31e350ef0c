/*
 * Hosts a rich-text editor with two button bars, a third bar of style, font and size boxes, an
 * indent ruler and a docked note editor. The constructor builds the named actions first, then the
 * bars, whose buttons find their actions by derived names, then the layout; it then starts a new
 * document and sets the texts. Edits go through the editor's cursor: action handlers build a
 * format holding only the changed property and merge it. updateFromCursor runs on every cursor or
 * format change and writes the format back into checked actions, boxes and ruler, with updating_
 * guarding against the boxes writing it back again. The event filter on the editor and its
 * viewport sends clipboard keys through the RTF writer and reader, paints paragraph borders over
 * the editor's own painting, handles link clicks, hovering and auto-links, and saves the note
 * editor when it loses focus.
 */
#include "TframeRichView.h"
#include "PlainText.h"
#include "RichViewParts_p.h"
#include "RichViewStyles.h"
#include "RichViewTexts.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include "platform/ui/Ui.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kestro::rtf {

namespace {

// First bar's entries in display order. Names starting with tbSeparator become separator lines;
// every other name becomes a tool button whose action actionOf derives from the name.
const char* const kBar1[] = {
    "tbNew", "tbOpen", "tbExport", "tbSeparator1_1", "tbPageSetup", "tbPrintPreview", "tbQuickPrint",
    "tbSeparator1_2", "tbFind", "tbReplace", "tbSeparator1_3", "tbCut", "tbCopy", "tbPaste", "tbSeparator1_4",
    "tbUndo", "tbRedo", "tbSeparator1_5", "tbInsertPicture", "tbInsertTable", "tbInsertHyperLink",
    "tbInsertSymbol", "tbInsertLine", "tbInsertTextBox", "tbSeparator1_6", "tbStyleTemplates",
    "tbShowSpecialCharacters"};
// Second bar's entries, laid out the same way as kBar1; buildToolBars gives this bar's buttons a
// minimum width of 24.
const char* const kBar2[] = {
    "tbFontBold", "tbFontItalic", "tbFontUnderline", "tbFontStrikeout", "tbFontOverline", "tbSubscript",
    "tbSuperscript", "tbSeparator2_1", "tbHide", "tbSeparator2_2", "tbFontGrowOnePoint", "tbFontShrinkOnePoint",
    "tbSeparator2_3", "tbFontColor", "tbFontBackColor", "tbSeparator2_4", "tbAlignLeft", "tbAlignCenter",
    "tbAlignRight", "tbAlignJustify", "tbAlignDistribute", "tbSeparator2_5", "tbParaBullets", "tbParaNumbering",
    "tbSeparator2_6", "tbIndentDec", "tbIndentInc", "tbSeparator2_7", "tbParaColor"};

// Theme icons where the desktop has them; buttons show a short label otherwise.
const QHash<QString, QString>& iconNames()
{
    // Keys are action object names and values are theme icon names. An action missing from this
    // map, or whose icon the theme lacks, keeps a null icon; its button then shows text and
    // localize gives it a short label.
    static const QHash<QString, QString> h = {
        {"rvActionNew1", "document-new"}, {"rvActionOpen1", "document-open"},
        {"rvActionExport1", "document-save-as"}, {"rvActionPageSetup1", "document-page-setup"},
        {"rvActionPrintPreview1", "document-print-preview"}, {"rvActionQuickPrint1", "document-print"},
        {"rvActionFind1", "edit-find"}, {"rvActionReplace1", "edit-find-replace"},
        {"rvActionCut1", "edit-cut"}, {"rvActionCopy1", "edit-copy"}, {"rvActionPaste1", "edit-paste"},
        {"rvActionUndo1", "edit-undo"}, {"rvActionRedo1", "edit-redo"},
        {"rvActionInsertPicture1", "insert-image"}, {"rvActionInsertTable1", "insert-table"},
        {"rvActionInsertHyperLink1", "insert-link"}, {"rvActionFontBold1", "format-text-bold"},
        {"rvActionFontItalic1", "format-text-italic"}, {"rvActionFontUnderline1", "format-text-underline"},
        {"rvActionFontStrikeout1", "format-text-strikethrough"},
        {"rvActionAlignLeft1", "format-justify-left"}, {"rvActionAlignCenter1", "format-justify-center"},
        {"rvActionAlignRight1", "format-justify-right"}, {"rvActionAlignJustify1", "format-justify-fill"},
        {"rvActionIndentDec1", "format-indent-less"}, {"rvActionIndentInc1", "format-indent-more"},
        {"rvActionSelectAll1", "edit-select-all"}};
    return h;
}

// Drops the two-character button prefix and wraps the rest, so "tbFontBold" becomes
// "rvActionFontBold1". The result may name no registered action, and the lookup then yields null.
QString actionOf(const QString& button)
{
    return QStringLiteral("rvAction") + button.mid(2) + u'1';
}

// Separators get object names so that entries_ and entryOrder_ can record them the same way as
// buttons.
QFrame* separator(const char* name, QWidget* parent)
{
    auto* s = new QFrame(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedWidth(6);
    return s;
}

// Base character format: one family at 10 pt. It is used for the first text style, the cursor of a
// new document and the start of every built-in style.
QTextCharFormat normalFormat()
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    return f;
}

} // namespace

} // namespace kestro::rtf

using namespace kestro;
using namespace kestro::rtf;

// An empty factory makes the other constructor fall back to a plain QTextEdit.
TframeRichView::TframeRichView(QWidget* parent) : TframeRichView(parent, EditorFactory()) {}

TframeRichView::TframeRichView(QWidget* parent, const EditorFactory& makeEditor) : QFrame(parent)
{
    setObjectName(QStringLiteral("TframeRichView"));
    resize(649, 432);
    // The factory may be empty or may return null; either way a plain QTextEdit is made.
    editor_ = makeEditor ? makeEditor(this) : nullptr;
    if (!editor_)
        editor_ = new QTextEdit(this);
    // Reparenting makes the frame own a factory-made editor even if the factory gave it another
    // parent.
    editor_->setParent(this);
    setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // Set on the editor itself, so form fonts given to the frame later do not
    // become the document's default font.
    editor_->setFont(QFont(QStringLiteral("Arial"), 10));
    editor_->setObjectName(QStringLiteral("RichViewEdit"));
    editor_->setAcceptRichText(true);
    editor_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The editor gets key and context-menu events, but QTextEdit delivers paint, mouse and wheel
    // events to its viewport, so both are filtered.
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    // Without tracking, MouseMove would only arrive while a button is held, and hoverLink would
    // not see plain hovering.
    editor_->viewport()->setMouseTracking(true);
    rvPrint_ = new TRVPrint(this);
    rvStyle_ = new TRVStyle(this, this);
    // Owned through its parent; no pointer to it is kept.
    new RichHtmlImporter(editor_, this);
    hideHiddenText(editor_->document());

    // setText applies the first entry to the whole document, so this list must never be empty.
    textStyles_.append({normalFormat(), false});

    // Order matters: buttons look up actions_ by name, so actions come first; buildToolBars
    // creates styles_, which NewDocument fills, so NewDocument must come after both.
    buildActions();
    buildToolBars();
    ruler_ = new RichViewRuler(this);
    // Applies the ruler's three values, rounded to whole units, to every block the selection
    // touches, as one undo step. The test uses <=, so a block that starts exactly at the selection
    // end is included; with no selection, only the caret's block changes.
    ruler_->changed = [this](double left, double first, double right) {
        QTextCursor c = editor_->textCursor();
        c.beginEditBlock();
        QTextDocument* doc = editor_->document();
        for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid() && b.position() <= c.selectionEnd();
             b = b.next()) {
            QTextCursor bc(b);
            QTextBlockFormat bf = b.blockFormat();
            bf.setLeftMargin(qRound(left));
            bf.setTextIndent(qRound(first));
            bf.setRightMargin(qRound(right));
            bc.setBlockFormat(bf);
        }
        c.endEditBlock();
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Bars 1 to 3 sit above the ruler; the editor's stretch factor of 1 gives it all the height
    // left over.
    for (QWidget* bar : bars_)
        layout->addWidget(bar);
    layout->addWidget(ruler_);
    layout->addWidget(editor_, 1);
    // The note editor, docked under the document while a note is edited.
    noteEditor_ = new QTextEdit(this);
    noteEditor_->setObjectName(QStringLiteral("NoteEditor"));
    // Fixed at 100 px so that showing a note takes a known strip from the document area.
    noteEditor_->setFixedHeight(100);
    noteEditor_->setFont(QFont(QStringLiteral("Arial"), 10));
    // Filtered so that losing focus saves the note (see eventFilter).
    noteEditor_->installEventFilter(this);
    noteEditor_->hide();
    layout->addWidget(noteEditor_);

    // Both signals are needed: moving the caret and changing only the typing format each have to
    // refresh the controls.
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TframeRichView::updateFromCursor);
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, &TframeRichView::updateFromCursor);
    connect(editor_, &QTextEdit::textChanged, this, &TframeRichView::documentChanged);
    // A brand-new frame should report no unsaved changes, so the modified flag is cleared after
    // NewDocument.
    NewDocument();
    editor_->document()->setModified(false);
    // Runs last, once every action and bar it labels exists.
    localize();
}

TframeRichView::~TframeRichView() = default;

// Creates an action, registers it in actions_ under its object name and adds it to the frame.
// Registering an existing name replaces the earlier map entry.
QAction* TframeRichView::makeAction(const char* name, bool checkable)
{
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    // With this context, shortcuts fire only while focus is inside this frame, so two frames in
    // one window do not fight over keys.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const QString icon = iconNames().value(a->objectName());
    // An icon is set only when the theme really has it; otherwise the icon stays null and text is
    // shown instead.
    if (!icon.isEmpty() && QIcon::hasThemeIcon(icon))
        a->setIcon(QIcon::fromTheme(icon));
    actions_.insert(a->objectName(), a);
    addAction(a);
    return a;
}

// The handler is copied into the slot, so callers may pass temporaries.
void TframeRichView::bindAction(const char* name, const std::function<void()>& run, bool checkable)
{
    QAction* a = makeAction(name, checkable);
    connect(a, &QAction::triggered, this, [run] { run(); });
}

void TframeRichView::buildActions()
{
    // Handlers that only touch the editor capture its pointer instead of this.
    QTextEdit* e = editor_;
    bindAction("rvActionNew1", [this] { NewDocument(); });
    bindAction("rvActionOpen1", [this] { openFile(); });
    bindAction("rvActionExport1", [this] { exportFile(); });
    bindAction("rvActionPageSetup1", [this] { pageSetup(); });
    bindAction("rvActionPrintPreview1", [this] { printPreview(); });
    bindAction("rvActionQuickPrint1", [this] { quickPrint(); });
    bindAction("rvActionFind1", [this] { findText(false); });
    bindAction("rvActionReplace1", [this] { findText(true); });
    // Cut, Copy and Paste go through copyRich and pasteRich, so the clipboard carries RTF as well
    // as HTML and text.
    bindAction("rvActionCut1", [this] { copyRich(true); });
    bindAction("rvActionCopy1", [this] { copyRich(false); });
    bindAction("rvActionPaste1", [this] { pasteRich(); });
    bindAction("rvActionSelectAll1", [e] { e->selectAll(); });
    bindAction("rvActionUndo1", [e] { e->undo(); });
    bindAction("rvActionRedo1", [e] { e->redo(); });
    bindAction("rvActionInsertPicture1", [this] { insertPictureFromFile(); });
    // The plain button inserts a 2x2 table; the drop-down picker chooses other sizes.
    bindAction("rvActionInsertTable1", [this] { insertTable(2, 2); });
    // An empty or all-blank address does nothing. With a selection, the selected text becomes the
    // link; otherwise the trimmed address is inserted as both the link text and its target.
    bindAction("rvActionInsertHyperLink1", [this] {
        QString url;
        if (Ui::inputQuery(uiText("OpenLinkCaption"),
                           uiText("LinkAddress"), url, this)
            && !url.trimmed().isEmpty()) {
            if (editor_->textCursor().hasSelection())
                SelectionToHyperlink(url.trimmed());
            else
                InsertHyperlink(url.trimmed(), url.trimmed());
        }
    });
    bindAction("rvActionInsertSymbol1", [this] { insertSymbol(); });
    bindAction("rvActionInsertLine1", [this] { insertLine(); });
    // A text box is inserted as a one-cell table; its button is hidden in buildToolBars.
    bindAction("rvActionInsertTextBox1", [this] { insertTable(1, 1); });
    // Lists only the current document's paragraph styles, not character styles, in a menu under
    // the tbStyleTemplates button. Without that button, no menu is shown.
    bindAction("rvActionStyleTemplates1", [this] {
        QMenu menu(this);
        for (const Style& s : DocumentInfo::of(editor_->document())->styles)
            if (!s.character)
                menu.addAction(s.name, this, [this, n = s.name] { applyParagraphStyle(n); });
        if (QWidget* b = entry(QStringLiteral("tbStyleTemplates")))
            menu.exec(b->mapToGlobal(QPoint(0, b->height())));
    });
    bindAction("rvActionShowSpecialCharacters1", [this] {
        QTextOption o = editor_->document()->defaultTextOption();
        // Qt flips a checkable action's state before triggered fires, so the checked state is
        // already the new one.
        const bool on = action(QStringLiteral("rvActionShowSpecialCharacters1"))->isChecked();
        o.setFlags(on ? o.flags() | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                      : o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators));
        editor_->document()->setDefaultTextOption(o);
    }, true);

    // Each toggle starts from an empty format and sets one property from the action's new checked
    // state, so merging leaves every other attribute of the text alone.
    auto toggle = [this](const char* name, const std::function<void(QTextCharFormat&, bool)>& set) {
        bindAction(name, [this, name, set] {
            QTextCharFormat f;
            set(f, action(QString::fromLatin1(name))->isChecked());
            mergeFormat(f);
        }, true);
    };
    toggle("rvActionFontBold1", [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    toggle("rvActionFontItalic1", [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    toggle("rvActionFontUnderline1", [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    toggle("rvActionFontStrikeout1", [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
    toggle("rvActionFontOverline1", [](QTextCharFormat& f, bool on) {
        f.setFontOverline(on);
        // The custom Overline property is set alongside Qt's own overline flag, both from the same
        // state.
        f.setProperty(Overline, on);
    });
    // Subscript and superscript share the vertical alignment, so turning one on replaces the
    // other, and turning either off sets normal alignment.
    toggle("rvActionSubscript1", [](QTextCharFormat& f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    });
    toggle("rvActionSuperscript1", [](QTextCharFormat& f, bool on) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
    });
    toggle("rvActionHide1", [](QTextCharFormat& f, bool on) { f.setProperty(HiddenText, on); });
    // Steps of one point up or down; growFont keeps sizes between 1 and 1638.
    bindAction("rvActionFontGrowOnePoint1", [this] { growFont(1); });
    bindAction("rvActionFontShrinkOnePoint1", [this] { growFont(-1); });
    // The number selects what to colour: 0 text, 1 text background, 2 paragraph background. It
    // also picks the button in chooseColor's table.
    bindAction("rvActionFontColor1", [this] { chooseColor(0); });
    bindAction("rvActionFontBackColor1", [this] { chooseColor(1); });
    bindAction("rvActionParaColor1", [this] { chooseColor(2); });
    // Alignment actions are checkable but not exclusive. updateFromCursor runs after each one so
    // that only the action matching the new alignment stays checked.
    auto align = [this](const char* name, Qt::Alignment a) {
        bindAction(name, [this, a] {
            editor_->setAlignment(a);
            updateFromCursor();
        }, true);
    };
    // AlignAbsolute keeps left and right from swapping in right-to-left text.
    align("rvActionAlignLeft1", Qt::AlignLeft | Qt::AlignAbsolute);
    align("rvActionAlignCenter1", Qt::AlignHCenter);
    align("rvActionAlignRight1", Qt::AlignRight | Qt::AlignAbsolute);
    align("rvActionAlignJustify1", Qt::AlignJustify);
    // Distribute applies plain justification; updateFromCursor always leaves it unchecked.
    align("rvActionAlignDistribute1", Qt::AlignJustify);
    // Each action turns its list style off when the caret's list already has it, and on otherwise.
    bindAction("rvActionParaBullets1", [this] { toggleList(QTextListFormat::ListDisc); }, true);
    bindAction("rvActionParaNumbering1", [this] { toggleList(QTextListFormat::ListDecimal); }, true);
    bindAction("rvActionIndentDec1", [this] { changeIndent(-1); });
    bindAction("rvActionIndentInc1", [this] { changeIndent(1); });
    bindAction("rvActionInsertFootnote1", [this] { insertNote(); });
    bindAction("rvActionEditNote1", [this] { editNote(); });
    bindAction("rvActionFontEx1", [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, editor_->currentFont(), this);
        if (ok) {
            QTextCharFormat cf;
            cf.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly);
            mergeFormat(cf);
        }
    });

    // Copy, Cut, Undo and Redo follow the editor's availability signals.
    connect(editor_, &QTextEdit::copyAvailable, actions_.value(QStringLiteral("rvActionCopy1")), &QAction::setEnabled);
    connect(editor_, &QTextEdit::copyAvailable, actions_.value(QStringLiteral("rvActionCut1")), &QAction::setEnabled);
    connect(editor_, &QTextEdit::undoAvailable, actions_.value(QStringLiteral("rvActionUndo1")), &QAction::setEnabled);
    connect(editor_, &QTextEdit::redoAvailable, actions_.value(QStringLiteral("rvActionRedo1")), &QAction::setEnabled);
    // They start disabled: a fresh document has no selection and no undo history, and the signals
    // only report later changes.
    for (const char* n : {"rvActionCopy1", "rvActionCut1", "rvActionUndo1", "rvActionRedo1"})
        actions_.value(QString::fromLatin1(n))->setEnabled(false);

    // The context menu reuses the toolbar's actions, so checked and enabled states match. Null
    // entries in the table below become separators.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("RVAPopupMenu1"));
    static const char* const menuItems[] = {"rvActionCut1", "rvActionCopy1", "rvActionPaste1", nullptr,
                                            "rvActionSelectAll1", nullptr, "rvActionFontEx1",
                                            "rvActionInsertHyperLink1", "rvActionParaBullets1",
                                            "rvActionParaNumbering1", nullptr, "rvActionInsertFootnote1",
                                            "rvActionEditNote1"};
    for (const char* n : menuItems) {
        if (n)
            popup_->addAction(actions_.value(QString::fromLatin1(n)));
        else
            popup_->addSeparator();
    }
}

// Builds three frames with horizontal rows. The third caption is empty, so localize gives that bar
// no title.
void TframeRichView::buildToolBars()
{
    const char* captions[] = {"Main", "Formatting", ""};
    for (int i = 0; i < 3; ++i) {
        auto* bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("tbToolBar%1").arg(i + 1));
        bar->setProperty("caption", QString::fromLatin1(captions[i]));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(1);
        bars_[i] = bar;
    }
    // Generic over the arrays. Each name is recorded in entries_ for lookup and in entryOrder_ for
    // entryNames, in the order it was added.
    auto addButtons = [this](int bar, const auto& names) {
        auto* row = static_cast<QHBoxLayout*>(bars_[bar]->layout());
        for (const char* name : names) {
            const QString n = QString::fromLatin1(name);
            QWidget* w = nullptr;
            if (n.startsWith(QLatin1String("tbSeparator"))) {
                w = separator(name, bars_[bar]);
            } else {
                auto* b = new QToolButton(bars_[bar]);
                b->setObjectName(n);
                b->setAutoRaise(true);
                b->setDefaultAction(actions_.value(actionOf(n)));
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
                // A button whose action has no icon shows the action's text; a button with no
                // action stays icon-only.
                if (b->defaultAction() && b->defaultAction()->icon().isNull())
                    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
                if (bar == 1)
                    b->setMinimumWidth(24);
                w = b;
            }
            row->addWidget(w);
            entries_.insert(n, w);
            entryOrder_[bar].append(n);
        }
        // The trailing stretch keeps the buttons packed at the left.
        row->addStretch(1);
    };
    addButtons(0, kBar1);
    addButtons(1, kBar2);
    // The text box button is built and listed in the entries but not shown.
    entries_.value(QStringLiteral("tbInsertTextBox"))->setVisible(false);

    // The table button's drop-down: a size picker.
    tableMenu_ = new QMenu(this);
    tableMenu_->setObjectName(QStringLiteral("pmFakeDropDown"));
    auto* pickerAction = new QWidgetAction(tableMenu_);
    auto* picker = new QWidget;
    auto* grid = new QGridLayout(picker);
    grid->setSpacing(1);
    grid->setContentsMargins(2, 2, 2, 2);
    // A 6x6 grid of cells: the cell in row r and column c inserts r+1 rows and c+1 columns. For
    // example, third row and fourth column gives 3 rows and 4 columns.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            auto* cell = new QToolButton(picker);
            cell->setFixedSize(16, 16);
            cell->setToolTip(QStringLiteral("%1 x %2").arg(r + 1).arg(c + 1));
            connect(cell, &QToolButton::clicked, this, [this, r, c] {
                // The menu is closed before inserting, so the table goes into the editor with the
                // popup already gone.
                tableMenu_->close();
                insertTable(r + 1, c + 1);
            });
            grid->addWidget(cell, r, c);
        }
    pickerAction->setDefaultWidget(picker);
    tableMenu_->addAction(pickerAction);
    auto* tableButton = static_cast<QToolButton*>(entries_.value(QStringLiteral("tbInsertTable")));
    tableButton->setMenu(tableMenu_);
    // With MenuButtonPopup, clicking the button runs its action (2x2) and the arrow opens the
    // picker.
    tableButton->setPopupMode(QToolButton::MenuButtonPopup);

    auto* row3 = static_cast<QHBoxLayout*>(bars_[2]->layout());
    // A fixed height of 27 px, a 23-pixel row plus 4.
    bars_[2]->setFixedHeight(23 + 4);
    styles_ = new QComboBox(bars_[2]);
    styles_->setObjectName(QStringLiteral("cmbStyles"));
    styles_->setMinimumWidth(120);
    font_ = new QFontComboBox(bars_[2]);
    font_->setObjectName(QStringLiteral("cmbFont"));
    fontSize_ = new QComboBox(bars_[2]);
    fontSize_->setObjectName(QStringLiteral("cmbFontSize"));
    // Editable, so sizes not in the list can be typed.
    fontSize_->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        fontSize_->addItem(QString::number(s));
    fontSize_->setMaximumWidth(60);
    for (QWidget* w : {static_cast<QWidget*>(styles_), static_cast<QWidget*>(font_), static_cast<QWidget*>(fontSize_)}) {
        row3->addWidget(w);
        entries_.insert(w->objectName(), w);
        entryOrder_[2].append(w->objectName());
    }
    row3->addStretch(1);
    // updateFromCursor sets this box, which emits currentFontChanged. Without the updating_ guard,
    // that would merge the family back into the text.
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (updating_)
            return;
        QTextCharFormat cf;
        cf.setFontFamilies({f.family()});
        mergeFormat(cf);
    });
    // textActivated fires only on user choice or entry, not on setCurrentText. Input that is not a
    // number or lies outside 1 to 1638 is ignored, the same bounds growFont uses.
    connect(fontSize_, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double pt = t.toDouble(&ok);
        if (ok && pt >= 1 && pt <= 1638) {
            QTextCharFormat cf;
            cf.setFontPointSize(pt);
            mergeFormat(cf);
        }
    });
    connect(styles_, &QComboBox::textActivated, this, [this](const QString& name) { applyParagraphStyle(name); });
}

QWidget* TframeRichView::toolBar(int n) const
{
    // Bars are numbered from 1; any other number gives null.
    return n >= 1 && n <= 3 ? bars_[n - 1] : nullptr;
}

QWidget* TframeRichView::ruler() const
{
    return ruler_;
}

QAction* TframeRichView::action(const QString& name) const
{
    return actions_.value(name);
}

QList<QAction*> TframeRichView::editingActions() const
{
    // Order follows the hash, so it is not the order the actions were made.
    return actions_.values();
}

QWidget* TframeRichView::entry(const QString& name) const
{
    return entries_.value(name);
}

QStringList TframeRichView::entryNames(int bar) const
{
    return bar >= 1 && bar <= 3 ? entryOrder_[bar - 1] : QStringList();
}

QString TframeRichView::uiText(const char* key) const
{
    // Only "Russian" selects the Russian texts; every other value selects English.
    return richViewText(QString::fromLatin1(key),
                        language_ == QLatin1String("Russian") ? QStringLiteral("ru") : QStringLiteral("en"));
}

void TframeRichView::localize()
{
    for (QAction* a : std::as_const(actions_)) {
        // Each action's text comes from its own object name. The tooltip repeats the text, and the
        // icon text becomes a short label when there is no icon, which is what text-only buttons
        // show.
        a->setText(uiText(a->objectName().toLatin1().constData()));
        a->setToolTip(a->text());
        a->setIconText(a->icon().isNull() ? richViewLabel(a->objectName()) : a->text());
    }
    for (QWidget* bar : bars_) {
        const QString caption = bar->property("caption").toString();
        // Bars with an empty caption keep their window title untouched.
        if (!caption.isEmpty())
            bar->setWindowTitle(uiText(caption.toLatin1().constData()));
    }
}

void TframeRichView::setLanguage(const QString& language)
{
    // A language we have no texts for shows English.
    const QString l = language.trimmed();
    // The match is a case-insensitive prefix ("russian (Russia)" gives Russian) or a native-script
    // prefix, which is compared case-sensitively. "German" gives English.
    language_ = l.startsWith(QLatin1String("Russian"), Qt::CaseInsensitive) || l.startsWith(QStringLiteral("Русск"))
            ? QStringLiteral("Russian")
            : QStringLiteral("English");
    localize();
}

void TframeRichView::NewDocument()
{
    // Clears the document and sets its defaults, page setup and code page. It rebuilds the
    // built-in styles (Normal, three headings and the character style Hyperlink) and refills the
    // style box with paragraph styles only.
    settle();
    QTextDocument* doc = editor_->document();
    doc->clear();
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    DocumentInfo* info = DocumentInfo::of(doc);
    info->page = PageSetup();
    info->pageSet = false;
    // The 8-bit fall-back of new text follows the user's language.
    info->codePage = language_ == QLatin1String("Russian") ? 1251 : 1252;
    info->styles.clear();
    auto heading = [](const char* name, double pt, bool italic, int level) {
        Style s;
        s.name = QString::fromLatin1(name);
        s.charFormat = normalFormat();
        s.charFormat.setFontPointSize(pt);
        s.charFormat.setFontWeight(QFont::Bold);
        if (italic)
            s.charFormat.setFontItalic(true);
        // Outline levels start at 0, so "heading 1" stores 0; applyParagraphStyle adds 1 back when
        // setting the heading level.
        s.outlineLevel = level - 1;
        s.keepWithNext = true;
        s.blockFormat.setTopMargin(16);
        s.blockFormat.setBottomMargin(4);
        return s;
    };
    Style normal;
    normal.name = QStringLiteral("Normal");
    normal.charFormat = normalFormat();
    info->styles.append(normal);
    info->styles.append(heading("heading 1", 16, false, 1));
    info->styles.append(heading("heading 2", 14, true, 2));
    info->styles.append(heading("heading 3", 13, false, 3));
    Style link;
    link.name = QStringLiteral("Hyperlink");
    link.character = true;
    link.charFormat = normalFormat();
    link.charFormat.setForeground(QColor(0, 0, 255));
    link.charFormat.setFontUnderline(true);
    info->styles.append(link);
    QTextCursor c(doc);
    // Both the cursor and the editor's typing format start as the normal format, so the first
    // typed text uses it.
    c.setCharFormat(normalFormat());
    editor_->setCurrentCharFormat(normalFormat());
    // styles_ must already exist, which is why buildToolBars runs before the first NewDocument.
    styles_->clear();
    for (const Style& s : std::as_const(info->styles))
        if (!s.character)
            styles_->addItem(s.name);
}

// An unknown name does nothing. Otherwise the caret's block format, with the style's name, heading
// level, keep-with-next and vertical margins set, is applied to every block the selection covers.
// The style's character format is merged over the whole of the caret's block and into the typing
// format, all as one undo step.
void TframeRichView::applyParagraphStyle(const QString& name)
{
    DocumentInfo* info = DocumentInfo::of(editor_->document());
    const int i = info->styleIndex(name);
    if (i < 0)
        return;
    const Style& s = info->styles[i];
    QTextCursor c = editor_->textCursor();
    c.beginEditBlock();
    QTextBlockFormat bf = c.blockFormat();
    bf.setProperty(ParaStyleName, s.name);
    // Non-negative outline levels become heading levels 1 and up; a negative level gives 0, which
    // means not a heading.
    bf.setHeadingLevel(s.outlineLevel >= 0 ? s.outlineLevel + 1 : 0);
    bf.setProperty(KeepWithNext, s.keepWithNext);
    bf.setTopMargin(s.blockFormat.topMargin());
    bf.setBottomMargin(s.blockFormat.bottomMargin());
    c.setBlockFormat(bf);
    // A copy, so selecting the whole block does not disturb the user's selection.
    QTextCursor whole = c;
    whole.movePosition(QTextCursor::StartOfBlock);
    whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    whole.mergeCharFormat(s.charFormat);
    c.endEditBlock();
    // Also merged into the typing format, so text typed next follows the style.
    editor_->mergeCurrentCharFormat(s.charFormat);
}

// With a selection, it formats only the selection. Without one, it formats the word under the
// caret, on a copy so the visible cursor is untouched. Either way the format also goes into the
// typing format.
void TframeRichView::mergeFormat(const QTextCharFormat& f)
{
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(f);
    editor_->mergeCurrentCharFormat(f);
}

// Without a selection, only the typing format changes, kept between 1 and 1638 pt (10 pt grows to
// 11).
void TframeRichView::growFont(double points)
{
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection()) {
        QTextCharFormat f;
        f.setFontPointSize(qBound(1.0, editor_->currentCharFormat().font().pointSizeF() + points, 1638.0));
        editor_->mergeCurrentCharFormat(f);
        return;
    }
    // Each run grows from its own size.
    struct Run {
        int start, end;
        double size;
    };
    QList<Run> runs;
    QTextDocument* doc = editor_->document();
    const int from = c.selectionStart(), to = c.selectionEnd();
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Each fragment is clipped to the selection, and a fragment outside it gives an empty
            // range that is skipped.
            const int s0 = qMax(from, fr.position()), e0 = qMin(to, fr.position() + fr.length());
            if (s0 >= e0)
                continue;
            const double size = fr.charFormat().fontPointSize();
            // A size of 0 means the fragment sets none, so the document's default size is the
            // starting point.
            runs.append({s0, e0, size > 0 ? size : doc->defaultFont().pointSizeF()});
        }
    // Every run's merge becomes one undo step.
    c.beginEditBlock();
    for (const Run& r : std::as_const(runs)) {
        QTextCursor rc(doc);
        rc.setPosition(r.start);
        rc.setPosition(r.end, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFontPointSize(qBound(1.0, r.size + points, 1638.0));
        rc.mergeCharFormat(f);
    }
    c.endEditBlock();
}

void TframeRichView::chooseColor(int which)
{
    // The colour dialog opens on the current value of whatever is being coloured.
    const QColor initial = which == 0 ? editor_->textColor()
                         : which == 1 ? editor_->textBackgroundColor()
                                      : editor_->textCursor().blockFormat().background().color();
    // The button that started the picker shows pressed while it is open.
    static const char* const buttons[] = {"tbFontColor", "tbFontBackColor", "tbParaColor"};
    auto* button = qobject_cast<QToolButton*>(entry(QString::fromLatin1(buttons[which])));
    if (button)
        button->setDown(true);
    // The dialog is modal, so the button stays down until it closes.
    const QColor c = QColorDialog::getColor(initial, this);
    if (button)
        button->setDown(false);
    // Cancelling gives an invalid colour and changes nothing.
    if (!c.isValid())
        return;
    if (which == 2) {
        QTextBlockFormat bf;
        bf.setBackground(c);
        // A paragraph background is merged into every block the selection touches.
        editor_->textCursor().mergeBlockFormat(bf);
        return;
    }
    QTextCharFormat f;
    if (which == 0)
        f.setForeground(c);
    else
        f.setBackground(c);
    mergeFormat(f);
}

void TframeRichView::toggleList(int style)
{
    QTextCursor c = editor_->textCursor();
    c.beginEditBlock();
    // Turning off happens only when the caret's list already has the requested style. Asking for
    // bullets inside a numbered list takes the else branch and makes a new bulleted list.
    if (QTextList* list = c.currentList(); list && list->format().style() == QTextListFormat::Style(style)) {
        // Off again: the paragraphs leave the list.
        const int start = c.selectionStart(), end = c.selectionEnd();
        // Every block in the selection range leaves whatever list it belongs to, and its indent is
        // reset to 0 so it does not stay shifted.
        for (QTextBlock b = editor_->document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
            if (QTextList* l = b.textList()) {
                l->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::Style(style));
        lf.setIndent(1);
        // createList builds a new list from the selected blocks at indent level 1.
        c.createList(lf);
    }
    c.endEditBlock();
    // Refreshes the checked state of the bullet and numbering actions.
    updateFromCursor();
}

void TframeRichView::changeIndent(int steps)
{
    QTextCursor c = editor_->textCursor();
    // Inside a list, the indent level of the whole list changes, between 1 and 9, so every item of
    // that list moves.
    if (QTextList* list = c.currentList()) {
        QTextListFormat lf = list->format();
        lf.setIndent(qBound(1, lf.indent() + steps, 9));
        list->setFormat(lf);
        return;
    }
    QTextBlockFormat bf = c.blockFormat();
    // Outside a list, the left margin moves 24 px per step and stops at 0; for example 12 px minus
    // one step gives 0.
    bf.setLeftMargin(qMax(0.0, bf.leftMargin() + steps * 24.0)); // a quarter inch, in pixels
    c.setBlockFormat(bf);
    updateFromCursor();
}

void TframeRichView::insertPictureFromFile()
{
    const QString path = Ui::openFileName(uiText("rvActionInsertPicture1"),
                                          QString(), QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"), this);
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // The header size is read before decoding, so an unreadable size, or one above 20000 on either
    // side, is refused without decoding the pixels.
    const QSize size = reader.size();
    QImage img;
    if (size.isValid() && size.width() <= 20000 && size.height() <= 20000)
        img = reader.read();
    // Reading failures and refused sizes both end here and show the path.
    if (img.isNull()) {
        Ui::message(uiText("Error"),
                    uiText("CannotRead")
                            + u'\r' + path,
                    MsgIcon::Error, MsgOk, this);
        return;
    }
    editor_->textCursor().insertImage(pictureFormat(QFileInfo(path).fileName(), img, 0, false));
}

void TframeRichView::insertTable(int rows, int columns)
{
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    // Rows are kept between 1 and 100 and columns between 1 and 63.
    editor_->textCursor().insertTable(qBound(1, rows, 100), qBound(1, columns, 63), tf);
}

void TframeRichView::insertSymbol()
{
    QString s;
    if (!Ui::inputQuery(uiText("rvActionInsertSymbol1"),
                        uiText("SymbolPrompt"), s, this))
        return;
    s = s.trimmed();
    // Accepts either a typed character or "U+" and a hex code. Codes above U+10FFFF and surrogate
    // codes are refused; "U+263A" becomes that one character.
    if (s.startsWith(QLatin1String("U+"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint code = s.mid(2).toUInt(&ok, 16);
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return;
        const char32_t c32 = code;
        s = QString::fromUcs4(&c32, 1);
    }
    if (!s.isEmpty())
        editor_->textCursor().insertText(s.left(s.front().isHighSurrogate() ? 2 : 1));
}

void TframeRichView::insertLine()
{
    QTextCursor c = editor_->textCursor();
    c.beginEditBlock();
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    rule.setProperty(BorderSides, int(BorderBottom));
    rule.setProperty(BorderWidth, 10);
    // The first new block carries a full-width rule and a bottom border; the empty block after it
    // lets typing continue below the line.
    c.insertBlock(rule);
    c.insertBlock(QTextBlockFormat());
    c.endEditBlock();
    // Moves the visible caret to after the inserted blocks.
    editor_->setTextCursor(c);
}

void TframeRichView::findText(bool replace)
{
    const QString caption = uiText(replace ? "rvActionReplace1" : "rvActionFind1");
    // The search text starts as the current selection; cancelling or an empty search text stops.
    QString what = editor_->textCursor().selectedText();
    if (!Ui::inputQuery(caption, uiText("FindText"), what, this) || what.isEmpty())
        return;
    QString with;
    if (replace && !Ui::inputQuery(caption, uiText("ReplaceWith"), with, this))
        return;
    QTextDocument* doc = editor_->document();
    if (!replace) {
        // Searches forward from the caret, then once more from the start, so a match before the
        // caret is still found.
        QTextCursor found = doc->find(what, editor_->textCursor());
        if (found.isNull())
            found = doc->find(what, 0);
        if (found.isNull())
            Ui::message(caption, uiText("NotFound"), MsgIcon::Information, MsgOk, this);
        else
            editor_->setTextCursor(found);
        return;
    }
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // Each search resumes from the cursor left at the end of the replaced text, so replacing "a"
    // with "aa" does not find its own output. All replacements are grouped into one undo step.
    for (QTextCursor found = doc->find(what, 0); !found.isNull(); found = doc->find(what, found))
        found.insertText(with);
    edit.endEditBlock();
}

void TframeRichView::updateFromCursor()
{
    // updating_ stays true until the end, so the boxes' change signals do not write formats back
    // into the text. setChecked emits toggled but not triggered, so the action handlers do not
    // run.
    updating_ = true;
    const QTextCharFormat f = editor_->currentCharFormat();
    auto check = [this](const char* name, bool on) {
        if (QAction* a = actions_.value(QString::fromLatin1(name)))
            a->setChecked(on);
    };
    // Any weight from DemiBold up counts as bold.
    check("rvActionFontBold1", f.fontWeight() >= QFont::DemiBold);
    check("rvActionFontItalic1", f.fontItalic());
    check("rvActionFontUnderline1", f.fontUnderline());
    check("rvActionFontStrikeout1", f.fontStrikeOut());
    check("rvActionFontOverline1", f.fontOverline());
    check("rvActionSubscript1", f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    check("rvActionSuperscript1", f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    check("rvActionHide1", f.boolProperty(HiddenText));
    const QTextCursor c = editor_->textCursor();
    const Qt::Alignment a = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Left is checked whenever no other horizontal alignment bit is set, which includes unset
    // alignment.
    check("rvActionAlignLeft1", !(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    check("rvActionAlignCenter1", a & Qt::AlignHCenter);
    check("rvActionAlignRight1", a & Qt::AlignRight);
    check("rvActionAlignJustify1", a & Qt::AlignJustify);
    check("rvActionAlignDistribute1", false);
    const QTextList* list = c.currentList();
    check("rvActionParaBullets1", list && list->format().style() == QTextListFormat::ListDisc);
    check("rvActionParaNumbering1", list && list->format().style() == QTextListFormat::ListDecimal);
    const QStringList fam = f.fontFamilies().toStringList();
    // The font box changes only when the format names a family.
    if (!fam.isEmpty())
        font_->setCurrentFont(QFont(fam.first()));
    // A size of 0 means unset, so the document's default size is shown.
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : editor_->document()->defaultFont().pointSizeF();
    fontSize_->setCurrentText(QString::number(pt));
    const QString style = c.blockFormat().stringProperty(ParaStyleName);
    // A block with no style name shows as "Normal".
    styles_->setCurrentText(style.isEmpty() ? QStringLiteral("Normal") : style);
    const QTextBlockFormat bf = c.blockFormat();
    ruler_->setIndents(bf.leftMargin(), bf.textIndent(), bf.rightMargin());
    updating_ = false;
}

// --- document access ---

QString TframeRichView::textRtf() const
{
    // writeRtf's output is 7-bit, so reading it as Latin-1 loses nothing.
    settle();
    return QString::fromLatin1(writeRtf(editor_->document()));
}

void TframeRichView::setTextRtf(const QString& rtf)
{
    settle();
    QTextDocument* doc = editor_->document();
    // What the reader cannot read stays as far as it got.
    loadRtf(doc, rtf);
    // The document is marked modified even when the text loaded is the same as before.
    doc->setModified(true);
}

QString TframeRichView::text() const
{
    settle();
    return plainText(editor_->document());
}

void TframeRichView::setText(const QString& text)
{
    settle();
    QTextDocument* doc = editor_->document();
    setPlainText(doc, text);
    QTextCursor c(doc);
    c.select(QTextCursor::Document);
    // The plain text gets the first text style's format throughout.
    c.setCharFormat(textStyles_.first().format);
    doc->setModified(true);
}

int TframeRichView::selStart() const
{
    settle();
    // Positions are converted into the coordinates that text() counts in, so selStart and
    // selLength match offsets in text().
    return textPosition(editor_->document(), editor_->textCursor().selectionStart());
}

int TframeRichView::selLength() const
{
    settle();
    const QTextCursor c = editor_->textCursor();
    return textPosition(editor_->document(), c.selectionEnd()) - textPosition(editor_->document(), c.selectionStart());
}

void TframeRichView::setSelStart(int start)
{
    settle();
    // Keeps the current length. The start is kept between 0 and the text length and the end stops
    // at the text length: with length 5, text length 20 and start 18, the selection becomes 18 to
    // 20.
    const int length = selLength();
    const int max = int(text().size());
    start = qBound(0, start, max);
    QTextCursor c(editor_->document());
    c.setPosition(documentPosition(editor_->document(), start));
    c.setPosition(documentPosition(editor_->document(), qMin(max, start + length)), QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
}

void TframeRichView::setSelLength(int length)
{
    settle();
    const int start = selStart();
    const int max = int(text().size());
    QTextCursor c(editor_->document());
    c.setPosition(documentPosition(editor_->document(), start));
    // A negative length counts as 0 and the end stops at the text length: start 3, length 100 and
    // text length 20 give 3 to 20.
    c.setPosition(documentPosition(editor_->document(), qBound(start, start + qMax(0, length), max)),
                  QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
}

void TframeRichView::SetFocus()
{
    editor_->setFocus(Qt::OtherFocusReason);
}

bool TframeRichView::CanFocus() const
{
    // Focusable only if the editor is visible, enabled and accepts focus.
    return editor_->isVisible() && editor_->isEnabled() && editor_->focusPolicy() != Qt::NoFocus;
}

bool TframeRichView::isReadOnly() const
{
    return editor_->isReadOnly();
}

void TframeRichView::setReadOnly(bool readOnly)
{
    // Read-only and interaction flags are set together.
    editor_->setReadOnly(readOnly);
    // Links stay clickable in a read-only document.
    editor_->setTextInteractionFlags(readOnly ? Qt::TextBrowserInteraction : Qt::TextEditorInteraction);
}

bool TframeRichView::isRulerVisible() const
{
    // Uses the ruler's own hidden flag, so the answer does not depend on whether the frame itself
    // is shown.
    return !ruler_->isHidden();
}

// Shown already (not hidden) is left alone: showing a child of a window not
// yet on screen polishes it and all its buttons at once, long before it shows.
void TframeRichView::setRulerVisible(bool visible)
{
    if (ruler_->isHidden() == visible)
        ruler_->setVisible(visible);
}

bool TframeRichView::isToolBarVisible(int n) const
{
    // Bars are numbered 1 to 3; any other number reports not visible.
    return n >= 1 && n <= 3 && !bars_[n - 1]->isHidden();
}

void TframeRichView::setToolBarVisible(int n, bool visible)
{
    // Acts only when the state would change, for the reason given above setRulerVisible.
    if (n >= 1 && n <= 3 && bars_[n - 1]->isHidden() == visible)
        bars_[n - 1]->setVisible(visible);
}

// The clipboard carries RTF beside HTML and text, so other programs get the
// formats, and RTF from them is read by our reader.
void TframeRichView::copyRich(bool cut)
{
    QTextCursor c = editor_->textCursor();
    // Nothing is put on the clipboard without a selection.
    if (!c.hasSelection())
        return;
    auto* mime = new QMimeData;
    QString text = c.selectedText();
    // Qt's selection text uses Unicode paragraph and line separators; these become newlines, and
    // object placeholders such as pictures are dropped.
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    text.remove(QChar::ObjectReplacementCharacter);
    mime->setText(text);
    mime->setHtml(c.selection().toHtml());
    const QByteArray rtf = writeRtf(c);
    // The same RTF is offered under both MIME names used for it.
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("application/rtf"), rtf);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
    // In a read-only editor, cut only copies.
    if (cut && !editor_->isReadOnly())
        c.removeSelectedText();
}

void TframeRichView::pasteRich()
{
    if (editor_->isReadOnly())
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime) {
        // Tries the RTF types in order and inserts the first one that isRtf accepts at the caret.
        // The caret then takes the cursor's state after insertRtf.
        for (const QString& type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
            const QByteArray rtf = mime->data(type);
            if (isRtf(rtf)) {
                QTextCursor c = editor_->textCursor();
                kestro::rtf::insertRtf(c, rtf);
                editor_->setTextCursor(c);
                return;
            }
        }
    }
    // Without RTF, the editor's own paste handles HTML or text.
    editor_->paste();
}

bool TframeRichView::editNote()
{
    // Any note already open is saved first, so only one note is edited at a time.
    commitNote();
    // The note mark at the caret, or just before it.
    const QTextCursor c = editor_->textCursor();
    const int pos = c.position();
    const QTextBlock b = c.block();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        // A fragment counts when it contains the caret or ends exactly at it, so a caret just
        // after a note mark finds that mark.
        const bool here = fr.contains(pos) || fr.position() + fr.length() == pos;
        if (!here || !fr.charFormat().hasProperty(FootnoteBody))
            continue;
        noteMark_ = QTextCursor(editor_->document());
        // noteMark_ selects the whole mark fragment, which commitNote later formats.
        noteMark_.setPosition(fr.position());
        noteMark_.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
        noteEditor_->setHtml(fr.charFormat().stringProperty(FootnoteBody));
        // The snapshot is the editor's own serialization after loading, so commitNote can compare
        // like with like; the stored string may be written differently.
        noteShown_ = noteEditor_->toHtml();
        noteEditor_->show();
        noteEditor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void TframeRichView::commitNote()
{
    // With no open note, only the mark is reset and nothing is written.
    if (noteMark_.isNull() || !noteMark_.hasSelection()) {
        noteMark_ = QTextCursor();
        return;
    }
    // Only a changed note changes the document.
    const QString html = noteEditor_->toHtml();
    // Unchanged notes leave the document, and its undo history, alone.
    if (html != noteShown_) {
        QTextCharFormat f;
        f.setProperty(FootnoteBody, html);
        noteMark_.mergeCharFormat(f);
    }
    noteMark_ = QTextCursor();
    noteEditor_->hide();
}

void TframeRichView::insertNote()
{
    commitNote();
    // The new mark is numbered one past the count of fragments that carry a note body; with two
    // existing, it reads "3".
    int count = 0;
    for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(FootnoteBody))
                ++count;
    QTextCursor c = editor_->textCursor();
    QTextCharFormat mark = c.charFormat();
    mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    // The mark keeps the caret's format, raised as superscript, with an empty note body.
    mark.setProperty(FootnoteBody, QString());
    c.insertText(QString::number(count + 1), mark);
    editor_->setTextCursor(c);
    // The typing format drops the note property and the superscript, so text typed after the mark
    // is plain.
    QTextCharFormat after = mark;
    after.clearProperty(FootnoteBody);
    after.setVerticalAlignment(QTextCharFormat::AlignNormal);
    editor_->setCurrentCharFormat(after);
    // The caret now sits right after the new mark, which editNote accepts, so the note editor
    // opens on it.
    editNote();
}

bool TframeRichView::eventFilter(QObject* watched, QEvent* event)
{
    // Until Format the view shows what it showed before the additions.
    if (watched == editor_->viewport() && event->type() == QEvent::Paint && frozen_) {
        // While frozen, the saved pixmap is painted over the base colour and the editor does not
        // paint.
        QPainter p(editor_->viewport());
        p.fillRect(editor_->viewport()->rect(), editor_->viewport()->palette().base());
        p.drawPixmap(0, 0, frozenView_);
        return true;
    }
    // Paragraph borders go over what the editor painted.
    static bool editorPainting = false;
    if (watched == editor_->viewport() && event->type() == QEvent::Paint && !editorPainting) {
        editorPainting = true;
        QCoreApplication::sendEvent(watched, event);
        editorPainting = false;
        QPainter p(editor_->viewport());
        const QPointF offset(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
        // Translating by the scroll offsets maps document coordinates onto the viewport, and area
        // is the visible part of the document.
        p.translate(-offset);
        const QRectF area(offset, QSizeF(editor_->viewport()->size()));
        drawParagraphBorders(p, editor_->document(), area, editor_->cursorForPosition(QPoint(0, 0)).block());
        return true;
    }
    // The user's edit shows what scripts added and not yet formatted.
    if ((watched == editor_ && event->type() == QEvent::KeyPress)
        || (watched == editor_->viewport() && event->type() == QEvent::MouseButtonPress)) {
        // Key or mouse presses while frozen or adding run format() first; the event is not
        // consumed.
        if (frozen_ || adding_)
            format();
    }
    if (watched == editor_->viewport() && event->type() == QEvent::Wheel && wheelStep_ > 0) {
        auto* w = static_cast<QWheelEvent*>(event);
        // Each 120-unit notch scrolls wheelStep_ lines of the editor's font height: with 3 lines
        // at 16 px, one notch down moves 48 px. Deltas under 120, common from touchpads, give 0
        // notches and scroll normally.
        const int notches = w->angleDelta().y() / 120;
        if (notches != 0) {
            QScrollBar* bar = editor_->verticalScrollBar();
            bar->setValue(bar->value() - notches * wheelStep_ * editor_->fontMetrics().height());
            return true;
        }
    }
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Copy and Cut shortcuts are taken over so the clipboard gets RTF. Cut in a read-only
        // editor only copies.
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut)) {
            copyRich(k->matches(QKeySequence::Cut));
            return true;
        }
        if (k->matches(QKeySequence::Paste)) {
            pasteRich();
            return true;
        }
    }
    if (watched == editor_ && event->type() == QEvent::KeyPress && autoLinks_ && !editor_->isReadOnly()) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // A word ends on Return, Enter, Tab, space, comma or semicolon. Ctrl or Alt chords are
        // skipped so shortcuts are not affected.
        const bool ends = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab
                || t == QLatin1String(" ") || t == QLatin1String(",") || t == QLatin1String(";");
        if (ends && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Runs before the key reaches the editor, since the event is not consumed, so the
            // separator is typed after the linked address.
            linkAddressBeforeCaret();
            // End the link at the caret: what is typed next is plain.
            const QTextCharFormat cur = editor_->currentCharFormat();
            if (cur.isAnchor())
                editor_->setCurrentCharFormat(plainFormat(cur));
        }
    }
    // Focus moving to a popup, such as the note editor's own menu, does not save or close the
    // note.
    if (watched == noteEditor_ && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        commitNote();
    if (watched == editor_ && event->type() == QEvent::ContextMenu) {
        // The shared menu replaces the editor's default context menu.
        popup_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QString href = editor_->anchorAt(m->position().toPoint());
        // In an editable document a plain click places the caret; Ctrl+click follows.
        if (!href.isEmpty() && m->button() == Qt::LeftButton
            && (editor_->isReadOnly() || (m->modifiers() & Qt::ControlModifier))
            && !editor_->textCursor().hasSelection()) {
            followLink(href);
            return true;
        }
    }
    // Leave sends (-1, -1) so hoverLink sees a point off the text.
    if (watched == editor_->viewport() && event->type() == QEvent::MouseMove)
        hoverLink(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (watched == editor_->viewport() && event->type() == QEvent::Leave)
        hoverLink(QPoint(-1, -1));
    return QFrame::eventFilter(watched, event);
}
