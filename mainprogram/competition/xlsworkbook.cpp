/*
 * Appends one row of text cells to the first sheet of an .xlsx workbook. A missing file is created
 * with libxlsxwriter; an existing one is opened as a zip archive with libzip and patched. For an
 * existing file, AppendWorkbookRow reads workbook.xml and its relationships to find the first
 * sheet's part, and collects the shared strings. It then looks for the first row from 2 on whose
 * column A is empty, and streams the sheet XML through writeRow to put inline-string cells there.
 * Last, it replaces the renamed workbook.xml and the sheet in the archive and closes it.
 * firstSheet and writeRow read with namespace processing off, so prefixes and xmlns declarations
 * are written back as they stood.
 */
#include "mainprogram/competition/xlsworkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// Height of row 1 in a new workbook, as passed to worksheet_set_row.
constexpr double HeaderRowHeight = 45;
// Width of column A in a new workbook, as passed to worksheet_set_column.
constexpr double FirstColumnWidth = 60;
// The 1-based row of the first result: row 1 holds the header, and the search for a free row in an
// existing workbook starts here.
constexpr int FirstDataRow = 2;

// ---------------------------------------------------------------- a new workbook

XlsAppendResult createWorkbook(const QString &path, const QStringList &header, const QStringList &cells)
{
    // Ok stays false and Row 0 on every early return; only Error is set there.
    XlsAppendResult r;
    // libxlsxwriter takes a narrow file name, so the path is converted with Qt's file-system
    // encoding.
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(name.constData());
    if (!book) {
        r.Error = QStringLiteral("cannot create ") + path;
        return r;
    }
    // A null name lets libxlsxwriter give the sheet its default name.
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The centred format serves the header row and every header cell but A1, which takes the
    // left-aligned one.
    lxw_format *centre = workbook_add_format(book);
    format_set_text_wrap(centre);
    format_set_align(centre, LXW_ALIGN_VERTICAL_TOP);
    format_set_align(centre, LXW_ALIGN_CENTER);
    lxw_format *left = workbook_add_format(book);
    format_set_text_wrap(left);
    format_set_align(left, LXW_ALIGN_VERTICAL_TOP);
    format_set_align(left, LXW_ALIGN_LEFT);
    // Row 0 carries the centred format as a whole, so header cells left empty below are formatted
    // as well.
    worksheet_set_row(sheet, 0, HeaderRowHeight, centre);
    worksheet_set_column(sheet, 0, 0, FirstColumnWidth, nullptr);
    // Empty header entries leave their cell unwritten.
    for (int c = 0; c < header.size(); ++c)
        if (!header[c].isEmpty())
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].toUtf8().constData(),
                                   c == 0 ? left : centre);
    // libxlsxwriter counts rows from 0, so FirstDataRow - 1 is spreadsheet row 2. Empty cells stay
    // blank.
    for (int c = 0; c < cells.size(); ++c)
        if (!cells[c].isEmpty())
            worksheet_write_string(sheet, FirstDataRow - 1, static_cast<lxw_col_t>(c), cells[c].toUtf8().constData(),
                                   nullptr);
    // Nothing reaches the disk before workbook_close; it writes the file and frees the book, and
    // its error code becomes the library's message.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        r.Error = QString::fromUtf8(lxw_strerror(error));
        return r;
    }
    r.Ok = true;
    // The 1-based row reported to the caller, 2 for a new workbook.
    r.Row = FirstDataRow;
    return r;
}

// ---------------------------------------------------------------- the parts of a workbook

