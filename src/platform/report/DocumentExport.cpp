// The word-processor and spreadsheet outputs: RTF through our RTF writer,
// ODT and ODS as zipped XML, XLSX through libxlsxwriter. Each writes the
// pages' texts in reading order and their pictures as PNG.

#include "platform/report/DocumentExport_p.h"
#include "platform/report/ExportLayout_p.h"
#include "platform/rtf/CodePages.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/lazy/XlsxLibrary.h"
#include "platform/lazy/ZipLibrary.h"

#include <QBuffer>
#include <QFile>
#include <QTextDocument>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestro::report {

namespace {

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

// The finished part file takes the place of `file`, so a failed write never
// leaves half a document under its name.
bool putInPlace(const QString& part, const QString& file, bool written, QString& error)
{
    if (written) {
        QFile::remove(file);
        written = QFile::rename(part, file);
    }
    if (!written) {
        QFile::remove(part);
        error = QStringLiteral("%1: cannot write").arg(file);
    }
    return written;
}

// Like the zipped outputs: written beside, then put in place.
bool saveBytes(const QString& file, const QByteArray& data, QString& error)
{
    const QString part = file + QStringLiteral(".part");
    QFile f(part);
    const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() && f.flush();
    f.close();
    return putInPlace(part, file, written, error);
}

std::string utf8(const QString& s) { return s.toStdString(); }

// Centimetres for ODF lengths.
QString cm(double px) { return QString::number(px / 96.0 * 2.54, 'f', 3) + QStringLiteral("cm"); }

// --- ODF ---------------------------------------------------------------

// Into a QByteArray, which grows in place where a string would copy, and
// goes to the package as it is.
struct XmlText : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QByteArray xmlOf(const pugi::xml_document& doc)
{
    XmlText w;
    // Started as a block of its own (over the allocator's mapping size): it
    // grows without copying, and once freed the allocator keeps blocks of
    // its size for the next export rather than handing the pages back and
    // faulting them in again.
    w.out.reserve(1 << 20);
    doc.save(w, "", pugi::format_raw);
    return w.out;
}

pugi::xml_node odfRoot(pugi::xml_document& doc, const char* name)
{
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child(name);
    root.append_attribute("xmlns:office") = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    root.append_attribute("xmlns:text") = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
    root.append_attribute("xmlns:table") = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
    root.append_attribute("xmlns:draw") = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
    root.append_attribute("xmlns:svg") = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
    root.append_attribute("xmlns:xlink") = "http://www.w3.org/1999/xlink";
    root.append_attribute("xmlns:style") = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
    root.append_attribute("xmlns:fo") = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
    root.append_attribute("office:version") = "1.2";
    return root;
}

// A picture inside the document: a frame holding the PNG file `path`.
void odfPicture(pugi::xml_node parent, const LayoutCell& cell, const QString& path, int n, const char* anchor)
{
    pugi::xml_node frame = parent.append_child("draw:frame");
    frame.append_attribute("draw:name") = utf8(QStringLiteral("Picture%1").arg(n)).c_str();
    frame.append_attribute("text:anchor-type") = anchor;
    frame.append_attribute("svg:width") = utf8(cm(cell.rect.width())).c_str();
    frame.append_attribute("svg:height") = utf8(cm(cell.rect.height())).c_str();
    pugi::xml_node img = frame.append_child("draw:image");
    img.append_attribute("xlink:href") = utf8(path).c_str();
    img.append_attribute("xlink:type") = "simple";
    img.append_attribute("xlink:show") = "embed";
    img.append_attribute("xlink:actuate") = "onLoad";
}

class OdfPackage {
public:
    explicit OdfPackage(const char* mimeType) : mime_(mimeType) {}
    // Adds a PNG and answers its path inside the package.
    QString addPicture(const QImage& image)
    {
        const QString path = QStringLiteral("Pictures/%1.png").arg(pictures_.size() + 1);
        pictures_.append({path, png(image)});
        return path;
    }
    bool write(const QString& file, const QByteArray& content, QString& error) const
    {
        QByteArray manifest = QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
            "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"") + mime_ +
            QByteArrayLiteral("\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>");
        for (const auto& [path, bytes] : pictures_)
            manifest += QByteArrayLiteral("<manifest:file-entry manifest:full-path=\"") + path.toUtf8() +
                        QByteArrayLiteral("\" manifest:media-type=\"image/png\"/>");
        manifest += QByteArrayLiteral("</manifest:manifest>\n");

        QString why;
        if (!openZipLibrary(why)) {
            error = QStringLiteral("%1: this output needs the ZIP library: %2").arg(file, why);
            return false;
        }
        const QString tmp = file + QStringLiteral(".part");
        QFile::remove(tmp);
        int err = 0;
        zip_t* z = libzip().zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!z) {
            error = QStringLiteral("%1: cannot write").arg(file);
            return false;
        }
        // Buffers must live until zip_close.
        std::vector<QByteArray> keep;
        auto add = [&](const char* name, const QByteArray& data, bool store) {
            keep.push_back(data);
            zip_source_t* src = libzip().zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
            if (!src) return false;
            const zip_int64_t idx = libzip().zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (idx < 0) {
                libzip().zip_source_free(src);
                return false;
            }
            // the mimetype entry comes first and uncompressed, as readers look for it
            if (store) libzip().zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
            return true;
        };
        keep.reserve(4 + pictures_.size());
        bool ok = add("mimetype", mime_, true) &&
                  add("content.xml", content, false) &&
                  add("META-INF/manifest.xml", manifest, false);
        for (const auto& [path, bytes] : pictures_)
            ok = ok && add(path.toUtf8().constData(), bytes, false);
        // a close that fails leaves the archive open: discarded like one never written
        if (!ok || libzip().zip_close(z) != 0) {
            libzip().zip_discard(z);
            ok = false;
        }
        return putInPlace(tmp, file, ok, error);
    }

private:
    QByteArray mime_;
    QVector<std::pair<QString, QByteArray>> pictures_;
};

} // namespace

