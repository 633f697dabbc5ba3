/*
 * Prints one stored receipt. In a single transaction the staging table is emptied and the first
 * P_ORDERD row with the serial is copied into it. The template chosen by the print mode is then
 * checked, and the staged rows are shown through the modal preview. previewStagedRows is the
 * shared tail: it loads the template, reads the staged rows back in insertion order and passes TUi
 * a render function that looks up each printer's offset. Nothing here empties the staging table
 * after printing.
 */
#include "print/print_command.h"

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/query_model.h"
#include "print/print_staging.h"
#include "print/printer_offset.h"
#include "print/report_renderer.h"

#include <QDir>
#include <QFileInfo>

QString templateFile(const QString &programDir, const QString &strptdy)
{
    // Only the exact text "N" selects st.rmf; "n", "" or "X" all select stpt.rmf.
    const QString relative = strptdy == QLatin1String("N") ? QStringLiteral("report/st.rmf")
                                                           : QStringLiteral("report/stpt.rmf");
    return QDir(programDir).filePath(relative);
}

TPrintResult printReceipt(TDemoDM &dm, const TGlobal &settings, const QString &printSerial,
                          const QString &unitText)
{
    db::Database &db = dm.db();
    bool found = false;
    {
        // The delete and the insert are committed together at t.commit(). found is only recorded
        // inside, so the refusal messages are shown after the transaction has closed.
        db::Transaction t(db);
        clearStaging(db);
        // Several receipts of different categories may share a number: the first stored wins.
        db::Statement qdy(db, QStringLiteral("select * from P_ORDERD where sjxh= :sjxh "
                                             "order by iid"));
        qdy.bind(QStringLiteral("sjxh"), printSerial);
        // Only the first row in iid order is read, so at most one row is staged.
        if (qdy.next()) {
            found = true;
            TStagingWriter(db).add(sourceRow(qdy), unitText);
        }
        t.commit();
    }
    // Closed whether or not a row was found; stagedRows reopens this data set on the new staging
    // contents before the preview.
    dm.qkdst->close();
    if (!found) {
        TUi::get().message(QStringLiteral("请先保存数据后(或点击下面网格的一条记录)，再打印！"));
        return TPrintResult::NoReceipt;
    }
    // The template is checked only after staging, so a missing file leaves the row staged.
    const QString path = templateFile(dm.programDir(), settings.strptdy);
    if (!QFileInfo(path).isFile()) {
        TUi::get().message(QStringLiteral("报表模板没有找到！"));
        return TPrintResult::NoTemplate;
    }
    previewStagedRows(dm, path, &settings);
    return TPrintResult::Printed;
}

void previewStagedRows(TDemoDM &dm, const QString &templatePath, const TGlobal *settings)
{
    // Loaded before the preview opens, so a broken file is reported instead of an empty page.
    TReportTemplate tpl = TReportTemplate::load(templatePath, stagingColumns());
    QList<TReportRow> rows = stagedRows(dm);
    const QString title = previewTitle(rows);
    // The template and rows are moved into the render function; the offset is resolved per device
    // when each page is drawn.
    TUi::get().printPreview(
        title, reportRenderFunction(std::move(tpl), std::move(rows), printerOffsetOf(settings)));
}

QString previewTitle(const QList<TReportRow> &rows)
{
    QString title = QStringLiteral("打印预览");
    // Rows with sjxh 105, 106, 107 give "打印预览 - 收据_105-107", a single row gives "打印预览 - 收据_105",
    // and no rows leave "打印预览" alone.
    if (!rows.isEmpty()) {
        const QString first = rows.first().value(QStringLiteral("sjxh"));
        const QString last = rows.last().value(QStringLiteral("sjxh"));
        title += QStringLiteral(" - 收据_") + first;
        if (last != first)
            title += u'-' + last;
    }
    return title;
}
