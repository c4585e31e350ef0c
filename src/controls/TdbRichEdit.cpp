#include "controls/TdbRichEdit.h"

#include "database/SqlText.h"

#include <QVBoxLayout>

TRichViewEdit::TRichViewEdit(TdbRichEdit* owner) : QTextEdit(owner), owner_(owner)
{
    setObjectName(QStringLiteral("RichViewEdit"));
    new kestro::EventTranslator(this, this, false);
    connect(this, &QTextEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

void TRichViewEdit::eventWired(const QString& event)
{
    if (event == QLatin1String("OnMouseMove")) {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
}

TdbRichEdit::TdbRichEdit(QWidget* parent) : QFrame(parent), DbControl(this), editor_(new TRichViewEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
}

const QStringList& TdbRichEdit::buttonNames()
{
    static const QStringList names{
        QStringLiteral("tbNew"), QStringLiteral("tbOpen"), QStringLiteral("tbExport"), QStringLiteral("tbSeparator1_1"),
        QStringLiteral("tbPageSetup"), QStringLiteral("tbPrintPreview"), QStringLiteral("tbQuickPrint"),
        QStringLiteral("tbSeparator1_2"), QStringLiteral("tbFind"), QStringLiteral("tbReplace"),
        QStringLiteral("tbSeparator1_3"), QStringLiteral("tbCut"), QStringLiteral("tbCopy"), QStringLiteral("tbPaste"),
        QStringLiteral("tbSeparator1_4"), QStringLiteral("tbUndo"), QStringLiteral("tbRedo"),
        QStringLiteral("tbSeparator1_5"), QStringLiteral("tbInsertPicture"), QStringLiteral("tbInsertTable"),
        QStringLiteral("tbInsertHyperLink"), QStringLiteral("tbInsertSymbol"), QStringLiteral("tbInsertLine"),
        QStringLiteral("tbSeparator1_6"), QStringLiteral("tbStyleTemplates"), QStringLiteral("tbShowSpecialCharacters"),
        QStringLiteral("tbFontBold"), QStringLiteral("tbFontItalic"), QStringLiteral("tbFontUnderline"),
        QStringLiteral("tbFontStrikeout"), QStringLiteral("tbFontOverline"), QStringLiteral("tbSubscript"),
        QStringLiteral("tbSuperscript"), QStringLiteral("tbSeparator2_1"), QStringLiteral("tbHide"),
        QStringLiteral("tbSeparator2_2"), QStringLiteral("tbFontGrowOnePoint"), QStringLiteral("tbFontShrinkOnePoint"),
        QStringLiteral("tbSeparator2_3"), QStringLiteral("tbFontColor"), QStringLiteral("tbFontBackColor"),
        QStringLiteral("tbSeparator2_4"), QStringLiteral("tbAlignLeft"), QStringLiteral("tbAlignCenter"),
        QStringLiteral("tbAlignRight"), QStringLiteral("tbAlignJustify"), QStringLiteral("tbAlignDistribute"),
        QStringLiteral("tbSeparator2_5"), QStringLiteral("tbParaBullets"), QStringLiteral("tbParaNumbering"),
        QStringLiteral("tbSeparator2_6"), QStringLiteral("tbIndentDec"), QStringLiteral("tbIndentInc"),
        QStringLiteral("tbSeparator2_7"), QStringLiteral("tbParaColor"),
        QStringLiteral("cmbStyles"), QStringLiteral("cmbFont"), QStringLiteral("cmbFontSize")};
    return names;
}

void TdbRichEdit::setButtonVisible(const QString& name, bool visible)
{
    if (visible)
        hiddenButtons_.remove(name);
    else
        hiddenButtons_.insert(name);
}

QString TdbRichEdit::sqlValue() const
{
    const QString t = editor_->toPlainText();
    if (t.isEmpty())
        return QStringLiteral("NULL");
    return u'\'' + kestro::escape_special_characters(t) + u'\'';
}
