/*
 * Keeps a script's word-processor documents in opening order, with one of them active, and runs
 * every edit, search and insertion through docx::Document on the active document, except the
 * picture search, which works on the document of the last Open. Each Doc counts its changes in
 * version. A HandOver object shared with queued timer callbacks compares that count with
 * handedVersion and, while Visible is on, opens each changed document once the event loop runs,
 * using the saved file when it is current and a private .docx copy otherwise. Formats that need
 * converting go through soffice by way of a copy in a private temp folder, both on reading and on
 * saving. Every failure is thrown as DocxError.
 */
#include "script/api/word/TWord.h"

#include "database/Settings.h"
#include "platform/files/AtomicFile.h"
#include "platform/desktop/Desktop.h"
#include "platform/docx/Converter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

namespace kestro {

using docx::DocxError;

namespace {

// Every error in this class leaves through here as DocxError, which the script members turn into a
// script error.
[[noreturn]] void fail(const QString& message) { throw DocxError(message); }

QString suffixOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// Package formats are read and written directly; the converter formats go through soffice, except
// that a pdf is read directly.
bool isPackage(const QString& ext)
{
    return ext == QLatin1String("docx") || ext == QLatin1String("docm") || ext == QLatin1String("dotx") || ext == QLatin1String("dotm");
}

bool needsConverter(const QString& ext)
{
    return ext == QLatin1String("doc") || ext == QLatin1String("rtf") || ext == QLatin1String("odt") || ext == QLatin1String("pdf");
}

// A private folder of its own inside the per-user temp folder.
std::unique_ptr<QTemporaryDir> privateFolder()
{
    // An empty temp folder from Desktop is refused, so that no file is written relative to the
    // working folder.
    const QString base = Desktop::tempFolder();
    if (base.isEmpty()) fail(QStringLiteral("No private temporary folder is available"));
    // QTemporaryDir fills the XXXXXX with a unique suffix, and it removes the folder and its
    // content when destroyed unless auto-removal is turned off.
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/word-XXXXXX"));
    if (!dir->isValid()) fail(QStringLiteral("Cannot create a temporary folder: %1").arg(dir->errorString()));
    return dir;
}

// Reads a document file: the package formats directly, the others through
// the converter from a copy.
std::unique_ptr<docx::Document> readDocument(const QString& path)
{
    if (!QFileInfo(path).isFile()) fail(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(path));
    const QString ext = suffixOf(path);
    // Package formats, pdf and unknown extensions all go straight to Document::open; only doc, rtf
    // and odt need the converter.
    if (!needsConverter(ext) || ext == QLatin1String("pdf")) return docx::Document::open(path);
    if (!docx::converterAvailable())
        fail(QStringLiteral("Cannot open \"%1\": the %2 format is read through the office converter (soffice), which is not installed")
                 .arg(path, ext.toUpper()));
    // The copy and the converted file live in this folder, which is deleted when dir goes out of
    // scope, after open has returned.
    auto dir = privateFolder();
    const QString copy = dir->path() + QStringLiteral("/source.") + ext;
    if (!QFile::copy(path, copy)) fail(QStringLiteral("Cannot open file \"%1\"").arg(path));
    return docx::Document::open(docx::convert(copy, QStringLiteral("docx"), dir->path(), path));
}

} // namespace

// ---------------------------------------------------------------- hand-over

// Shared with the queued hand-over, which may run after the TWord is freed.
struct TWord::HandOver {
    // Mirrors TWord's Visible; nothing is queued or handed over while it is false.
    bool visible = false;
    // True while a timer is pending, so that many changes within one script step cost only one
    // timer.
    bool scheduled = false;
    // Holds each document at most once; holding them as shared pointers keeps closed documents
    // alive until run.
    std::vector<DocPtr> pending;

    void queue(const DocPtr& d, const std::shared_ptr<HandOver>& self)
    {
        // Skips documents already handed at their current version, such as an unchanged document
        // when Visible is switched on again.
        if (!visible || d->version == d->handedVersion) return;
        if (std::find(pending.begin(), pending.end(), d) == pending.end()) pending.push_back(d);
        if (scheduled) return;
        scheduled = true;
        // The lambda holds self, so the HandOver outlives a deleted TWord until the timer fires.
        QTimer::singleShot(0, QCoreApplication::instance(), [self] { self->run(); });
    }

