#pragma once
// The report engine: a report file's model, its data sets, variables and
// report script, prepared into pages that are previewed, printed or
// exported.

#include "platform/core/Variant.h"
#include "platform/report/Model.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPicture>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QPainter;
class QTextDocument;

namespace kestro::sql { class ResultSet; }
namespace kestro::pascal { class Engine; }

namespace kestro::report {

class TfrxReport;
class TfrxView;
class TfrxCustomExportFilter;

// Rows for the report. The sql layer reads forward only, so the rows read
// are kept: second passes, group look-ahead and RecordCount walk them again.
class TfrxDBDataset : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(qint64 DataSet READ DataSet WRITE setDataSet)
public:
    explicit TfrxDBDataset(QObject* parent = nullptr);
    ~TfrxDBDataset() override;

    QString UserName() const { return userName_; }
    void setUserName(const QString& n) { userName_ = n; }
    // A script's data set (its handle) whose rows feed the report; the
    // host's feeder turns it into rows.
    qint64 DataSet() const { return dataSet_; }
    void setDataSet(qint64 handle);
    static inline std::function<void(TfrxDBDataset&, qint64 handle)> dataSetFeeder;
    // Takes the result set; earlier rows are dropped.
    void setResultSet(sql::ResultSet&& rows);
    // Reads a result someone else keeps, from the row it stands on.
    void setResultSet(std::shared_ptr<sql::ResultSet> rows);
    // Lets the result go (the rows read stay readable).
    void Close() { source_.reset(); }
    bool isOpen() const { return bool(source_); }
    // Fixed rows (columns and values), for data a script hands over.
    void setRows(const QStringList& columns, const QVector<VariantArray>& rows);

    const QStringList& columns() const { return columns_; }
    int columnIndex(const QString& name) const; // -1 when unknown; ignoring case
    void first() { pos_ = 0; }
    void next() { ++pos_; }
    void prior() { if (pos_ > 0) --pos_; }
    bool eof();
    int recNo() const { return pos_; }
    void setRecNo(int r) { pos_ = r; }
    int recordCount(); // reads every remaining row
    Variant value(int column);

private:
    bool fetch(int upTo);
    QString userName_;
    qint64 dataSet_ = 0;
    QStringList columns_;
    QVector<VariantArray> rows_;
    std::shared_ptr<sql::ResultSet> source_;
    bool sourceOnRow_ = false; // the next row to read is the current one
    int pos_ = 0;
};

// One thing drawn on a prepared page; rectangles in 96-dpi pixels from the
// paper's top left corner.
struct PreparedItem {
    enum Kind { Text, Line, Rect, RoundRect, Ellipse, Triangle, Picture, CheckBox, Drawing };
    Kind kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    QColor color = Qt::black;
    int hAlign = 0; // 0 left, 1 right, 2 center, 3 block
    int vAlign = 0; // 0 top, 1 bottom, 2 center
    bool wordWrap = true;
    double gapX = 2, gapY = 1;
    QColor fill;
    int frameTyp = 0; // 1 left, 2 right, 4 top, 8 bottom
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    QImage image;
    bool keepAspect = true, stretch = true;
    bool checked = false;
    std::shared_ptr<QPicture> drawing;
    std::shared_ptr<TfrxView> view; // custom objects draw themselves
    std::shared_ptr<QTextDocument> document; // rich text
    QString objectName;
};

struct PreparedPage {
    QSizeF size; // 96-dpi pixels
    QVector<PreparedItem> items;
};

// Base of report object classes, built-in or registered by the host.
class TfrxView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(double Left MEMBER Left)
    Q_PROPERTY(double Top MEMBER Top)
    Q_PROPERTY(double Width MEMBER Width)
    Q_PROPERTY(double Height MEMBER Height)
    Q_PROPERTY(QString DataSetName MEMBER DataSetName)
    Q_PROPERTY(QString DataField MEMBER DataField)
public:
    explicit TfrxView(QObject* parent = nullptr) : QObject(parent) {}
    double Left = 0, Top = 0, Width = 0, Height = 0;
    QString DataSetName, DataField;
    QColor fill;
    int frameTyp = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;

    // Called when the report fills the object.
    virtual void GetData() {}
    // The base draws fill and frame; scale and offset map design pixels to
    // the painter's. The object may set its own Width and Height here.
    virtual void Draw(QPainter& painter, double scaleX, double scaleY, double offsetX, double offsetY);
    // An attribute of the file that names no property ("CodeParams.Margin").
    virtual void setAttribute(const QString& name, const QString& value) { Q_UNUSED(name); Q_UNUSED(value); }
    // The object as the file holds it, child elements included, after its attributes.
    virtual void readObject(const Node& o) { Q_UNUSED(o); }
    // Why the object could not draw itself (a report error); empty when fine.
    virtual QString errorText() const { return {}; }

protected:
    // True when DataSetName and DataField name a field of a bound data set.
    bool IsDataField() const;
    // The field's current value (Null when there is none).
    Variant FieldValue() const;
    QRectF pixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const;

private:
    friend class Preparer;
    TfrxReport* report_ = nullptr;
};

