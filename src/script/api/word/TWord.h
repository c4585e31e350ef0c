#pragma once
// Word-processor documents for scripts: open, create, edit, save and close
// .docx files, edited directly in their package. Every failure is a script
// error. With Visible set, changed documents are handed to the user's
// default program when control returns to the event loop.

#include "platform/docx/Document.h"

#include <QObject>

#include <memory>
#include <vector>

namespace kestro {

namespace api {
class Members;
void wordMembers(Members& c);
} // namespace api

class TWord : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ visible WRITE setVisible)
public:
    TWord();

    bool visible() const;
    void setVisible(bool on);

    void Open(const QString& fileName, bool readOnly);
    bool FindAndReplace(const QString& findText, const QString& replaceText, bool replaceAll);
    bool FindAndInsertPicture(const QString& findText, const QString& pictureFile, bool replaceAll, int width, int height);
    void AddDocument();
    void AddTemplate(const QString& fileName);
    int DocumentsCount() const { return int(docs_.size()); }
    QString GetDocumentName(int index) const;
    void ActivateDocument(int index);
    QString ActiveDocumentText();
    void Insert(const QString& text, int pos);
    void InsertBefore(const QString& text);
    void InsertAfter(const QString& text);
    void InsertFile(const QString& fileName);
    void SetRange(int start, int end);
    void RangeInsertBefore(const QString& text);
    void RangeInsertAfter(const QString& text);
    void SaveAs(const QString& fileName);
    void ActiveDocumentClose();
    void Quit();

    // One open document and what the hand-over knows of it.
    struct Doc {
        std::unique_ptr<docx::Document> doc;
        QString name;             // file name with extension, or "DocumentN"
        QString path;             // the file it came from or was saved to
        bool readOnly = false;
        int selStart = 0, selEnd = 0;
        quint64 version = 1;      // counts the changes
        quint64 handedVersion = 0;
        quint64 savedVersion = 0;
        QString savedPath;
    };
    using DocPtr = std::shared_ptr<Doc>;
    struct HandOver;

private:
    Doc& active();
    DocPtr add(std::unique_ptr<docx::Document> d, const QString& name, const QString& path);
    void changed(const DocPtr& d);
    // Inserts at `pos` of the active document, moving its selection along.
    int insertAt(int pos, const QString& text);
    const DocPtr& byIndex(int index) const;

    std::vector<DocPtr> docs_;      // in opening order
    DocPtr active_;
    std::weak_ptr<Doc> opened_;     // the one the last Open gave
    QString openedName_;            // its name, for the error once it is closed
    int counter_ = 0;               // names DocumentN
    int rangeStart_ = 0, rangeEnd_ = 0;
    std::shared_ptr<HandOver> handOver_;
};

} // namespace kestro