struct ZipCloser {
    // zip_discard drops all staged changes, so every early return in AppendWorkbookRow leaves the
    // file on disk as it was.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// Reads a whole entry into out, sized from zip_stat. It fails when the entry is missing, its size
// is unknown, it cannot be opened, or fewer bytes arrive than stat reported.
bool readEntry(zip_t *z, const QString &entry, QByteArray &out)
{
    const QByteArray name = entry.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t *f = zip_fopen(z, name.constData(), 0);
    if (!f)
        return false;
    out.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return got == static_cast<zip_int64_t>(st.size);
}

// Adds or overwrites an entry with a private copy of data. At least one byte is allocated, so an
// empty entry still gets a buffer.
bool replaceEntry(zip_t *z, const QString &entry, const QByteArray &data)
{
    // libzip reads the buffer when the archive is closed; it owns a copy.
    void *copy = malloc(static_cast<size_t>(std::max<qsizetype>(data.size(), 1)));
    if (!copy)
        return false;
    memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
    // The last argument 1 hands the copy to the source, which frees it later; if no source is
    // made, the copy is still ours and is freed here.
    zip_source_t *src = zip_source_buffer(z, copy, static_cast<zip_uint64_t>(data.size()), 1);
    if (!src) {
        free(copy);
        return false;
    }
    // ZIP_FL_OVERWRITE replaces an entry of the same name. If the add fails, the archive has not
    // taken the source, so it is freed here.
    if (zip_file_add(z, entry.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        return false;
    }
    return true;
}

// Splits "AB12" into column 28 and row 12; false for anything else.
bool splitCellRef(QStringView ref, int &column, int &row)
{
    // Letters are read as base 26 with A = 1, and only ASCII letters count: "AB" gives 1 * 26 + 2
    // = 28.
    column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    // The rest must be a positive integer. So "AB" alone (toInt of an empty string fails) and "12"
    // (no letters) both return false.
    row = ref.mid(i).toInt(&ok);
    return column > 0 && i > 0 && ok && row > 0;
}

// Resolves a relationship target. A target starting with '/' is relative to the package root, so
// only the slash is dropped. Anything else is joined to base and cleaned: base "xl/" and
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml".
QString joinPath(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(base + target);
}

// Writes the element the reader stands on with its attributes (namespace
// declarations included, as the reader sees them without namespace
// processing), letting `change` adjust the attributes first.
template <class Change>
void copyStart(QXmlStreamReader &in, QXmlStreamWriter &out, Change change)
{
    // The attributes are copied so that change can edit them before anything is written.
    QXmlStreamAttributes attrs = in.attributes();
    change(attrs);
    // qualifiedName keeps the prefix as read, so <x:row> is written back as x:row.
    out.writeStartElement(in.qualifiedName().toString());
    for (const QXmlStreamAttribute &a : attrs)
        out.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Start elements go through copyStart so their attributes, xmlns declarations included, are
// written by qualified name; every other token is passed to writeCurrentToken.
void copyToken(QXmlStreamReader &in, QXmlStreamWriter &out)
{
    if (in.tokenType() == QXmlStreamReader::StartElement)
        copyStart(in, out, [](QXmlStreamAttributes &) {});
    else
        out.writeCurrentToken(in);
}

// Returns a copy of attrs with name set to value. A present attribute keeps its place; a missing
// one is appended at the end.
QXmlStreamAttributes withValue(const QXmlStreamAttributes &attrs, const QString &name, const QString &value)
{
    QXmlStreamAttributes result;
    bool found = false;
    for (const QXmlStreamAttribute &a : attrs) {
        if (a.qualifiedName() == name) {
            result.append(name, value);
            found = true;
        } else {
            result.append(a);
        }
    }
    if (!found)
        result.append(name, value);
    return result;
}

struct SheetRef {
    // Path of the sheet's XML inside the archive.
    QString Entry;      // "xl/worksheets/sheet1.xml"
};

// The first sheet of workbook.xml, renamed; its part found through the
// workbook's relationships.
bool firstSheet(const QByteArray &workbook, const QByteArray &rels, SheetRef &sheet, QByteArray &renamed)
{
    // The relationship id of the first sheet, taken from its attribute whose qualified name ends
    // in ":id"; if several do, the last one wins.
    QString relId;
    {
        QXmlStreamReader in(workbook);
        in.setNamespaceProcessing(false);
        // The first pass copies workbook.xml into renamed, token by token.
        QXmlStreamWriter out(&renamed);
        bool done = false;
        while (!in.atEnd()) {
            in.readNext();
            if (in.hasError())
                return false;
            // in.name() is the local name, so <sheet> is found whatever its prefix. Only the first
            // sheet gets the new name; later ones are copied unchanged.
            if (!done && in.tokenType() == QXmlStreamReader::StartElement && in.name() == QLatin1String("sheet")) {
                for (const QXmlStreamAttribute &a : in.attributes())
                    if (a.qualifiedName().endsWith(QLatin1String(":id")))
                        relId = a.value().toString();
                copyStart(in, out, [](QXmlStreamAttributes &a) {
                    a = withValue(a, QStringLiteral("name"), QString::fromLatin1(XlsSheetName));
                });
                done = true;
                // Skipping copyToken keeps the start tag from being written twice; its end tag is
                // copied later in the usual way.
                continue;
            }
            if (in.tokenType() != QXmlStreamReader::Invalid)
                copyToken(in, out);
        }
        // Without a sheet or its id there is nothing to look up, so the relationships are not
        // read.
        if (!done || relId.isEmpty())
            return false;
    }
    // The second pass looks for the Relationship whose Id matches relId.
    QXmlStreamReader in(rels);
    while (!in.atEnd()) {
        in.readNext();
        if (in.hasError())
            return false;
        if (in.tokenType() == QXmlStreamReader::StartElement && in.name() == QLatin1String("Relationship")
            && in.attributes().value(QLatin1String("Id")) == relId) {
            // The targets in workbook.xml's relationships are resolved from the xl/ folder, where
            // workbook.xml lies.
            sheet.Entry = joinPath(QStringLiteral("xl/"), in.attributes().value(QLatin1String("Target")).toString());
            return true;
        }
    }
    // No matching relationship means no sheet part, and the call fails.
    return false;
}

// Returns the shared strings in file order, so a cell with t="s" and value n refers to item n. The
// text of every <t> inside one <si> is joined, as rich-text runs each carry their own <t>.
QStringList sharedStrings(const QByteArray &xml)
{
    QStringList strings;
    QXmlStreamReader in(xml);
    QString current;
    bool inItem = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.tokenType() == QXmlStreamReader::StartElement && in.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (in.tokenType() == QXmlStreamReader::EndElement && in.name() == QLatin1String("si")) {
            strings << current;
            inItem = false;
        } else if (inItem && in.tokenType() == QXmlStreamReader::StartElement && in.name() == QLatin1String("t")) {
            current += in.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return strings;
}

// The rows whose cell in column A holds something.
bool filledRows(const QByteArray &sheet, const QStringList &shared, QSet<int> &rows)
{
    QXmlStreamReader in(sheet);
    // When an r attribute is missing, a row is taken as the previous row + 1 and a cell as the
    // next column.
    int row = 0, column = 0;
    bool inCell = false, inA = false;
    QString type, text;
    while (!in.atEnd()) {
        in.readNext();
        if (in.hasError())
            return false;
        if (in.tokenType() == QXmlStreamReader::StartElement) {
            if (in.name() == QLatin1String("row")) {
                const int r = in.attributes().value(QLatin1String("r")).toInt();
                row = r > 0 ? r : row + 1;
                column = 0;
            } else if (in.name() == QLatin1String("c")) {
                int c = 0, r = 0;
                if (splitCellRef(in.attributes().value(QLatin1String("r")), c, r))
                    column = c;
                else
                    ++column;
                inCell = true;
                // Only column 1 (A) decides whether a row counts as filled.
                inA = column == 1;
                type = in.attributes().value(QLatin1String("t")).toString();
                text.clear();
            } else if (inA && (in.name() == QLatin1String("v") || in.name() == QLatin1String("t"))) {
                text += in.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (in.tokenType() == QXmlStreamReader::EndElement && in.name() == QLatin1String("c") && inCell) {
            if (inA) {
                QString value = text;
                // With t="s" the text is an index into shared; a non-numeric or out-of-range index
                // gives an empty value.
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = text.toInt(&ok);
                    value = ok && index >= 0 && index < shared.size() ? shared[index] : QString();
                }
                // Only a non-empty value marks the row, so a cell in A with an empty string leaves
                // its row free.
                if (!value.isEmpty())
                    rows.insert(row);
            }
            inCell = inA = false;
        }
    }
    return true;
}

// `prefix` is the sheet's own for its elements ("x:" for <x:row>), empty
// where they stand in the default namespace.
void writeInlineCell(QXmlStreamWriter &out, const QString &prefix, int column, int row, const QString &text)
{
    // Writes <c r="B5" t="inlineStr"><is><t>text</t></is></c> (column 2, row 5), which needs no
    // entry in sharedStrings.xml.
    out.writeStartElement(prefix + QStringLiteral("c"));
    out.writeAttribute(QStringLiteral("r"), ColumnLetters(column) + QString::number(row));
    out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    out.writeStartElement(prefix + QStringLiteral("is"));
    out.writeStartElement(prefix + QStringLiteral("t"));
    // Text with leading or trailing blanks gets xml:space="preserve" so the blanks are kept.
    if (text != text.trimmed())
        out.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    out.writeCharacters(text);
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndElement();
}

// Copies the sheet with the cells written into `row`: a new row where there
// was none, else the row's cells in columns 1 .. cells.size() replaced and
// its others kept. New elements take the prefix of the sheet's sheetData,
// as generators that write <x:worksheet> expect.
bool writeRow(const QByteArray &sheet, int row, const QStringList &cells, QByteArray &result)
{
    QXmlStreamReader in(sheet);
    in.setNamespaceProcessing(false);
    QXmlStreamWriter out(&result);
    // The last column to be written: cells[c - 1] goes into 1-based column c.
    const int width = static_cast<int>(cells.size());
    QString prefix;
    // Writes columns fromColumn .. toColumn, cut at width, and skips empty texts.
    auto writeCells = [&](int fromColumn, int toColumn) {
        for (int c = fromColumn; c <= std::min(toColumn, width); ++c)
            if (!cells[c - 1].isEmpty())
                writeInlineCell(out, prefix, c, row, cells[c - 1]);
    };
    // Used when the sheet has no row with the target number: a whole row element with all cells.
    auto newRow = [&] {
        out.writeStartElement(prefix + QStringLiteral("row"));
        out.writeAttribute(QStringLiteral("r"), QString::number(row));
        writeCells(1, width);
        out.writeEndElement();
    };
    // Set once the target row is written; the result is false when that never happens.
    bool written = false;
    int currentRow = 0;
    bool inTarget = false;
    int nextColumn = 1;     // in the target row: the first column not yet written
    // Column of the latest cell seen in the target row.
    int cellColumn = 0;
    int skipDepth = 0;      // inside a replaced cell
    while (!in.atEnd()) {
        in.readNext();
        if (in.hasError())
            return false;
        const auto token = in.tokenType();
        // Inside a replaced cell, every token is dropped. Nested starts and ends are counted, so
        // the cell's own end tag brings the depth back to 0.
        if (skipDepth > 0) {
            if (token == QXmlStreamReader::StartElement)
                ++skipDepth;
            else if (token == QXmlStreamReader::EndElement)
                --skipDepth;
            continue;
        }
        // "x:" for <x:sheetData>, empty in the default namespace.
        if (token == QXmlStreamReader::StartElement && in.name() == QLatin1String("sheetData"))
            prefix = in.prefix().isEmpty() ? QString() : in.prefix().toString() + u':';
        // The dimension is widened to cover the new cells. For "A1:C4" with width 5 and row 6: c1
        // = 1, r1 = 1, c2 = 3, r2 = 4, giving "A1:E6". A single reference such as "B2" is taken as
        // both corners.
        if (token == QXmlStreamReader::StartElement && in.name() == QLatin1String("dimension")) {
            copyStart(in, out, [&](QXmlStreamAttributes &a) {
                int c1 = 1, r1 = 1, c2 = 1, r2 = 1;
                const QString ref = a.value(QLatin1String("ref")).toString();
                const QStringList parts = ref.split(QLatin1Char(':'));
                if (!parts.isEmpty())
                    splitCellRef(parts.first(), c1, r1);
                if (parts.size() > 1)
                    splitCellRef(parts[1], c2, r2);
                else
                    c2 = c1, r2 = r1;
                const QString end = ColumnLetters(std::max(c2, width)) + QString::number(std::max(r2, row));
                a = withValue(a, QStringLiteral("ref"), ColumnLetters(std::min(c1, 1)) + QString::number(std::min(r1, 1))
                                                           + QLatin1Char(':') + end);
            });
            // The dimension's end tag is copied later by the general path.
            continue;
        }
        // The first row past the target, reached before anything is written, gets a new row
        // inserted ahead of it, so rows stay in ascending order. With rows 1, 2, 5 and target 3,
        // row 3 is written before row 5.
        if (token == QXmlStreamReader::StartElement && in.name() == QLatin1String("row")) {
            const int r = in.attributes().value(QLatin1String("r")).toInt();
            currentRow = r > 0 ? r : currentRow + 1;
            if (!written && currentRow > row) {
                newRow();
                written = true;
            }
            copyToken(in, out);
            // The target row exists, so its cells are merged rather than a new row made.
            if (currentRow == row) {
                inTarget = true;
                nextColumn = 1;
                cellColumn = 0;
            }
            continue;
        }
        // Before an existing cell in column k, the missing new cells nextColumn .. k - 1 are
        // written. Cells up to width are replaced; those beyond are copied. Width 3 with old cells
        // A and D: A is rewritten, then B and C are written before D, and D is copied.
        if (inTarget && token == QXmlStreamReader::StartElement && in.name() == QLatin1String("c")) {
            int c = 0, r = 0;
            cellColumn = splitCellRef(in.attributes().value(QLatin1String("r")), c, r) ? c : cellColumn + 1;
            if (cellColumn >= nextColumn) {
                writeCells(nextColumn, cellColumn - 1);
                nextColumn = std::max(nextColumn, cellColumn);
            }
            // A replaced cell whose new text is empty is dropped, not written empty.
            if (cellColumn <= width) {
                writeCells(cellColumn, cellColumn);
                nextColumn = cellColumn + 1;
                // The depth counts the cell's own start tag.
                skipDepth = 1;
                continue;
            }
            copyToken(in, out);
            continue;
        }
        // New columns after the row's last existing cell are added before the row is closed.
        if (inTarget && token == QXmlStreamReader::EndElement && in.name() == QLatin1String("row")) {
            writeCells(nextColumn, width);
            inTarget = false;
            written = true;
            // Closes the row element that copyToken opened.
            out.writeEndElement();
            continue;
        }
        // No row past the target exists, so the new row becomes the last child of sheetData,
        // written before its end tag is copied.
        if (!written && token == QXmlStreamReader::EndElement && in.name() == QLatin1String("sheetData")) {
            newRow();
            written = true;
        }
        if (token != QXmlStreamReader::Invalid)
            copyToken(in, out);
    }
    // False when the target row never came up and no sheetData end was seen.
    return written;
}

} // namespace

// Bijective base 26: for 28, (28 - 1) % 26 = 1 gives 'B', then (27 / 26) = 1 gives 'A', so "AB".
// Zero or negative yields an empty string.
QString ColumnLetters(int column)
{
    QString letters;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        letters.prepend(QChar(u'A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

// A setting with a slash, a backslash or an absolute path is used as it is. A bare name goes into
// the documents folder: "x.xlsx" becomes documentsFolder/x.xlsx.
QString WorkbookPath(const QString &setting, const QString &documentsFolder)
{
    if (setting.contains(QLatin1Char('/')) || setting.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(setting))
        return setting;
    return QDir(documentsFolder).filePath(setting);
}

XlsAppendResult AppendWorkbookRow(const QString &path, const QStringList &header, const QStringList &cells)
{
    // Only a missing file is created new. An existing file that cannot be read is left alone,
    // because every failure below discards the archive.
    if (!QFileInfo::exists(path))
        return createWorkbook(path, header, cells);

    XlsAppendResult r;
    int error = 0;
    // Flags 0 open an existing archive only.
    Zip z(zip_open(QFile::encodeName(path).constData(), 0, &error));
    if (!z) {
        r.Error = QStringLiteral("no workbook: ") + path;
        return r;
    }
    QByteArray workbook, rels, shared, sheetXml;
    if (!readEntry(z.get(), QStringLiteral("xl/workbook.xml"), workbook)
        || !readEntry(z.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), rels)) {
        r.Error = QStringLiteral("no workbook: ") + path;
        return r;
    }
    // sharedStrings.xml is optional. If it cannot be read, shared stays empty and cells with t="s"
    // in column A count as empty.
    readEntry(z.get(), QStringLiteral("xl/sharedStrings.xml"), shared);
    SheetRef sheet;
    QByteArray renamed;
    // renamed receives workbook.xml with the first sheet renamed.
    if (!firstSheet(workbook, rels, sheet, renamed) || !readEntry(z.get(), sheet.Entry, sheetXml)) {
        r.Error = QStringLiteral("no first sheet in ") + path;
        return r;
    }
    QSet<int> filled;
    if (!filledRows(sheetXml, sharedStrings(shared), filled)) {
        r.Error = QStringLiteral("unreadable sheet in ") + path;
        return r;
    }
    // The first row from 2 on whose column A is empty: filled rows {1, 2, 3, 5} give row 4.
    int row = FirstDataRow;
    while (filled.contains(row))
        ++row;
    QByteArray newSheet;
    if (!writeRow(sheetXml, row, cells, newSheet)) {
        r.Error = QStringLiteral("unreadable sheet in ") + path;
        return r;
    }
    // Both replacements are only staged; the file changes at zip_close.
    if (!replaceEntry(z.get(), QStringLiteral("xl/workbook.xml"), renamed)
        || !replaceEntry(z.get(), sheet.Entry, newSheet)) {
        r.Error = QString::fromUtf8(zip_strerror(z.get()));
        return r;
    }
    // The archive is written to a temporary file beside it and takes the
    // workbook's place only when complete.
    if (zip_close(z.get()) != 0) {
        r.Error = QString::fromUtf8(zip_strerror(z.get()));
        return r;
    }
    // A successful zip_close frees the archive, so the pointer must not reach zip_discard. After a
    // failed close, the Zip discards it.
    z.release();
    r.Ok = true;
    r.Row = row;
    return r;
}
