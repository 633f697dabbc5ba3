#pragma once

#include "print/report_template.h"

#include <QByteArray>
#include <QList>

// Writes an edited template back into the text it was read from, touching only what changed:
// an item whose properties are unchanged keeps its text byte for byte, a changed item gets only
// its changed values replaced, removed items are cut out and new items appended in the file's
// own indentation. fileIndex gives, for every item of edited, the index of the item in saved
// (the template as the original text holds it) that it stems from, or -1 for a new item.
// When the page, band or default font changed, or the text cannot be followed, the whole
// template is written anew (toJson()). The result always loads as edited.
QByteArray patchTemplateJson(const QByteArray &original, const TReportTemplate &saved,
                             const TReportTemplate &edited, const QList<int> &fileIndex);
