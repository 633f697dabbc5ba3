#include "history/grid_export.h"

#include "core/TProgress.h"
#include "core/TUi.h"
#include "core/date_text.h"
#include "core/safe_file.h"
#include "db/database.h"
#include "db/query_model.h"
#include "history/open_files.h"
#include "history/xls_writer.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>
#include <xlsxwriter.h>

namespace {

QStringList rowTexts(const QAbstractItemModel &model, const QList<TExportColumn> &columns, int r)
{
    QStringList cells;
    cells.reserve(columns.size());
    for (const TExportColumn &c : columns) {
        const QVariant v = model.data(model.index(r, c.column), Qt::DisplayRole);
        cells << (c.dateText && !v.isNull() ? dateTimeText(v) : db::valueText(v));
    }
    return cells;
}

bool hasNumbers(const QList<TExportColumn> &columns)
{
    return std::any_of(columns.begin(), columns.end(),
                       [](const TExportColumn &c) { return c.number; });
}

bool isNumber(const QVariant &v)
{
    const int type = v.typeId();
    return type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
           type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
}

// A row as rowTexts() gives it, with the numbers of number columns as numbers.
QVariantList rowCells(const QAbstractItemModel &model, const QList<TExportColumn> &columns, int r)
{
    const QStringList texts = rowTexts(model, columns, r);
    QVariantList cells;
    cells.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const TExportColumn &c = columns.at(i);
        const QVariant v =
            c.number ? model.data(model.index(r, c.column), Qt::EditRole) : QVariant();
        if (c.number && isNumber(v))
            cells << v.toDouble();
        else
            cells << texts.at(i);
    }
    return cells;
}

// The rows of a query model, read from its stored values: each distinct stored value of a
// column kind is made text and put in the string table once, then found again by its bytes.
// Gives the same texts as rowTexts().
class TStoredRows {
public:
    TStoredRows(const TQueryModel &model, const QList<TExportColumn> &columns) : m_model(model)
    {
        for (const TExportColumn &c : columns) {
            m_columns.push_back({model.sourceColumn(c.column), c.dateText});
            m_sources.push_back(m_columns.back().source);
        }
    }
    void addRow(TXlsWriter &book, int r)
    {
        quint32 index[TXlsWriter::kMaxColumns];
        const int n = std::min(int(m_columns.size()), TXlsWriter::kMaxColumns);
        TQueryModel::RawValue values[TXlsWriter::kMaxColumns];
        m_model.rawRow(r, m_sources.data(), n, values);
        for (int i = 0; i < n; ++i) {
            Column &c = m_columns[size_t(i)];
            const TQueryModel::RawValue &v = values[i];
            if (v.type == db::kNullValue) {
                index[i] = TXlsWriter::kBlank;
                continue;
            }
            // The same as the row before (sorted results repeat): nothing to look up.
            if (v.type == c.last.type && v.bytes == c.last.bytes) {
                index[i] = c.lastIndex;
                continue;
            }
            // Values are told apart by how they become text: their type, and a date column.
            Known &known = m_known[size_t(v.type * 2 + (c.dateText ? 1 : 0))];
            bool added = false;
            const quint32 k = known.values.intern(v.bytes, &added);
            if (added)
                known.index.push_back(firstSeen(book, r, c, v));
            index[i] = c.lastIndex = known.index[k];
            c.last = v;
        }
        book.addRow(index, n);
    }

private:
    struct Column {
        int source;
        bool dateText;
        TQueryModel::RawValue last{db::kNullValue, {}};
        quint32 lastIndex = TXlsWriter::kBlank;
    };
    // Stored values already met, by kind, with their number in the string table.
    struct Known {
        TByteStrings values;
        std::vector<quint32> index;
    };
    // A value's text put in the string table; plain ASCII and integers without a QString.
    quint32 firstSeen(TXlsWriter &book, int r, const Column &c, const TQueryModel::RawValue &v)
    {
        if (c.dateText)
            return book.addString(dateTimeText(m_model.value(r, c.source)));
        const auto integerText = [&book](qint64 i) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
            return book.addLatin1(std::string_view(digits, size_t(end - digits)));
        };
        if (v.type == db::kIntegerValue) {
            qint64 i;
            std::memcpy(&i, v.bytes.data(), sizeof i);
            return integerText(i);
        }
        if (v.type == db::kFloatValue) {
            double d;
            std::memcpy(&d, v.bytes.data(), sizeof d);
            // A whole number of at most 15 digits reads the same in the general format.
            if (std::fabs(d) < 1e15 && d == std::trunc(d))
                return integerText(qint64(d));
        }
        if (v.type == db::kTextValue &&
            std::all_of(v.bytes.begin(), v.bytes.end(), [](char b) { return uchar(b) < 0x80; }))
            return book.addLatin1(v.bytes);
        return book.addString(m_model.text(r, c.source));
    }
    const TQueryModel &m_model;
    std::vector<Column> m_columns;
    std::vector<int> m_sources; // the query column of each
    Known m_known[2 * (db::kNullValue + 1)];
};