// Written straight from the rows: one paragraph a row, cells split by tabs,
// a page break before each page's first row, pictures as PNG. A line break
// inside a cell stays a line break of its paragraph.
bool writeRtfDocument(const TfrxReport& report, const QString& file, QString& error)
{
    const ExportLayout layout = layoutOf(report);
    constexpr int kCodePage = 1252;
    rtf::CodePages codePages;
    const QFont font = QTextDocument().defaultFont();
    const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    const QByteArray run = "{\\f0\\fs" + QByteArray::number(std::clamp(int(std::lround(pt * 2)), 2, 3276)) + ' ';
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    rtf::appendRtfText(out, font.family().isEmpty() ? QStringLiteral("Arial") : font.family(), kCodePage, codePages);
    out += ";}}\n{\\colortbl;}\n\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\viewkind4\n";
    for (int p = 0; p < layout.pages.size(); ++p) {
        bool firstRow = true;
        for (const LayoutRow& row : layout.pages[p].rows) {
            out += p > 0 && firstRow ? "\\pard\\plain\\ql\\page\n" : "\\pard\\plain\\ql\n";
            firstRow = false;
            bool inRun = false;
            for (int i = 0; i < row.cells.size(); ++i) {
                const LayoutCell& cell = row.cells[i];
                if (i > 0 || cell.image.isNull()) {
                    if (!inRun) out += run;
                    inRun = true;
                }
                if (i > 0) out += "\\tab ";
                if (cell.image.isNull()) {
                    // the space after a control word is not text: a leading one goes escaped
                    const bool lead = cell.text.startsWith(u' ');
                    if (lead) out += "\\'20";
                    rtf::appendRtfText(out, QStringView(cell.text).sliced(lead ? 1 : 0), kCodePage, codePages);
                    continue;
                }
                if (inRun) out += '}';
                inRun = false;
                rtf::appendRtfPicture(out, "pngblip", png(cell.image), cell.image.width(), cell.image.height(),
                                      int(std::lround(cell.rect.width() * 15)), int(std::lround(cell.rect.height() * 15)));
            }
            if (inRun) out += '}';
            out += "\\par\n";
        }
    }
    out += '}';
    return saveBytes(file, out, error);
}

