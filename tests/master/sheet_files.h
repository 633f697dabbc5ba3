#pragma once

// Writers of the small sheet files the import tests read: .xlsx through libxlsxwriter (as a
// spreadsheet program writes it) or put together part by part in a zip, .xls through the
// program's own BIFF8 writer, .csv in a chosen encoding.
#include "core/safe_file.h"
#include "history/xls_writer.h"

#include <QFile>
#include <QStringEncoder>
#include <QtTest>
#include <functional>
#include <xlsxwriter.h>
#include <zip.h>

namespace sheetfiles {

// A .xlsx made by libxlsxwriter; fill writes into its first worksheet.
inline bool xlsx(const QString &path,
                 const std::function<void(lxw_workbook *, lxw_worksheet *)> &fill,
                 bool inlineStrings = false)
{
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb)
        return false;
    fill(wb, workbook_add_worksheet(wb, nullptr));
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A .xlsx of text rows (the first row the headings); a cell "#123" is written as the number.
inline bool xlsxRows(const QString &path, const QList<QStringList> &rows)
{
    return xlsx(path, [&rows](lxw_workbook *, lxw_worksheet *ws) {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QString &t = rows[r][c];
                if (t.startsWith(u'#'))
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), t.mid(1).toDouble(),
                                           nullptr);
                else if (!t.isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(),
                                           nullptr);
            }
    });
}

// A zip archive of the given parts.
inline bool zipParts(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    bool ok = true;
    for (const auto &[name, data] : parts) {
        ok =
            ok && zipOpenNewFileInZip64(z, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr,
                                        0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(z, data.constData(), unsigned(data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

// A .xlsx put together by hand: the worksheet's <sheetData> content (and what follows it) and
// the shared strings' <si> items.
inline bool xlsxParts(const QString &path, const QByteArray &sheetData,
                      const QByteArray &sharedItems = {}, const QByteArray &afterSheetData = {})
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel =
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QList<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook " + ns + " " + rel +
             "><sheets><sheet name=\"客户\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/data.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/data.xml"), "<?xml version=\"1.0\"?><worksheet " + ns +
                                                       "><sheetData>" + sheetData + "</sheetData>" +
                                                       afterSheetData + "</worksheet>"}};
    if (!sharedItems.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedItems + "</sst>"});
    return zipParts(path, parts);
}

// A .xls of text rows through the program's own writer.
inline bool xls(const QString &path, const QList<QStringList> &rows)
{
    TXlsWriter w;
    w.addSheet(QStringLiteral("客户"));
    for (const QStringList &row : rows)
        w.addRow(row);
    return writeFileWhole(path, w.toFile());
}

// .csv bytes of rows (fields quoted when needed), lines ended by CRLF, in encoding.
inline QByteArray csv(const QList<QStringList> &rows, const char *encoding = "UTF-8")
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (QString f : row) {
            if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n')) {
                f.replace(u'"', QStringLiteral("\"\""));
                f = u'"' + f + u'"';
            }
            fields << f;
        }
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QStringEncoder enc(encoding);
    return enc(text);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace sheetfiles
