/*
 * Turns an .xlsx, .xls or .csv file into a TSheet of numbered rows of cell texts, throwing
 * TUserError with a message for the user when it cannot. readSheet picks the reader by the file's
 * suffix, or by its first bytes when it is a workbook. readXlsx reads the zip through minizip
 * callbacks backed by QFile, finds the first visible sheet through the workbook and its
 * relationships, then loads shared strings and cell number formats before parsing the sheet with
 * both. readXls walks freexl's first worksheet, and readCsv decodes the bytes, picks a separator
 * and splits quoted fields. Every reader leaves blank rows out and keeps each row's number from
 * the source.
 */
#include "master/sheet_readers.h"

#include "core/TUi.h"
#include "core/number_text.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <memory>
#include <unzip.h>
#include <vector>

namespace {

// Only the file name, without its folders, goes into messages.
QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void fail(const QString &text)
{
    throw TUserError(text);
}

// A row counts as blank when each cell is empty or whitespace, and also when it has no cells at
// all.
bool blank(const QList<TSheetCell> &cells)
{
    for (const TSheetCell &c : cells)
        if (!c.text.trimmed().isEmpty())
            return false;
    return true;
}

// ------------------------------------------------------------------ .xlsx

// minizip reads through these, so that the file is opened by Qt (any path on any system).
voidpf zipOpen(voidpf opaque, const void *, int)
{
    // The opaque pointer is the QIODevice, so returning it makes that device the stream every
    // other callback receives; the name passed to unzOpen2_64 is ignored.
    return opaque;
}
uLong zipRead(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 n = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buf), qint64(size));
    // A read error reads as zero bytes.
    return n < 0 ? 0 : uLong(n);
}
uLong zipWrite(voidpf, voidpf, const void *, uLong)
{
    // Writes are refused, because the archive is only read.
    return 0;
}
ZPOS64_T zipTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice *>(stream)->pos());
}
long zipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *d = static_cast<QIODevice *>(stream);
    qint64 to = qint64(offset);
    // Example: SEEK_CUR with offset 20 from position 100 seeks to 120.
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += d->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += d->size();
    return d->seek(to) ? 0 : -1;
}
int zipClose(voidpf, voidpf)
{
    return 0;
}
int zipError(voidpf, voidpf)
{
    return 0;
}

// The parts of a workbook, read by name.
class TZipArchive {
public:
    explicit TZipArchive(QIODevice &device)
    {
        zlib_filefunc64_def f{};
        f.zopen64_file = zipOpen;
        f.zread_file = zipRead;
        f.zwrite_file = zipWrite;
        f.ztell64_file = zipTell;
        f.zseek64_file = zipSeek;
        f.zclose_file = zipClose;
        f.zerror_file = zipError;
        f.opaque = &device;
        // m_zip stays null when minizip cannot open the device as an archive, and isOpen reports
        // that.
        m_zip = unzOpen2_64("workbook", &f);
    }
    ~TZipArchive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;
    bool isOpen() const { return m_zip != nullptr; }

    // The part's bytes; false when the archive has no such part. Throws for a damaged one.
    bool read(const QString &name, QByteArray *data)
    {
        // Part names compare ignoring case: some writers spell them differently.
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        // Any failure to open the located part is thrown as runtime_error, which readXlsx turns
        // into a damaged-file message.
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw std::runtime_error("part");
        // A part this large is no customer list but a trap (a "zip bomb").
        constexpr ZPOS64_T kLimit = 1024ull * 1024 * 1024;
        // This is the size the archive declares. It is checked before that much memory is
        // reserved.
        if (info.uncompressed_size > kLimit) {
            unzCloseCurrentFile(m_zip);
            throw std::length_error("part");
        }
        data->clear();
        data->reserve(qsizetype(info.uncompressed_size));
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            // The declared size can understate the data, so the bytes actually read are held to
            // the same limit, and reading stops there.
            if (ZPOS64_T(data->size()) + ZPOS64_T(n) > kLimit)
                break;
            data->append(buf, n);
        }
        // The part is closed before n is checked, so a failed read still leaves the archive ready
        // for the next part.
        const int closed = unzCloseCurrentFile(m_zip);
        if (n < 0 || closed != UNZ_OK)
            throw std::runtime_error("part");
        return true;
    }

