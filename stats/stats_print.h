#pragma once

#include "print/report_template.h"
#include "stats/report_query.h"

#include <QList>
#include <functional>

class QPagedPaintDevice;

// The report template beside the program: report/tjbb.rmf.
QString statsTemplateFile(const QString &programDir);

// The printed bands of a report, pages of bandsPerPage bands: every page starts with the
// title ([title]: the report's name and its conditions), the line saying which receipts are
// included and the page ([info]), and the column titles ([h1]…); the report's lines follow in
// [c1]… with the texts the table shows, the total line "合计" in [h1]… .
QList<TReportRow> statsPrintRows(const TStatsConditions &c, const TStatsResult &r,
                                 int bandsPerPage);

// Draws a report with the template onto a printer or PDF, as the preview asks; the template's
// page layout is applied the first time a device is seen, so the page set-up's choices hold.
std::function<void(QPagedPaintDevice &)> statsRenderFunction(TReportTemplate tpl,
                                                             TStatsConditions c, TStatsResult r);

// "打印": the print preview of a report (print, PDF) with the template beside the program;
// "报表模板没有找到！" when it is missing. False when nothing was shown.
bool printStats(const QString &programDir, const TStatsConditions &c, const TStatsResult &r);
