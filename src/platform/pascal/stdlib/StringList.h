#pragma once
// The library's TStrings / TStringList: lines with optional objects, the
// name=value view, delimited text, sorting and files in UTF-8.

#include "platform/handles/HandleTable.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kestro::pascal::lib {

struct StringList {
    QStringList lines;
    QVector<Handle> objects;
    bool sorted = false;
    int duplicates = 0;          // dupIgnore, dupAccept, dupError
    bool caseSensitive = false;
    QChar delimiter = u',';
    QChar quoteChar = u'"';
    QChar nameValueSeparator = u'=';
    bool strictDelimiter = false;
    // A component showing these lines (a memo's): told after each script
    // call on the list, changing or not, so it compares before it redraws.
    std::function<void(const QStringList&)> watcher;

    int count() const { return int(lines.size()); }
    int add(const QString& s, Handle object = 0);   // a sorted list's duplicate ignored: the index of the one there
    void insert(int index, const QString& s, Handle object = 0);
    void remove(int index);
    void move(int from, int to);
    void clear() { lines.clear(); objects.clear(); }
    int indexOf(const QString& s) const;
    int indexOfObject(Handle object) const;
    int indexOfName(const QString& name) const;
    QString name(int index) const;
    QString valueFromIndex(int index) const;
    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    QString text() const;
    void setText(const QString& text);
    QString delimitedText(QChar delimiter, QChar quote, bool commaText) const;
    void setDelimitedText(const QString& text, QChar delimiter, QChar quote, bool strict);
    void sort();
    // Sorts by a comparison of two positions, made on the list as it is at
    // that moment (a script function reads the lines itself): the items
    // change places while it runs.
    void customSort(const std::function<int(int, int)>& compare);
    void exchange(int i, int j);
    // Binary search of a sorted list: the first equal line, or where s would go.
    bool find(const QString& s, int& index) const;
    // UTF-8, or `plain`/`encode` when given; a byte-order mark (UTF-8 or
    // UTF-16) on reading decides the encoding.
    using Decode = QString (*)(const QByteArray&);
    using Encode = QByteArray (*)(const QString&);
    bool loadFromFile(const QString& path, QString& error, Decode plain = nullptr);
    bool saveToFile(const QString& path, QString& error, Encode encode = nullptr) const;
    void checkIndex(int index) const;                // EStringListError when outside
};

// A new TStringList handed to the script, holding `lines`.
Handle newStringList(const QStringList& lines);

// Tells the list's watcher, if it has one, after a call that may have
// changed the list (the library's members call it themselves).
void listCalled(Handle h);

} // namespace kestro::pascal::lib