bool writeOdtDocument(const TfrxReport& report, const QString& file, QString& error)
{
    const ExportLayout layout = layoutOf(report);
    OdfPackage pkg("application/vnd.oasis.opendocument.text");
    pugi::xml_document doc;
    pugi::xml_node root = odfRoot(doc, "office:document-content");
    pugi::xml_node styles = root.append_child("office:automatic-styles");
    pugi::xml_node br = styles.append_child("style:style");
    br.append_attribute("style:name") = "PageBreak";
    br.append_attribute("style:family") = "paragraph";
    br.append_child("style:paragraph-properties").append_attribute("fo:break-before") = "page";
    pugi::xml_node text = root.append_child("office:body").append_child("office:text");
    int pictures = 0;
    for (int p = 0; p < layout.pages.size(); ++p) {
        bool firstBlock = true;
        for (const LayoutRow& row : layout.pages[p].rows) {
            pugi::xml_node para = text.append_child("text:p");
            if (p > 0 && firstBlock) para.append_attribute("text:style-name") = "PageBreak";
            firstBlock = false;
            for (int i = 0; i < row.cells.size(); ++i) {
                if (i > 0) para.append_child("text:tab");
                const LayoutCell& cell = row.cells[i];
                if (!cell.image.isNull()) {
                    odfPicture(para, cell, pkg.addPicture(cell.image), ++pictures, "as-char");
                    continue;
                }
                // line breaks inside a cell stay line breaks
                const QStringList lines = cell.text.split(u'\n');
                for (int l = 0; l < lines.size(); ++l) {
                    if (l > 0) para.append_child("text:line-break");
                    para.append_child(pugi::node_pcdata).set_value(utf8(lines[l]).c_str());
                }
            }
        }
    }
    return pkg.write(file, xmlOf(doc), error);
}

bool writeOdsDocument(const TfrxReport& report, const QString& file, QString& error)
{
    const ExportLayout layout = layoutOf(report);
    OdfPackage pkg("application/vnd.oasis.opendocument.spreadsheet");
    pugi::xml_document doc;
    pugi::xml_node root = odfRoot(doc, "office:document-content");
    pugi::xml_node sheet = root.append_child("office:body").append_child("office:spreadsheet");
    pugi::xml_node table = sheet.append_child("table:table");
    table.append_attribute("table:name") = "Report";
    const int columns = std::max(1, int(layout.columnLefts.size()));
    pugi::xml_node col = table.append_child("table:table-column");
    col.append_attribute("table:number-columns-repeated") = columns;
    int pictures = 0;
    for (const LayoutPage& page : layout.pages) {
        for (const LayoutRow& row : page.rows) {
            pugi::xml_node tr = table.append_child("table:table-row");
            int at = 0;
            for (const LayoutCell& cell : row.cells) {
                // two items in one column: the later one takes the next cell
                if (cell.column > at) {
                    pugi::xml_node gap = tr.append_child("table:table-cell");
                    if (cell.column - at > 1) gap.append_attribute("table:number-columns-repeated") = cell.column - at;
                    at = cell.column;
                }
                pugi::xml_node td = tr.append_child("table:table-cell");
                ++at;
                if (!cell.image.isNull()) {
                    odfPicture(td, cell, pkg.addPicture(cell.image), ++pictures, "paragraph");
                    continue;
                }
                double v = 0;
                if (cellNumber(cell.text, v)) {
                    char number[32];
                    const int length = cellNumberText(v, number);
                    td.append_attribute("office:value-type") = "float";
                    td.append_attribute("office:value").set_value(number, size_t(length));
                } else {
                    td.append_attribute("office:value-type") = "string";
                }
                td.append_child("text:p").append_child(pugi::node_pcdata).set_value(utf8(cell.text).c_str());
            }
        }
    }
    return pkg.write(file, xmlOf(doc), error);
}

