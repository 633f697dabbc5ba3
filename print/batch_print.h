#pragma once

#include <QString>

class TDemoDM;
class TGlobal;
class TProgress;

enum class TBatchResult {
    Printed,    // the preview was shown (and has been closed again)
    NotQueried, // no open history result: told so, staging untouched
    NoRows,     // the result holds no row: told so, staging untouched
    NoTemplate, // the template file is missing: told so, the batch stays staged
    Cancelled,  // the operator cancelled while staging: the staging table is as it was
};

// "批量打印": stages every row of the history data set qlshz, in its order, as print staging
// rows (tier units from unitText, the entry page's unit field), in one transaction, then shows
// them through the template of settings.strptdy in the preview. progress (may be null) follows
// the staging and every drawing of the pages; cancelling the staging leaves the staging table
// as it was, cancelling a drawing stops that drawing. The entry page and the current print
// serial are not touched. Broken templates throw TReportTemplateError, database failures
// db::DbError.
TBatchResult batchPrint(TDemoDM &dm, const TGlobal &settings, const QString &unitText,
                        TProgress *progress);