    void run()
    {
        // Cleared before the work, so that a change made while run is going on schedules a fresh
        // run.
        scheduled = false;
        std::vector<DocPtr> docs;
        docs.swap(pending);
        // If Visible was turned off in the meantime, everything pending is dropped, not kept.
        if (!visible) return;
        for (const DocPtr& d : docs) {
            if (d->version == d->handedVersion) continue;
            // A file written by Open or SaveAs at this very version is opened itself; any later
            // change needs a new copy.
            QString path = d->savedVersion == d->version ? d->savedPath : QString();
            if (path.isEmpty()) path = copyOf(*d);
            // If the copy fails, handedVersion stays behind, so the next change of that document
            // tries again.
            if (path.isEmpty()) continue;
            d->handedVersion = d->version;
            Desktop::open(path);
        }
    }

    // The document written to a private folder under its own name.
    static QString copyOf(Doc& d)
    {
        try {
            auto dir = privateFolder();
            dir->setAutoRemove(false);   // the default program reads it later
            QString name = QFileInfo(d.name).fileName();
            // The content is always written as docx, so "report.rtf" becomes "report.docx" and
            // "Document1" becomes "Document1.docx".
            if (!isPackage(suffixOf(name))) name = QFileInfo(name).completeBaseName() + QStringLiteral(".docx");
            const QString path = dir->path() + u'/' + name;
            // Returns an empty path on failure; the catch keeps a DocxError from escaping into the
            // event loop.
            if (!writeFileAtomically(path, d.doc->toBytes(suffixOf(name)))) return {};
            return path;
        } catch (const DocxError&) {
            return {};
        }
    }
};

// Held through a shared pointer because queued callbacks keep their own reference.
TWord::TWord() : handOver_(std::make_shared<HandOver>()) {}

bool TWord::visible() const { return handOver_->visible; }

void TWord::setVisible(bool on)
{
    handOver_->visible = on;
    // Queues every open document; while hiding, queue returns at once.
    for (const DocPtr& d : docs_) handOver_->queue(d, handOver_);
}

void TWord::changed(const DocPtr& d)
{
    // Each change makes version differ from handedVersion, which is what queue and run test.
    ++d->version;
    handOver_->queue(d, handOver_);
}

// ---------------------------------------------------------------- documents

TWord::DocPtr TWord::add(std::unique_ptr<docx::Document> d, const QString& name, const QString& path)
{
    auto doc = std::make_shared<Doc>();
    doc->doc = std::move(d);
    doc->name = name;
    doc->path = path;
    docs_.push_back(doc);
    active_ = doc;
    // A new document starts at version 1 with handedVersion 0, so a visible TWord shows it at
    // once.
    handOver_->queue(doc, handOver_);
    return doc;
}

TWord::Doc& TWord::active()
{
    if (!active_) fail(QStringLiteral("There is no active document"));
    return *active_;
}

const TWord::DocPtr& TWord::byIndex(int index) const
{
    // Indexes start at 1: with three documents, index 3 is docs_[2], and 0 or 4 fail.
    if (index < 1 || index > int(docs_.size()))
        fail(QStringLiteral("Document index %1 is out of range (1..%2)").arg(index).arg(docs_.size()));
    return docs_[size_t(index - 1)];
}

void TWord::Open(const QString& fileName, bool readOnly)
{
    // opened_ is only a weak pointer, so closing the document is detected later instead of keeping
    // it alive.
    DocPtr d = add(readDocument(fileName), QFileInfo(fileName).fileName(), fileName);
    d->readOnly = readOnly;
    // its own file shows it as it is
    d->savedVersion = d->version;
    d->savedPath = fileName;
    opened_ = d;
    openedName_ = d->name;
}

// counter_ only grows, so a closed DocumentN's name is never given out again.
void TWord::AddDocument() { add(docx::Document::blank(), QStringLiteral("Document%1").arg(++counter_), QString()); }

void TWord::AddTemplate(const QString& fileName)
{
    std::unique_ptr<docx::Document> d = readDocument(fileName);
    d->makeDocument();
    add(std::move(d), QStringLiteral("Document%1").arg(++counter_), QString());
}

QString TWord::GetDocumentName(int index) const { return byIndex(index)->name; }

void TWord::ActivateDocument(int index) { active_ = byIndex(index); }

void TWord::ActiveDocumentClose()
{
    // Called only so that it throws when there is no active document.
    active();
    std::erase(docs_, active_);
    // The document opened last among those left becomes active, not the one active before.
    active_ = docs_.empty() ? nullptr : docs_.back();
}

void TWord::Quit()
{
    // The pending hand-overs still hold their documents, so a hand-over already asked for still
    // opens them.
    docs_.clear();
    active_.reset();
}

// ---------------------------------------------------------------- text

QString TWord::ActiveDocumentText() { return active().doc->text(); }

int TWord::insertAt(int pos, const QString& text)
{
    Doc& d = active();
    // The length difference is taken as the inserted size, which may differ from text.size() when
    // the document splits the text into paragraphs.
    const int before = d.doc->length();
    const int end = d.doc->insert(pos, text);
    const int delta = d.doc->length() - before;
    const int at = end - delta;   // where the text went (the end stands for before the last CR)
    // A selection edge at or after the insertion point moves along: with the selection at 10..15,
    // inserting 3 characters at 12 gives 10..18.
    if (d.selStart >= at) d.selStart += delta;
    if (d.selEnd >= at) d.selEnd += delta;
    changed(active_);
    return end;
}

void TWord::Insert(const QString& text, int pos) { insertAt(pos, text); }
void TWord::InsertBefore(const QString& text) { insertAt(0, text); }
void TWord::InsertAfter(const QString& text) { insertAt(active().doc->length(), text); }

// Stored without checks; it is checked against whichever document is active when a range insert
// runs.
void TWord::SetRange(int start, int end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
}

void TWord::RangeInsertBefore(const QString& text)
{
    if (rangeEnd_ < rangeStart_ || rangeEnd_ > active().doc->length())
        fail(QStringLiteral("The range %1..%2 is outside the document text (0..%3)").arg(rangeStart_).arg(rangeEnd_).arg(active().doc->length()));
    insertAt(rangeStart_, text);
}

void TWord::RangeInsertAfter(const QString& text)
{
    if (rangeStart_ < 0 || rangeEnd_ < rangeStart_)
        fail(QStringLiteral("The range %1..%2 is outside the document text (0..%3)").arg(rangeStart_).arg(rangeEnd_).arg(active().doc->length()));
    insertAt(rangeEnd_, text);
}

bool TWord::FindAndReplace(const QString& findText, const QString& replaceText, bool replaceAll)
{
    Doc& d = active();
    // The search starts after the current selection, so repeated single calls walk through the
    // document.
    int from = d.selEnd;
    bool found = false;
    for (;;) {
        const int at = d.doc->find(findText, from);
        if (at < 0) break;
        const int end = d.doc->replace(at, int(findText.size()), replaceText);
        found = true;
        // A single replacement selects the new text, so the next call continues after it.
        if (!replaceAll) {
            d.selStart = at;
            d.selEnd = end;
            break;
        }
        // Resuming after the inserted text keeps a replacement that contains the search text from
        // matching again and looping.
        from = end;
    }
    if (found) changed(active_);
    return found;
}

bool TWord::FindAndInsertPicture(const QString& findText, const QString& pictureFile, bool replaceAll, int width, int height)
{
    // An empty openedName_ means Open never succeeded on this object; this method ignores the
    // active document.
    if (openedName_.isEmpty()) fail(QStringLiteral("No document is open: FindAndInsertPicture works on the document of the last Open"));
    DocPtr d = opened_.lock();
    // lock alone is not enough, because pending hand-overs can keep a closed document alive, so
    // membership in docs_ is checked too.
    if (!d || std::find(docs_.begin(), docs_.end(), d) == docs_.end())
        fail(QStringLiteral("The document \"%1\" of the last Open has been closed").arg(openedName_));
    docx::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.what = pictureFile;
    bool found = false;
    for (int from = 0;;) {
        const int at = d->doc->find(findText, from);
        if (at < 0) break;
        // The picture file is read once, only at the first match, so a missing picture is no error
        // when nothing matches.
        if (!found) {
            QFile f(pictureFile);
            if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot open file \"%1\". %2").arg(pictureFile, f.errorString()));
            picture.bytes = f.readAll();
        }
        d->doc->replaceByPicture(at, int(findText.size()), picture);
        found = true;
        if (!replaceAll) break;
        // The search goes on one past the match, because the picture took the matched text's
        // place.
        from = at + 1;
    }
    if (found) {
        // the pictures' paragraphs may have moved text under its selection
        d->selStart = std::min(d->selStart, d->doc->length());
        d->selEnd = std::min(d->selEnd, d->doc->length());
        changed(d);
    }
    return found;
}