struct ObjectClass {
    QString className, parentName, description;
    QImage paletteImage; // 16 x 16
    std::function<TfrxView*()> create;
};

// An object's font: its own Font.* attributes, else its band's and page's.
QFont objectFont(const Node& o);

// The engine's object list: classes report files may name.
void registerObjectClass(const ObjectClass& cls);
const QVector<ObjectClass>& objectClasses();
// An instance of a registered class with the object's attributes set; null
// for classes the list does not hold.
std::shared_ptr<TfrxView> makeView(const Node& o);

struct UserFunction {
    QString name, declaration, category, description;
};

class TfrxReport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString ScriptText READ ScriptText WRITE setScriptText)
public:
    explicit TfrxReport(QObject* parent = nullptr);
    ~TfrxReport() override;

    // --- file
    // False for a missing file; a file that is not a report raises nothing
    // either: errorText() says "unsupported report file".
    bool LoadFromFile(const QString& path);
    bool LoadFromText(const QByteArray& data, const QString& displayName = QStringLiteral("report"));
    // A failed save keeps the old file; `why` says what went wrong.
    bool SaveToFile(const QString& path, QString* why = nullptr) const;
    void Clear();
    QString FileName() const { return fileName_; }
    void setFileName(const QString& f) { fileName_ = f; }
    QString errorText() const { return error_; }
    Node& model() { return *root_; }
    QString ScriptText() const;
    void setScriptText(const QString& text);

    // --- variables (values are expressions); a name with a leading blank is a category
    QStringList variableNames() const;
    QString variable(const QString& name) const;
    void setVariable(const QString& name, const QString& expression);
    void addCategory(const QString& name);
    void clearVariables();

    // --- data
    void addDataSet(TfrxDBDataset* ds); // not owned
    void removeDataSet(TfrxDBDataset* ds);
    void clearDataSets() { dataSets_.clear(); }
    TfrxDBDataset* dataSet(const QString& userName) const;
    // The listed data sets still alive.
    QVector<TfrxDBDataset*> dataSets() const;

    // --- script
    // Declaration text, category key or text, description; every call goes to onUserFunction.
    void AddFunction(const QString& declaration, const QString& category = {}, const QString& description = {});
    const QVector<UserFunction>& userFunctions() const { return functions_; }
    std::function<Variant(const QString& upperName, const VariantArray& args)> onUserFunction;
    // Called before every object prints; may change the object's attributes.
    std::function<void(Node& object)> onBeforeObjectPrint;
    // Further registrations for each report script engine (classes, objects).
    std::function<void(pascal::Engine&)> onScriptEngine;
    static QString categoryText(const QString& key);
    // Compiles the report script as preparing would, without running it;
    // false with the error's "line:column" and message.
    bool CheckScript(QString& position, QString& message);

    // --- prepare; false when cancelled by a dialog page or failed (errorText)
    bool PrepareReport(bool clearLast = true);
    // What one prepare may run through, band runs (hidden bands too) and
    // printed objects counted together, and where a person sets that (for
    // the message that ends a prepare past it). One for the process; the
    // host sets it from its settings.
    struct PrintLimit {
        qint64 items = 1000000;
        QString setting;
    };
    static void setPrintLimit(const PrintLimit& limit);
    static PrintLimit printLimit();
    std::function<void(int pagesDone)> onProgress;
    const QVector<PreparedPage>& preparedPages() const { return pages_; }
    void clearPrepared() { pages_.clear(); }

    // --- outputs
    void renderPage(QPainter& p, int index, double scale) const; // scale: device px per 96-dpi px
    bool exportPdf(const QString& file, const QString& ownerPassword = {}, const QString& userPassword = {});
    bool exportImages(const QString& file, const QByteArray& format, int dpi, bool separateFiles);
    bool exportHtml(const QString& file);
    bool Print(const QString& printer = QStringLiteral("Default"), int copies = 1, bool showDialog = false);
    // Writes the prepared pages through the filter (Export.h); false when
    // cancelled or failed (errorText()).
    bool Export(TfrxCustomExportFilter* filter);
    // Opens the installed designer on this report (nothing without one).
    void DesignReport(const QString& openDir = {}, const QString& saveDir = {});
    bool ShowReport(); // prepares and shows the preview window
    void ShowPreparedReport();

    pascal::Engine& scriptEngine();

private:
    friend class Preparer;
    friend class TfrxView;
    std::unique_ptr<Node> root_;
    QString fileName_, error_;
    QVector<QPointer<TfrxDBDataset>> dataSets_;   // a script may free one that is still listed
    QVector<UserFunction> functions_;
    QVector<PreparedPage> pages_;
    std::unique_ptr<pascal::Engine> engine_;
};

// The report's way into the printing seam (platform/ui/Printing.h): with
// `showDialog` the print dialog of the Ui service asks first.
class Printing {
public:
    using PagePainter = std::function<void(QPainter& p, int page, double scale)>;
    static bool print(const QString& printer, int copies, const QVector<QSizeF>& pageSizes,
                      const PagePainter& paint, bool showDialog = false, QString* error = nullptr);
    static void setTestDirectory(const QString& dir); // empty: the environment again
    static QString testDirectory();
};

} // namespace kestro::report
