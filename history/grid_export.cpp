#include "history/grid_export.h"

#include "core/TProgress.h"
#include "core/TUi.h"
#include "core/date_text.h"
#include "core/safe_file.h"
#include "db/database.h"
#include "history/xls_writer.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <filesystem>
#include <system_error>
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
    book.addRow(titles(columns));
    if (progress)
        progress->begin(QStringLiteral("正在导出Excel文件……"), rows);
    for (int r = 0; r < rows; ++r) {
        book.addRow(rowTexts(model, columns, r));
        if (!advanceProgress(progress, r + 1)) {
            progress->end();
            return false;
        }
    }
    const QByteArray bytes = book.toFile();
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

bool writeXlsx(const QString &path, const QAbstractItemModel &model,
               const QList<TExportColumn> &columns, int rowCount, TProgress *progress,
               QString *error)
{
    error->clear();
    if (!checkTarget(path, error))
        return false;
    const QFileInfo target(path);
    // The workbook is written under a temporary name in the target's folder, then renamed.
    QTemporaryFile temp(target.absoluteDir().filePath(
        QStringLiteral(".%1.XXXXXX.tmp").arg(target.completeBaseName())));
    if (!temp.open()) {
        *error = writeFailed(path, temp.errorString());
        return false;
    }
    const QString tempPath = temp.fileName();
    temp.close();
    const QByteArray tempName = QFile::encodeName(tempPath);
    QByteArray tmpDir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as written
    options.tmpdir = tmpDir.data();
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(tempName.constData(), &options);
    if (!wb) {
        *error = writeFailed(path, QStringLiteral("out of memory"));
        return false;
    }
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    // A sheet holds 1,048,576 rows: more rows go on in further sheets, each with the titles.
    constexpr int kSheetDataRows = 1048575;
    const QStringList head = titles(columns);
    lxw_worksheet *ws = nullptr;
    lxw_error rc = LXW_NO_ERROR;
    int sheetRow = 0;
    const auto writeRow = [&](const QStringList &cells) {
        for (qsizetype c = 0; c < cells.size() && rc == LXW_NO_ERROR; ++c) {
            const QString &s = cells.at(c);
            rc = s.isEmpty()
                     ? worksheet_write_blank(ws, lxw_row_t(sheetRow), lxw_col_t(c), text)
                     : worksheet_write_string(ws, lxw_row_t(sheetRow), lxw_col_t(c),
                                              s.left(kMaxCellText).toUtf8().constData(), text);
        }
        ++sheetRow;
    };
    if (progress)
        progress->begin(QStringLiteral("正在导出Excel文件……"), rowCount);
    bool cancelled = false;
    for (int r = 0; r < rowCount || r == 0; ++r) {
        if (r % kSheetDataRows == 0) {
            ws = workbook_add_worksheet(wb, nullptr);
            for (qsizetype c = 0; c < columns.size(); ++c)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                     columns.at(c).widthPx / 7.0 + 1, text);
            sheetRow = 0;
            writeRow(head);
        }
        if (r >= rowCount)
            break;
        writeRow(rowTexts(model, columns, r));
        if (rc != LXW_NO_ERROR)
            break;
        if (!advanceProgress(progress, r + 1)) {
            cancelled = true;
            break;
        }
    }
    const lxw_error closed = workbook_close(wb);
    if (progress)
        progress->end();
    if (cancelled)
        return false;
    if (rc != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error =
            writeFailed(path, QString::fromUtf8(lxw_strerror(rc != LXW_NO_ERROR ? rc : closed)));
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tempPath.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        *error = writeFailed(path, QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    return true;
}

TExportResult ExportGridToExcel(const QAbstractItemModel &model,
                                const QList<TExportColumn> &columns, TProgress *progress)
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
    QString filter = QStringLiteral("Excel文件(*.xls)");
    if (!fits)
        filter += QStringLiteral(";;Excel 2007文件(*.xlsx)");
    QString path = ui.saveFileName(QStringLiteral("导出Excel"), QString(), filter);
    if (path.isEmpty())
        return TExportResult::Stopped;
    const bool xlsx = !fits && path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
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
