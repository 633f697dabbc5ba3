/*
 * Batch printing replaces the print staging table with every row of the open history result,
 * inside one transaction, with optional progress and cancel. It then loads the template named in
 * the settings and shows the staged rows in the print preview. A hook ties each page drawing to
 * the same progress object.
 */
#include "print/batch_print.h"

#include "core/TGlobal.h"
#include "core/TProgress.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/query_model.h"
#include "print/print_command.h"
#include "print/print_staging.h"
#include "print/printer_offset.h"
#include "print/report_renderer.h"

#include <QFileInfo>

TBatchResult batchPrint(TDemoDM &dm, const TGlobal &settings, const QString &unitText,
                        TProgress *progress)
{
    // A closed or empty result returns before the staging table is touched.
    const TQueryModel &source = *dm.qlshz;
    if (!source.isActive()) {
        TUi::get().message(QStringLiteral("请先查询数据！"));
        return TBatchResult::NotQueried;
    }
    const int n = source.rowCount();
    if (n == 0) {
        TUi::get().message(QStringLiteral("没有您需要批量打印的数据！"));
        return TBatchResult::NoRows;
    }
    db::Database &db = dm.db();
    {
        if (progress)
            progress->begin(QStringLiteral("正在准备打印数据……"), n);
        // Clearing and writing share one transaction, so the staging table is replaced as a whole,
        // or left as it was if the loop stops.
        db::Transaction t(db);
        clearStaging(db);
        TStagingWriter writer(db);
        for (int r = 0; r < n; ++r) {
            writer.add(sourceRow(source, r), unitText);
            // The count of rows done is passed, from 1 up to n.
            if (!advanceProgress(progress, r + 1)) {
                progress->end();
                return TBatchResult::Cancelled; // rolled back: the earlier staged rows stay
            }
        }
        t.commit();
        if (progress)
            progress->end();
    }
    dm.qkdst->close();

    // The template is checked only after commit, so a missing template leaves the new batch
    // staged.
    const QString path = templateFile(dm.programDir(), settings.strptdy);
    if (!QFileInfo(path).isFile()) {
        TUi::get().message(QStringLiteral("报表模板没有找到！"));
        return TBatchResult::NoTemplate;
    }
    TReportTemplate tpl = TReportTemplate::load(path, stagingColumns());
    QList<TReportRow> rows = stagedRows(dm);
    const qsizetype total = rows.size();
    TReportRenderer::BandHook hook;
    if (progress) {
        // The first band starts a run of total steps. The run ends on cancel or at the last band,
        // and the returned flag lets the renderer stop.
        hook = [progress, total](qsizetype drawn) {
            if (drawn == 1)
                progress->begin(QStringLiteral("正在生成打印页面……"), total);
            const bool go = progress->advance(drawn);
            if (!go || drawn == total)
                progress->end();
            return go;
        };
    }
    // The title is taken before rows is moved into the render function.
    const QString title = previewTitle(rows);
    TUi::get().printPreview(title, reportRenderFunction(std::move(tpl), std::move(rows),
                                                        printerOffsetOf(&settings), hook));
    return TBatchResult::Printed;
}