private:
    unzFile m_zip = nullptr;
};

// The text of a <si> or <is> element: its <t> texts, phonetic runs (<rPh>) left out.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString end = xml.name().toString();
    // phonetic counts nested <rPh> elements, so <t> texts inside them are skipped. The loop ends
    // at the closing tag that has the starting element's name.
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

std::vector<QString> sharedStrings(const QByteArray &data)
{
    std::vector<QString> strings;
    QXmlStreamReader xml(data);
    // Each <si> becomes one entry in document order, so a cell's shared-string index is its
    // position in this vector.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.push_back(stringItem(xml));
    return strings;
}

// How a number cell shows: the few formats a customer list uses.
struct TNumberFormat {
    enum Kind { General, Padded, Fixed, Date } kind = General;
    int width = 0; // Padded: digits; Fixed: decimals
};

TNumberFormat formatOfCode(const QString &code)
{
    // The first section, without quoted text, escapes and [colour]/[condition] brackets.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash, underscore or asterisk is skipped together with it.
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = qMax(0, bracket - 1);
        } else if (c == u';' && bracket == 0) {
            break;
        } else if (bracket == 0) {
            plain += c.toLower();
        }
    }
    // Any y or d left over marks a date; an m alone, as in "mm:ss", does not.
    if (plain.contains(u'y') || plain.contains(u'd'))
        return {TNumberFormat::Date, 0};
    if (!plain.isEmpty() && plain.count(u'0') == plain.size())
        return {TNumberFormat::Padded, int(plain.size())};
    const qsizetype point = plain.indexOf(u'.');
    if (point >= 0) {
        int decimals = 0;
        for (qsizetype i = point + 1; i < plain.size() && plain.at(i) == u'0'; ++i)
            ++decimals;
        if (decimals > 0)
            return {TNumberFormat::Fixed, decimals};
    }
    return {};
}

TNumberFormat builtinFormat(int id)
{
    // Only these built-in ids are mapped; every other id reads as General.
    if ((id >= 14 && id <= 17) || id == 22)
        return {TNumberFormat::Date, 0};
    if (id == 2 || id == 4)
        return {TNumberFormat::Fixed, 2};
    return {};
}

// The number format of each cell style (the s attribute of a cell).
std::vector<TNumberFormat> cellFormats(const QByteArray &data)
{
    QHash<int, TNumberFormat> custom;
    std::vector<TNumberFormat> formats;
    QXmlStreamReader xml(data);
    // numFmt codes are collected wherever they appear, but only <xf> entries inside <cellXfs> are
    // taken, so an index into formats equals a cell's s attribute.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto a = xml.attributes();
            if (xml.name() == u"numFmt") {
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              formatOfCode(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // A custom code with the same id takes precedence over the built-in meaning.
                formats.push_back(custom.contains(id) ? custom.value(id) : builtinFormat(id));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return formats;
}

QString formattedNumber(double v, const TNumberFormat &f)
{
    switch (f.kind) {
    case TNumberFormat::Padded:
        // Example: 42 with width 6 gives "000042"; a fractional or negative value falls through to
        // numberCellText.
        if (v >= 0 && v < 1e15 && v == std::floor(v))
            return QString::number(qint64(v)).rightJustified(f.width, u'0');
        break;
    case TNumberFormat::Fixed:
        if (std::isfinite(v) && std::fabs(v) < 1e15)
            return QString::number(v, 'f', f.width);
        break;
    case TNumberFormat::Date:
        // Counted from the base date below, day 1 is 1899-12-31 and the fractional part is
        // dropped. Values outside the range fall through to numberCellText.
        if (v >= 1 && v < 2958466) // the days Excel's calendar holds
            return QDate(1899, 12, 30).addDays(qint64(v)).toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case TNumberFormat::General:
        break;
    }
    return numberCellText(v);
}

// "AB12" → column 27 (0-based), row 12; false for a reference that is none.
bool cellReference(QStringView ref, int *column, int *row)
{
    int c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        // Letters count in base 26 from A=1: "AB" gives 1*26+2 = 28, which is stored as 27.
        c = c * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
        if (c > 16384)
            return false;
    }
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (!ref.at(j).isDigit())
            return false;
        r = r * 10 + (ref.at(j).unicode() - u'0');
        if (r > 1048576)
            return false;
    }
    // A reference needs both letters and digits: "12" or "AB" alone is rejected, and the outputs
    // are then left untouched.
    if (i == 0 || i == ref.size())
        return false;
    *column = c - 1;
    *row = r;
    return true;
}