QStringList titles(const QList<TExportColumn> &columns)
{
    QStringList t;
    for (const TExportColumn &c : columns)
        t << c.title;
    return t;
}

// Refuses a target the program may not replace, before any work is done.
bool checkTarget(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // A file marked read-only is refused even where the user could override the mark.
    const bool readOnly =
        !info.isWritable() ||
        !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    if (info.exists() && (!info.isFile() || readOnly)) {
        *error = QStringLiteral("文件“%1”是只读的或不是普通文件，不能覆盖。")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString writeFailed(const QString &path, const QString &why)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

// Excel's limit for the text of one cell.
constexpr int kMaxCellText = 32767;

} // namespace

bool writeXls(const QString &path, const QAbstractItemModel &model,
              const QList<TExportColumn> &columns, int rowCount, TProgress *progress,
              QString *error)
{
    error->clear();
    if (!checkTarget(path, error))
        return false;
    const int rows = std::min(rowCount, kXlsDataRows);
    TXlsWriter book;
    QList<int> widths;
    for (const TExportColumn &c : columns)
        widths << c.widthPx;
    book.addSheet(QStringLiteral("Sheet1"), widths);
    book.reserve(rows + 1, int(columns.size()));
    book.addRow(titles(columns));
    if (progress)
        progress->begin(QStringLiteral("正在导出Excel文件……"), rows);
    // A query model is read from its stored values, any other model through its display texts.
    const auto *query = qobject_cast<const TQueryModel *>(&model);
    const bool numbers = hasNumbers(columns);
    std::optional<TStoredRows> stored;
    if (query && !numbers)
        stored.emplace(*query, columns);
    for (int r = 0; r < rows; ++r) {
        if (stored)
            stored->addRow(book, r);
        else if (numbers)
            book.addCells(rowCells(model, columns, r));
        else
            book.addRow(rowTexts(model, columns, r));
        if (!advanceProgress(progress, r + 1)) {
            progress->end();
            return false;
        }
    }
    const QList<QByteArray> bytes = book.fileParts();
    // Written beside the target and renamed into place only when every byte is on disk; a
    // failure anywhere removes the partial file and leaves an existing target as it was.
    QString reason;
    const bool ok = writeFileWhole(path, bytes, &reason);
    if (progress)
        progress->end();
    if (!ok) {
        *error = writeFailed(path, reason);
        return false;
    }
    return true;
}

namespace {

// The library's errors in the clerk's words.
QString xlsxReason(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("无法创建文件");
    default:
        return QStringLiteral("写入文件出错（错误代码 %1）").arg(int(e));
    }
}

// The rows a sheet keeps in its temporary file until the workbook is finished.
FILE *&rowFile(lxw_worksheet *sheet)
{
    return sheet->optimize_tmpfile;
}

// Everything the library opens for one workbook lives in a folder of its own beside the
// target: whatever the library leaves open when it fails can be found there and closed.
class TXlsxScratch {
public:
    explicit TXlsxScratch(const QFileInfo &target)
        : m_dir(target.absoluteDir().filePath(
              QStringLiteral(".%1.XXXXXX").arg(target.completeBaseName())))
    {
    }
    ~TXlsxScratch()
    {
        if (m_dir.isValid() && !m_finished)
            closeFilesOpenUnder(m_dir.path()); // then the folder goes, with what is in it
    }
    // The library finished the workbook and closed all it had opened.
    void finished() { m_finished = true; }
    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_finished = false;
};

} // namespace

