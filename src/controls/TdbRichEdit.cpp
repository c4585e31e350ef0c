#include "controls/TdbRichEdit.h"

#include "database/SqlText.h"

#include "platform/rtf/RtfWriter.h"

#include <QComboBox>
#include <QTextDocument>
#include <QToolBar>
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
    layout->setSpacing(0);
    for (int t = 0; t < 3; ++t) {
        toolBars_[t] = new QToolBar(this);
        toolBars_[t]->setObjectName(QStringLiteral("ToolBar%1").arg(t + 1));
        for (const QString& name : partNames(t)) {
            if (name.startsWith(QLatin1String("cmb"))) {
                auto* list = new QComboBox(toolBars_[t]);
                list->setObjectName(name);
                toolBars_[t]->addWidget(list);
            } else if (name.startsWith(QLatin1String("tbSeparator"))) {
                toolBars_[t]->addSeparator()->setObjectName(name);
            } else {
                toolBars_[t]->addAction(name.mid(2))->setObjectName(name);
            }
        }
        layout->addWidget(toolBars_[t]);
    }
    layout->addWidget(editor_);
}

const QStringList& TdbRichEdit::partNames(int toolBar)
{
    static const QStringList bars[3] = {
        {QStringLiteral("tbNew"), QStringLiteral("tbOpen"), QStringLiteral("tbExport"),
         QStringLiteral("tbSeparator1_1"), QStringLiteral("tbPageSetup"), QStringLiteral("tbPrintPreview"),
         QStringLiteral("tbQuickPrint"), QStringLiteral("tbSeparator1_2"), QStringLiteral("tbFind"),
         QStringLiteral("tbReplace"), QStringLiteral("tbSeparator1_3"), QStringLiteral("tbCut"),
         QStringLiteral("tbCopy"), QStringLiteral("tbPaste"), QStringLiteral("tbSeparator1_4"),
         QStringLiteral("tbUndo"), QStringLiteral("tbRedo"), QStringLiteral("tbSeparator1_5"),
         QStringLiteral("tbInsertPicture"), QStringLiteral("tbInsertTable"), QStringLiteral("tbInsertHyperLink"),
         QStringLiteral("tbInsertSymbol"), QStringLiteral("tbInsertLine"), QStringLiteral("tbSeparator1_6"),
         QStringLiteral("tbStyleTemplates"), QStringLiteral("tbShowSpecialCharacters")},
        {QStringLiteral("tbFontBold"), QStringLiteral("tbFontItalic"), QStringLiteral("tbFontUnderline"),
         QStringLiteral("tbFontStrikeout"), QStringLiteral("tbFontOverline"), QStringLiteral("tbSubscript"),
         QStringLiteral("tbSuperscript"), QStringLiteral("tbSeparator2_1"), QStringLiteral("tbHide"),
         QStringLiteral("tbSeparator2_2"), QStringLiteral("tbFontGrowOnePoint"),
         QStringLiteral("tbFontShrinkOnePoint"), QStringLiteral("tbSeparator2_3"), QStringLiteral("tbFontColor"),
         QStringLiteral("tbFontBackColor"), QStringLiteral("tbSeparator2_4"), QStringLiteral("tbAlignLeft"),
         QStringLiteral("tbAlignCenter"), QStringLiteral("tbAlignRight"), QStringLiteral("tbAlignJustify"),
         QStringLiteral("tbAlignDistribute"), QStringLiteral("tbSeparator2_5"), QStringLiteral("tbParaBullets"),
         QStringLiteral("tbParaNumbering"), QStringLiteral("tbSeparator2_6"), QStringLiteral("tbIndentDec"),
         QStringLiteral("tbIndentInc"), QStringLiteral("tbSeparator2_7"), QStringLiteral("tbParaColor")},
        {QStringLiteral("cmbStyles"), QStringLiteral("cmbFont"), QStringLiteral("cmbFontSize")}};
    return bars[qBound(0, toolBar, 2)];
}

bool TdbRichEdit::ToolBar1() const { return !toolBars_[0]->isHidden(); }
void TdbRichEdit::setToolBar1(bool v) { toolBars_[0]->setVisible(v); }
bool TdbRichEdit::ToolBar2() const { return !toolBars_[1]->isHidden(); }
void TdbRichEdit::setToolBar2(bool v) { toolBars_[1]->setVisible(v); }
bool TdbRichEdit::ToolBar3() const { return !toolBars_[2]->isHidden(); }
void TdbRichEdit::setToolBar3(bool v) { toolBars_[2]->setVisible(v); }

QString TdbRichEdit::sqlValue() const
{
    if (editor_->document()->isEmpty())
        return QStringLiteral("NULL");
    const QString rtf = QString::fromLatin1(kestro::rtf::writeRtf(editor_->document()));
    return u'\'' + kestro::escape_special_characters(rtf) + u'\'';
}