struct TMerge {
    int top, left, bottom, right;
};

// The first visible worksheet's part name, through the workbook and its relationships.
QString firstSheetPart(TZipArchive &zip)
{
    QByteArray workbook, rels;
    // An empty result sends readXlsx to its fallback part name.
    if (!zip.read(QStringLiteral("xl/workbook.xml"), &workbook))
        return {};
    QString relId;
    {
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd() && relId.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
                continue;
            const auto attributes = xml.attributes();
            const QStringView state = attributes.value(QLatin1String("state"));
            if (state == u"hidden" || state == u"veryHidden")
                continue;
            // The relationship id is the id attribute that carries a namespace, which keeps it
            // apart from an unprefixed id.
            for (const QXmlStreamAttribute &a : attributes)
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    relId = a.value().toString();
        }
    }
    if (relId.isEmpty() || !zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return {};
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship" ||
            xml.attributes().value(QLatin1String("Id")) != relId)
            continue;
        const QString target = xml.attributes().value(QLatin1String("Target")).toString();
        // A target starting with / is taken from the archive root; others are relative to xl/, so
        // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
        return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    }
    return {};
}

TSheet parseWorksheet(const QByteArray &data, const std::vector<QString> &strings,
                      const std::vector<TNumberFormat> &formats)
{
    // rows is keyed by sheet row number, so rows come out sorted even when the file lists them out
    // of order.
    QMap<int, QList<TSheetCell>> rows;
    QList<TMerge> merges;
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    QList<TSheetCell> cells;
    int column = -1;
    const auto endRow = [&] {
        if (rowNumber > 0 && !blank(cells))
            rows.insert(rowNumber, cells);
        cells.clear();
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            endRow();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"row") {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            // A row without a usable r attribute takes the number after the previous row.
            rowNumber = r > 0 ? r : rowNumber + 1;
            column = -1;
        } else if (name == u"c") {
            const auto a = xml.attributes();
            // A cell without r goes one column to the right of the previous cell, and a bad
            // reference keeps that guess.
            int c = column + 1, r = rowNumber;
            if (const QStringView ref = a.value(QLatin1String("r")); !ref.isEmpty())
                cellReference(ref, &c, &r);
            column = c;
            const QStringView type = a.value(QLatin1String("t"));
            // A missing s reads as 0, the first style.
            const qsizetype style = a.value(QLatin1String("s")).toLongLong();
            QString value;
            bool haveValue = false;
            // The cell's children: <v> (a formula's last result too), <is> for inline text;
            // the formula <f> itself is skipped.
            while (!xml.atEnd()) {
                const auto t = xml.readNext();
                if (t == QXmlStreamReader::EndElement && xml.name() == u"c")
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == u"is") {
                    value = stringItem(xml);
                    haveValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // Cells without a value, such as styled empty cells, are dropped, as are columns
            // outside 0 to 16383.
            if (!haveValue || c < 0 || c >= 16384)
                continue;
            TSheetCell cell;
            if (type == u"s") {
                bool ok = false;
                const qsizetype i = value.toLongLong(&ok);
                // An index outside the shared strings leaves the cell empty.
                if (ok && i >= 0 && size_t(i) < strings.size())
                    cell.text = strings[size_t(i)];
            } else if (type == u"b") {
                cell.text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type.isEmpty() || type == u"n") {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok) {
                    cell.number = true;
                    // A number is formatted by the style its s attribute names; without a matching
                    // style it is shown as numberCellText gives it.
                    cell.text = style >= 0 && size_t(style) < formats.size()
                                    ? formattedNumber(v, formats[size_t(style)])
                                    : numberCellText(v);
                } else {
                    cell.text = value;
                }
            } else {
                cell.text = value; // str (a formula's text), inlineStr, e (error), d (date)
            }
            // The row grows to hold column c, leaving default cells in any gap before it.
            if (cells.size() <= c)
                cells.resize(c + 1);
            cells[c] = cell;
        } else if (name == u"mergeCell") {
            const QStringList ends =
                xml.attributes().value(QLatin1String("ref")).toString().split(u':');
            TMerge m{};
            // A merge range must be two valid references, such as "A1:C2"; anything else is
            // ignored.
            if (ends.size() == 2 && cellReference(ends[0], &m.left, &m.top) &&
                cellReference(ends[1], &m.right, &m.bottom))
                merges << m;
        } else if (name == u"sheetData" || name == u"worksheet" || name == u"mergeCells") {
            // descend
        } else {
            // Any other element is skipped whole, so its children are never taken for cells.
            xml.skipCurrentElement();
        }
    }
    // A malformed sheet surfaces as runtime_error, which readXlsx reports as a damaged file.
    if (xml.hasError())
        throw std::runtime_error("xml");

    // A merged range shows its first cell's value in every cell it covers; rows that hold
    // nothing of their own stay out.
    for (const TMerge &m : std::as_const(merges)) {
        const auto first = rows.constFind(m.top);
        if (first == rows.cend() || first->size() <= m.left)
            continue;
        const TSheetCell value = first->at(m.left);
        // Example: merging A1:B3 when rows 1 and 3 are present copies A1 into A1, B1, A3 and B3,
        // while row 2 stays absent.
        const int right = qMin(m.right, 16383);
        for (auto it = rows.lowerBound(m.top); it != rows.end() && it.key() <= m.bottom; ++it) {
            if (it->size() <= right)
                it->resize(right + 1);
            for (int c = m.left; c <= right; ++c)
                (*it)[c] = value;
        }
    }
    TSheet sheet;
    sheet.rows.reserve(rows.size());
    for (auto it = rows.begin(); it != rows.end(); ++it)
        sheet.rows.append({it.key(), std::move(it.value())});
    return sheet;
}