bool writeXlsx(const QString &path, const QAbstractItemModel &model,
               const QList<TExportColumn> &columns, int rowCount, TProgress *progress,
               QString *error)
{
    error->clear();
    if (!checkTarget(path, error))
        return false;
    const QFileInfo target(path);
    // The workbook is written under a temporary name beside the target, then renamed.
    TXlsxScratch scratch(target);
    if (!scratch.isValid()) {
        *error = writeFailed(path, scratch.errorString());
        return false;
    }
    const QString tempPath = scratch.filePath(QStringLiteral("workbook.xlsx"));
    const QByteArray tempName = QFile::encodeName(tempPath);
    QByteArray tmpDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as written
    options.tmpdir = tmpDir.data();
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(tempName.constData(), &options);
    if (!wb) {
        *error = writeFailed(path, xlsxReason(LXW_ERROR_MEMORY_MALLOC_FAILED));
        return false;
    }
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format *general = workbook_add_format(wb); // number cells: the general format
    // A sheet holds 1,048,576 rows: more rows go on in further sheets, each with the titles.
    constexpr int kSheetDataRows = 1048575;
    const QStringList headTexts = titles(columns);
    const QVariantList head(headTexts.cbegin(), headTexts.cend());
    lxw_worksheet *ws = nullptr;
    std::vector<lxw_worksheet *> sheets;
    lxw_error rc = LXW_NO_ERROR;
    int sheetRow = 0;
    const auto writeRow = [&](const QVariantList &cells) {
        for (qsizetype c = 0; c < cells.size() && rc == LXW_NO_ERROR; ++c) {
            if (isNumber(cells.at(c))) {
                rc = worksheet_write_number(ws, lxw_row_t(sheetRow), lxw_col_t(c),
                                            cells.at(c).toDouble(), general);
                continue;
            }
            const QString s = cells.at(c).toString();
            rc = s.isEmpty()
                     ? worksheet_write_blank(ws, lxw_row_t(sheetRow), lxw_col_t(c), text)
                     : worksheet_write_string(ws, lxw_row_t(sheetRow), lxw_col_t(c),
                                              s.left(kMaxCellText).toUtf8().constData(), text);
        }
        ++sheetRow;
    };
    const bool numbers = hasNumbers(columns);
    if (progress)
        progress->begin(QStringLiteral("正在导出Excel文件……"), rowCount);
    bool cancelled = false;
    for (int r = 0; r < rowCount || r == 0; ++r) {
        if (r % kSheetDataRows == 0) {
            ws = workbook_add_worksheet(wb, nullptr);
            sheets.push_back(ws);
            for (qsizetype c = 0; c < columns.size(); ++c)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                     columns.at(c).widthPx / 7.0 + 1, text);
            sheetRow = 0;
            writeRow(head);
        }
        if (r >= rowCount)
            break;
        if (numbers) {
            writeRow(rowCells(model, columns, r));
        } else {
            const QStringList texts = rowTexts(model, columns, r);
            writeRow(QVariantList(texts.cbegin(), texts.cend()));
        }
        if (rc != LXW_NO_ERROR)
            break;
        if (!advanceProgress(progress, r + 1)) {
            cancelled = true;
            break;
        }
    }
    // The rows wait in a temporary file per sheet whose write errors the library does not
    // report (a full disk would give a workbook missing rows): checked here.
    QString rowsLost;
    qint64 rowBytes = 0;
    for (lxw_worksheet *sheet : sheets) {
        FILE *f = rowFile(sheet);
        errno = 0;
        if (f && rowsLost.isEmpty() && (std::fflush(f) != 0 || std::ferror(f) != 0))
            rowsLost = errno == ENOSPC || errno == EFBIG ? QStringLiteral("磁盘空间不足")
                                                         : xlsxReason(LXW_ERROR_CREATING_TMPFILE);
        if (f)
            rowBytes += std::max(0L, std::ftell(f));
    }
    // Closing copies the rows into each sheet's text and packs that: without room for both
    // copies the library would pack a short sheet without saying so.
    const QStorageInfo disk(target.absolutePath());
    if (rowsLost.isEmpty() && !cancelled && disk.isValid() && disk.bytesAvailable() >= 0 &&
        disk.bytesAvailable() < 2 * rowBytes + (1 << 20))
        rowsLost = QStringLiteral("磁盘空间不足");
    if (cancelled || !rowsLost.isEmpty()) {
        // The library frees the workbook without closing the sheets' row files: closed here,
        // or their disk space stays taken until the program ends.
        for (lxw_worksheet *sheet : sheets) {
            if (FILE *&f = rowFile(sheet)) {
                std::fclose(f);
                f = nullptr;
            }
        }
        lxw_workbook_free(wb); // writes nothing
        if (progress)
            progress->end();
        if (!rowsLost.isEmpty())
            *error = writeFailed(path, rowsLost);
        return false;
    }
    // On failure the library leaves some of its files open (the container, the sheet being
    // packed, the rows not yet packed) without saying which: the scratch folder closes them.
    const lxw_error closed = workbook_close(wb);
    if (progress)
        progress->end();
    if (rc != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = writeFailed(path, xlsxReason(rc != LXW_NO_ERROR ? rc : closed));
        return false;
    }
    scratch.finished();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tempPath.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        *error = writeFailed(path, QStringLiteral("无法把临时文件改名为目标文件"));
        return false;
    }
    return true;
}

