#pragma once

#include "print/report_template.h"

#include <QList>
#include <QString>

class TDemoDM;
class TGlobal;

// The template of the print mode: the overlay onto pre-printed forms when strptdy is exactly
// "N", the ruled table receipt for any other value; inside the program folder.
QString templateFile(const QString &programDir, const QString &strptdy);

enum class TPrintResult {
    Printed,    // the preview was shown (and has been closed again)
    NoReceipt,  // no stored receipt under the serial: told so, staging table left empty
    NoTemplate, // the template file is missing: told so, the staged row kept
};

// Prints the stored receipt printSerial through the preview: empties the staging table and
// stages the receipt's row (one transaction), picks the template of settings.strptdy, then
// shows the preview modally and returns when it is closed. unitText is the entry page's unit
// field, printed as the unit of the three tier lines. The two refusals are shown through TUi.
// A template file that cannot be read or is broken throws TReportTemplateError (the staged
// row stays); database failures throw db::DbError. The stored receipt is only read.
TPrintResult printReceipt(TDemoDM &dm, const TGlobal &settings, const QString &printSerial,
                          const QString &unitText);

// Shows the rows now staged through the template file in the preview (modal). Throws
// TReportTemplateError for a broken template. Shared by every command that prints staged rows.
// Each printer's feed offset comes from settings (the process-wide settings when null).
void previewStagedRows(TDemoDM &dm, const QString &templatePath, const TGlobal *settings = nullptr);

// The preview's title, named after its receipts ("打印预览 - 收据_<NO.>", a batch: the first and
// the last number); the preview offers that name for the PDF export.
QString previewTitle(const QList<TReportRow> &rows);