QByteArray head(const QString &path)
{
    QFile f(path);
    // Eight bytes cover both signatures below; an unreadable file gives an empty array, which
    // matches neither.
    return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
}

bool isZip(const QByteArray &head)
{
    return head.startsWith("PK\x03\x04");
}

bool isCompoundFile(const QByteArray &head)
{
    return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

} // namespace

QString numberCellText(double value)
{
    // Example: 3.0 gives "3" and 1234567 gives "1234567"; 2.5, infinities and magnitudes from 1e15
    // go to numtext::general.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return numtext::general(value);
}

TSheet readXlsx(const QString &path)
{
    const QString name = shownName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件“%1”：%2").arg(name, file.errorString()));
    TZipArchive zip(file);
    // isOpen fails for a file that is not a zip archive at all, which is what the message says.
    if (!zip.isOpen())
        fail(QStringLiteral("“%1”不是有效的 Excel 工作簿（.xlsx）：文件不是 zip 压缩格式，"
                            "可能已损坏或只是改了扩展名。请用 Excel 或 WPS 打开后另存为 .xlsx "
                            "再导入。")
                 .arg(name));
    try {
        QString part = firstSheetPart(zip);
        QByteArray sheetData, stringsData, stylesData;
        // When the relationships lead nowhere, the fixed name below is tried before giving up.
        if (part.isEmpty() || !zip.read(part, &sheetData)) {
            part = QStringLiteral("xl/worksheets/sheet1.xml");
            if (!zip.read(part, &sheetData))
                fail(QStringLiteral("“%1”中没有工作表，不是有效的 Excel 工作簿（.xlsx）。")
                         .arg(name));
        }
        std::vector<QString> strings;
        if (zip.read(QStringLiteral("xl/sharedStrings.xml"), &stringsData))
            strings = sharedStrings(stringsData);
        // The shared-strings bytes are released once parsed, before the styles are read.
        stringsData.clear();
        std::vector<TNumberFormat> formats;
        // Without styles.xml every number shows in General form.
        if (zip.read(QStringLiteral("xl/styles.xml"), &stylesData))
            formats = cellFormats(stylesData);
        return parseWorksheet(sheetData, strings, formats);
    } catch (const std::length_error &) {
        fail(QStringLiteral("“%1”中的工作表解压后超过 1 GB，不能导入。").arg(name));
    } catch (const std::runtime_error &e) {
        // A TUserError raised inside the try, such as the missing-sheet message, keeps its own
        // text when it reaches this handler.
        if (dynamic_cast<const TUserError *>(&e))
            throw;
        fail(QStringLiteral("“%1”已损坏，无法读取其中的工作表。").arg(name));
    }
}