void TWord::InsertFile(const QString& fileName)
{
    Doc& d = active();
    if (!QFileInfo(fileName).isFile()) fail(QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(fileName));
    const QString ext = suffixOf(fileName);
    int end;
    // Document files are merged in at the end of the selection; any other file is inserted as
    // text.
    if (isPackage(ext) || needsConverter(ext)) {
        const std::unique_ptr<docx::Document> other = readDocument(fileName);
        const int before = d.doc->length();
        end = d.doc->insertDocument(d.selEnd, *other);
        (void)before;
    } else {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        // Text that isn't valid UTF-8 is decoded with the AnsiCodePage codec, or as Latin-1 when
        // Qt doesn't know that codec.
        if (utf8.hasError()) {
            QStringDecoder legacy(AnsiCodePage().constData());
            text = legacy.isValid() ? legacy.decode(bytes) : QString::fromLatin1(bytes);
        }
        end = d.doc->insert(d.selEnd, text);
    }
    // The selection collapses to the end of what was inserted.
    d.selStart = d.selEnd = end;
    changed(active_);
}

void TWord::SaveAs(const QString& fileName)
{
    Doc& d = active();
    if (fileName.trimmed().isEmpty()) fail(QStringLiteral("SaveAs needs a file name"));
    // Absolute paths are compared, so "./a.docx" and the full path count as the same file.
    if (d.readOnly && !d.path.isEmpty() && QFileInfo(fileName).absoluteFilePath() == QFileInfo(d.path).absoluteFilePath())
        fail(QStringLiteral("\"%1\" was opened read-only and cannot be saved over its own file").arg(d.path));
    const QString ext = suffixOf(fileName);
    if (needsConverter(ext)) {
        if (!docx::converterAvailable())
            fail(QStringLiteral("Cannot save \"%1\": the %2 format needs the office converter (soffice), which is not installed")
                     .arg(fileName, ext.toUpper()));
        // The target format is converted from a docx copy in a private folder and then written
        // atomically, so a failed conversion leaves any existing target file untouched.
        auto dir = privateFolder();
        const QString source = dir->path() + QStringLiteral("/document.docx");
        if (!writeFileAtomically(source, d.doc->toBytes(QStringLiteral("docx"))))
            fail(QStringLiteral("Cannot write a temporary copy of the document"));
        QFile converted(docx::convert(source, ext, dir->path(), fileName));
        if (!converted.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read the converted document"));
        QString error;
        if (!writeFileAtomically(fileName, converted.readAll(), &error))
            fail(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
    } else {
        d.doc->save(fileName);
    }
    d.name = QFileInfo(fileName).fileName();
    // Keeps the name used in FindAndInsertPicture's error message in step when the opened document
    // is renamed.
    if (opened_.lock() == active_) openedName_ = d.name;
    d.path = fileName;
    d.readOnly = false;
    // With savedVersion equal to version, the next hand-over opens this file instead of a copy.
    d.savedVersion = d.version;
    d.savedPath = fileName;
}

} // namespace kestro
