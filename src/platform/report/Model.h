#pragma once
// A report file as read: every element with its attributes in file order,
// known or not, so a designer can write it back unchanged.

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

namespace kestro::report {

struct Node {
    QString className;
    QVector<std::pair<QString, QString>> attrs;
    QString text; // character data of the element, if any
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
    quint32 version = 0; // counts changes, so derived data can be cached

    bool has(const QString& name) const;
    QString attr(const QString& name, const QString& def = {}) const;
    void set(const QString& name, const QString& value);
    // Numbers may be written with "." or "," as decimal separator.
    double number(const QString& name, double def = 0) const;
    int integer(const QString& name, int def = 0) const { return int(number(name, def)); }
    bool flag(const QString& name, bool def = false) const;
    QString name() const { return attr(QStringLiteral("Name")); }

    Node* add(const QString& cls);
    Node* child(const QString& cls) const;
    // Depth-first search by the Name attribute (ignoring case).
    Node* find(const QString& name);
    template <class F> void walk(F&& f)
    {
        f(this);
        for (auto& c : children) c->walk(f);
    }
};

// Names (attributes, columns) are matched ignoring case, one UTF-16 unit
// against one: names of other lengths never match, and most differ in length.
inline bool sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Parses a number written with either decimal separator; false when it is none.
bool parseNumber(const QString& text, double& out);
// Only -?digits([.,]digits)? between blanks, the form most numbers in a
// report file and on its pages take; false for anything else.
bool parsePlainNumber(QStringView text, double& out);
// Colours as project files write them: decimal BGR, "$00BBGGRR", or a cl* name. clNone is invalid.
QColor parseColor(const QString& text, const QColor& def = QColor());

struct LoadResult {
    std::unique_ptr<Node> root;
    QString error; // empty when loaded
    bool missing = false;
};

constexpr int kMaxNesting = 64;
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

LoadResult loadReportFile(const QString& path);
LoadResult loadReportText(const QByteArray& data, const QString& displayName);
// Writes the model back in file form.
QByteArray saveReport(const Node& root);

} // namespace kestro::report