// Each cell of the layout with its sheet row and column; cells that would
// share a column move to the next one.
template <class Fn>
void forEachSheetCell(const ExportLayout& layout, Fn fn)
{
    lxw_row_t r = 0;
    for (const LayoutPage& page : layout.pages) {
        for (const LayoutRow& row : page.rows) {
            lxw_col_t at = 0;
            for (const LayoutCell& cell : row.cells) {
                const lxw_col_t c = std::max<lxw_col_t>(at, lxw_col_t(cell.column));
                at = c + 1;
                fn(r, c, cell);
            }
            ++r;
        }
    }
}

bool writeXlsxDocument(const TfrxReport& report, const QString& file, QString& error)
{
    QString why;
    if (!openXlsxLibrary(why)) {
        error = QStringLiteral("%1: this output needs the spreadsheet library: %2").arg(file, why);
        return false;
    }
    const ExportLayout layout = layoutOf(report);
    const QString tmp = file + QStringLiteral(".part");
    const QByteArray path = QFile::encodeName(tmp);
    lxw_workbook* wb = libxlsx().workbook_new(path.constData());
    if (!wb) {
        error = QStringLiteral("%1: cannot write").arg(file);
        return false;
    }
    lxw_worksheet* ws = libxlsx().workbook_add_worksheet(wb, "Report");
    lxw_format* wrap = libxlsx().workbook_add_format(wb);
    libxlsx().format_set_text_wrap(wrap);
    // A number that does not fit its column shows as "###": such a column
    // is as wide as its longest number, whatever the page gave it.
    // Each text is read as a number once; NaN marks the texts that are none.
    QVector<double> numberWidths(layout.columnLefts.size(), 0);
    std::vector<double> numbers;
    forEachSheetCell(layout, [&](lxw_row_t, lxw_col_t c, const LayoutCell& cell) {
        double v = 0;
        if (!cell.image.isNull() || !cellNumber(cell.text, v)) v = std::numeric_limits<double>::quiet_NaN();
        numbers.push_back(v);
        if (std::isnan(v) || c >= lxw_col_t(numberWidths.size())) return;
        double& widest = numberWidths[int(c)];
        // A number read from at most 15 characters is written no longer than
        // it was read: such a cell cannot widen its column past its text.
        if (cell.text.size() <= 15 && cell.text.size() + 2.0 <= widest) return;
        char text[32];
        widest = std::max(widest, cellNumberText(v, text) + 2.0);
    });
    for (int c = 0; c < layout.columnLefts.size(); ++c) {
        const double right = c + 1 < layout.columnLefts.size() ? layout.columnLefts[c + 1] : layout.columnLefts[c] + 100;
        // column widths in characters of about 7 pixels
        const double width = std::max({2.0, (right - layout.columnLefts[c]) / 7.0, numberWidths[c]});
        libxlsx().worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    std::vector<QByteArray> images; // alive until the workbook is closed
    auto number = numbers.cbegin();
    forEachSheetCell(layout, [&](lxw_row_t r, lxw_col_t c, const LayoutCell& cell) {
        const double v = *number++;
        if (!cell.image.isNull()) {
            images.push_back(png(cell.image));
            libxlsx().worksheet_insert_image_buffer(ws, r, c, reinterpret_cast<const unsigned char*>(images.back().constData()),
                                          size_t(images.back().size()));
            return;
        }
        if (!std::isnan(v))
            libxlsx().worksheet_write_number(ws, r, c, v, nullptr);
        else
            libxlsx().worksheet_write_string(ws, r, c, cell.text.toUtf8().constData(), cell.text.contains(u'\n') ? wrap : nullptr);
    });
    return putInPlace(tmp, file, libxlsx().workbook_close(wb) == LXW_NO_ERROR, error);
}

} // namespace kestro::report