TSheet readXls(const QString &path)
{
    const QString name = shownName(path);
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // owner closes the handle on every path out, including the throws below; it holds null when
    // opening failed.
    const std::unique_ptr<const void, int (*)(const void *)> owner(handle, freexl_close);
    unsigned int sheets = 0;
    if (opened != FREEXL_OK ||
        freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
        unsigned int password = 0;
        if (opened == FREEXL_OK &&
            freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED)
            fail(QStringLiteral("“%1”设置了密码，无法读取。请在 Excel 中取消密码后再导入。")
                     .arg(name));
        fail(QStringLiteral("“%1”不是有效的 Excel 97-2003 工作簿（.xls），可能已损坏。请用 "
                            "Excel 或 WPS 打开后另存为 .xlsx 再导入。")
                 .arg(name));
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    TSheet sheet;
    // Without dimensions the sheet is returned empty rather than failing.
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return sheet;
    for (unsigned int r = 0; r < rows; ++r) {
        QList<TSheetCell> cells(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            // A cell that freexl cannot read stays an empty text cell.
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            TSheetCell &cell = cells[c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {QString::number(v.value.int_value), true};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {numberCellText(v.value.double_value), true};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // Dates and times are taken from freexl as text and kept that way, not marked as
                // numbers.
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                break;
            }
        }
        if (!blank(cells))
            sheet.rows.append({int(r) + 1, std::move(cells)});
    }
    return sheet;
}

TCsvEncoding detectCsvEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TCsvEncoding::Utf8;
    // Either byte order mark selects UTF-16; readCsv picks the byte order again from the same
    // bytes.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return TCsvEncoding::Utf16;
    // After the marks above, any zero byte makes the encoding Unknown rather than a guess.
    if (bytes.contains('\0'))
        return TCsvEncoding::Unknown;
    // The decoders report errors only once the text is made.
    QStringDecoder utf8(QStringDecoder::Utf8);
    if (const QString text = utf8.decode(bytes); !utf8.hasError())
        return TCsvEncoding::Utf8;
    // Text that is not valid UTF-8 is tried as GB18030; when that codec is unavailable or also
    // fails, the result is Unknown.
    QStringDecoder gbk("GB18030");
    const QString text = gbk.decode(bytes);
    return gbk.isValid() && !gbk.hasError() ? TCsvEncoding::Gb18030 : TCsvEncoding::Unknown;
}

