/*
 * Turns a statistics result into the rows a report template prints, and gives the print preview a
 * function that draws them. printStats checks that the template exists beside the program, loads
 * it and passes statsRenderFunction's closure to the preview. Each time the preview draws, the
 * closure applies the page layout once per device. It then rebuilds the rows with statsPrintRows
 * for as many bands as that device's page holds. statsPrintRows reads its texts through a
 * TStatsModel, so the printout is formatted exactly as the table on screen.
 */
#include "stats/stats_print.h"

#include "core/TUi.h"
#include "print/report_renderer.h"
#include "stats/stats_model.h"

#include <QDir>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <memory>

QString statsTemplateFile(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("report/tjbb.rmf"));
}

QList<TReportRow> statsPrintRows(const TStatsConditions &c, const TStatsResult &r, int bandsPerPage)
{
    TStatsModel model(r.kind);
    model.setResult(r);
    const int columns = model.columnCount();
    const int lines = model.rowCount(); // the total line included
    // Three bands of every page are its head; at least one line goes on each page.
    const int perPage = std::max(1, bandsPerPage - 3);
    const int pages = (lines + perPage - 1) / perPage;
    const QString title = statsTitle(r.kind) + QStringLiteral("  ") + statsConditionText(r.kind, c);
    QList<TReportRow> rows;
    for (int page = 0; page < pages; ++page) {
        TReportRow titleRow, infoRow;
        titleRow.insert(QStringLiteral("title"), title);
        infoRow.insert(QStringLiteral("info"),
                       statsIncludedText(c, r) +
                           QStringLiteral("    第 %1 页，共 %2 页").arg(page + 1).arg(pages));
        rows.append(titleRow);
        rows.append(infoRow);
        TReportRow head;
        for (int col = 0; col < columns; ++col)
            head.insert(QStringLiteral("h%1").arg(col + 1),
                        model.headerData(col, Qt::Horizontal).toString());
        rows.append(head);
        for (int line = page * perPage; line < std::min(lines, (page + 1) * perPage); ++line) {
            // The total line stands out as the titles do.
            const QString prefix = line == lines - 1 ? QStringLiteral("h") : QStringLiteral("c");
            TReportRow row;
            for (int col = 0; col < columns; ++col)
                row.insert(prefix + QString::number(col + 1),
                           model.data(model.index(line, col)).toString());
            rows.append(row);
        }
    }
    return rows;
}

std::function<void(QPagedPaintDevice &)> statsRenderFunction(TReportTemplate tpl,
                                                             TStatsConditions c, TStatsResult r)
{
    auto renderer = std::make_shared<const TReportRenderer>(std::move(tpl));
    // Holds the device whose layout was applied last; every copy of the closure shares it, so the
    // layout is applied again only when the preview hands over a different device.
    auto laidOut = std::make_shared<const QPagedPaintDevice *>(nullptr);
    return [renderer, laidOut, c = std::move(c), r = std::move(r)](QPagedPaintDevice &device) {
        if (*laidOut != &device) {
            renderer->applyPageLayout(device);
            *laidOut = &device;
        }
        // The page heads follow the bands the device's page holds (smaller paper, fewer).
        renderer->render(device, statsPrintRows(c, r, renderer->bandsPerPage(device)));
    };
}

bool printStats(const QString &programDir, const TStatsConditions &c, const TStatsResult &r)
{
    const QString path = statsTemplateFile(programDir);
    if (!QFileInfo(path).isFile()) {
        TUi::get().message(QStringLiteral("报表模板没有找到！"));
        return false;
    }
    // Loaded once here and moved into the closure, which the preview may call many times.
    TReportTemplate tpl = TReportTemplate::load(path);
    TUi::get().printPreview(statsTitle(r.kind), statsRenderFunction(std::move(tpl), c, r));
    return true;
}