TExportResult ExportGridToExcel(const QAbstractItemModel &model,
                                const QList<TExportColumn> &columns, TProgress *progress,
                                const QString &proposedName)
{
    TUi &ui = TUi::get();
    const int rows = model.rowCount();
    const bool fits = rows <= kXlsDataRows;
    if (!fits) {
        const QString ask =
            QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？") +
            QStringLiteral("\n\n保存为“Excel文件(*.xls)”只导出前%1条记录；"
                           "保存为“Excel 2007文件(*.xlsx)”可导出全部%2条记录。")
                .arg(kXlsDataRows)
                .arg(rows);
        if (!ui.question(ask))
            return TExportResult::Stopped;
    }
    const QString xlsFilter = QStringLiteral("Excel文件(*.xls)");
    const QString xlsxFilter = QStringLiteral("Excel 2007文件(*.xlsx)");
    QString proposal;
    if (!proposedName.isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
        proposal = QDir(folder).filePath(proposedName);
    }
    QString chosenFilter;
    // The chooser does not ask about an existing file: the question below does, once.
    QString path =
        ui.saveFileNameAndFilter(QStringLiteral("导出Excel"), proposal,
                                 xlsFilter + QStringLiteral(";;") + xlsxFilter, &chosenFilter);
    if (path.isEmpty())
        return TExportResult::Stopped;
    // A typed ".xlsx" or ".xls" says which; a name without either follows the chosen filter.
    const bool xlsx =
        path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        (chosenFilter == xlsxFilter && !path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive));
    if (xlsx && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The suffix rule compares the last four characters exactly: "a.XLS" becomes "a.XLS.xls".
    if (!xlsx && !path.endsWith(QLatin1String(".xls")))
        path += QStringLiteral(".xls");
    // Asked about the name that will really be written.
    if (QFileInfo::exists(path) && !ui.question(QStringLiteral("该文件已经存在，要覆盖吗？")))
        return TExportResult::Stopped;

    QString error;
    const bool ok = xlsx ? writeXlsx(path, model, columns, rows, progress, &error)
                         : writeXls(path, model, columns, rows, progress, &error);
    if (!ok) {
        if (error.isEmpty())
            return TExportResult::Stopped;
        ui.message(error);
        return TExportResult::Failed;
    }
    if (!ui.tryOpenDocument(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        ui.message(QStringLiteral("文件已保存到：%1").arg(QDir::toNativeSeparators(path)));
    return TExportResult::Saved;
}