TSheet readCsv(const QByteArray &bytes, TCsvEncoding encoding, TCsvEncoding *used)
{
    if (encoding == TCsvEncoding::Auto)
        encoding = detectCsvEncoding(bytes);
    if (used)
        *used = encoding;
    QString text;
    if (encoding == TCsvEncoding::Utf8) {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    } else if (encoding == TCsvEncoding::Utf16) {
        QStringDecoder utf16(bytes.startsWith("\xFE\xFF") ? QStringDecoder::Utf16BE
                                                          : QStringDecoder::Utf16LE);
        text = utf16.decode(bytes.mid(2));
    } else {
        // Gb18030 and Unknown both end here: GB18030 decodes when the codec exists, Latin-1
        // otherwise.
        QStringDecoder gbk("GB18030");
        text = gbk.isValid() ? QString(gbk.decode(bytes)) : QString::fromLatin1(bytes);
    }

    qsizetype pos = 0;
    const qsizetype n = text.size();
    // Excel's own hint line "sep=;" names the separator.
    QChar separator = u',';
    // Example: "sep=;" makes ; the separator, and parsing starts after that line's newline; a file
    // holding only that line parses as empty.
    if (text.startsWith(QStringLiteral("sep="), Qt::CaseInsensitive) && n > 4) {
        separator = text.at(4);
        pos = text.indexOf(u'\n');
        pos = pos < 0 ? n : pos + 1;
    } else {
        bool quoted = false;
        int commas = 0, tabs = 0, semicolons = 0;
        // Otherwise the first line decides, counting only outside quotes: comma stays the
        // separator whenever one appears, then tab, then semicolon.
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == u'"')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (c == u'\n' || c == u'\r')
                break;
            else if (c == u',')
                ++commas;
            else if (c == u'\t')
                ++tabs;
            else if (c == u';')
                ++semicolons;
        }
        if (commas == 0 && tabs > 0)
            separator = u'\t';
        else if (commas == 0 && semicolons > 0)
            separator = u';';
    }

    TSheet sheet;
    QList<TSheetCell> cells;
    QString field;
    int record = 1;
    bool quoted = false;
    // Fields are stored as text and never marked as numbers.
    const auto endField = [&] {
        cells.append({field, false});
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        if (!blank(cells))
            sheet.rows.append({record, cells});
        cells.clear();
        // record also advances for blank records, so a row's number is its record's position in
        // the file.
        ++record;
    };
    for (; pos < n; ++pos) {
        const QChar c = text.at(pos);
        // Inside quotes, a doubled quote is one literal quote and line breaks stay in the field. A
        // lone quote ends the quoted part, and the characters after it join the same field.
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (pos + 1 < n && text.at(pos + 1) == u'"')
                field += text.at(++pos);
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one record end; a bare CR or LF each ends a record.
            if (c == u'\r' && pos + 1 < n && text.at(pos + 1) == u'\n')
                ++pos;
            endRecord();
        } else {
            field += c;
        }
    }
    // A last record without a trailing newline is still closed; a file ending in a newline adds
    // nothing more.
    if (!field.isEmpty() || !cells.isEmpty())
        endRecord();
    return sheet;
}

TSheet readSheet(const QString &path, TCsvEncoding encoding, TCsvEncoding *used)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"xlsx" && suffix != u"xls" && suffix != u"csv")
        fail(QStringLiteral(
                 "不能导入“%1”：只能导入 Excel 工作簿（.xlsx、.xls）或 CSV 文件（.csv）。")
                 .arg(shownName(path)));
    // A workbook saved under the other workbook suffix is read by what it is.
    const QByteArray start = head(path);
    // Example: a zip workbook named .xls goes to readXlsx, while a file named .csv is never read
    // as a workbook.
    if (suffix != u"csv" && isZip(start))
        return readXlsx(path);
    if (suffix != u"csv" && isCompoundFile(start))
        return readXls(path);
    // When neither signature matched, the suffix decides, and that reader reports any damage.
    if (suffix == u"xlsx")
        return readXlsx(path);
    if (suffix == u"xls")
        return readXls(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件“%1”：%2").arg(shownName(path), f.errorString()));
    return readCsv(f.readAll(), encoding, used);
}
