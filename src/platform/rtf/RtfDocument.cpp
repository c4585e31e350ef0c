/*
 * Keeps one DocumentInfo per QTextDocument as a direct child found by type, so the info is deleted
 * with its document. of() creates it on first use, find() only looks, and styleIndex matches names
 * without regard to case.
 */
#include "RtfDocument.h"

#include <QTextDocument>

namespace kestro::rtf {

DocumentInfo::DocumentInfo(QTextDocument* doc) : QObject(doc)
{
    setObjectName(QStringLiteral("kestroRtfInfo"));
}

DocumentInfo* DocumentInfo::of(QTextDocument* doc)
{
    if (auto* info = doc->findChild<DocumentInfo*>(QString(), Qt::FindDirectChildrenOnly))
        return info;
    return new DocumentInfo(doc);
}

const DocumentInfo* DocumentInfo::find(const QTextDocument* doc)
{
    return doc ? doc->findChild<const DocumentInfo*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int DocumentInfo::styleIndex(const QString& name) const
{
    for (int i = 0; i < styles.size(); ++i)
        if (styles[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace kestro::rtf
