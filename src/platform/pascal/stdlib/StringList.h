#pragma once
// The library's TStrings / TStringList: lines with optional objects, the
// name=value view, delimited text, sorting and files in UTF-8.

#include "platform/core/HandleTable.h"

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

    int count() const { return int(lines.size()); }
    int add(const QString& s, Handle object = 0);   // -1 when ignored as a duplicate
    void insert(int index, const QString& s, Handle object = 0);
    void remove(int index);
    void clear() { lines.clear(); objects.clear(); }
    int indexOf(const QString& s) const;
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
    bool find(const QString& s, int& index) const;   // binary search of a sorted list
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

} // namespace kestro::pascal::lib
