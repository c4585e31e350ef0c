#include "controls/TdbRichEdit.h"

#include "database/SqlText.h"

#include "platform/rtf/RtfWriter.h"

#include <QTextDocument>

TdbRichInnerEdit::TdbRichInnerEdit(TdbRichEdit* owner) : QTextEdit(owner), owner_(owner)
{
    setObjectName(QStringLiteral("RichViewEdit"));
    new kestro::EventTranslator(this, this, false);
    connect(this, &QTextEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

void TdbRichInnerEdit::eventWired(const QString& event)
{
    // Key events handed to the project take over from the frame's own link typing.
    if (event == QLatin1String("OnKeyDown") || event == QLatin1String("OnKeyPress"))
        owner_->setAutoLinks(false);
    if (event == QLatin1String("OnMouseMove")) {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
}

TdbRichEdit::TdbRichEdit(QWidget* parent)
    : TframeRichView(parent, [this](QWidget*) { return new TdbRichInnerEdit(this); }),
      DbControl(this),
      editor_(static_cast<TdbRichInnerEdit*>(editor()))
{
}

QStringList TdbRichEdit::partNames(int toolBar)
{
    static TframeRichView names;
    return names.entryNames(qBound(0, toolBar, 2) + 1);
}

QString TdbRichEdit::sqlValue() const
{
    if (editor_->document()->isEmpty())
        return QStringLiteral("NULL");
    const QString rtf = QString::fromLatin1(kestro::rtf::writeRtf(editor_->document()));
    return u'\'' + kestro::escape_special_characters(rtf) + u'\'';
}
