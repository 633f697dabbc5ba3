#pragma once

#include <QPointF>
#include <QString>

// The scanned or photographed blank form shown under a template in the designer, to place
// the items on it. Only the designer draws it; printing never does. Kept in a small file beside
// the template ("st.rmf" → "st.rmf.background.json"), so the template itself stays what the
// printer reads.
struct TTemplateBackground {
    QString image;          // absolute path of the PNG or JPEG; empty: none
    QPointF offsetMm{0, 0}; // where its top-left corner lies on the paper
    bool visible = true;

    bool operator==(const TTemplateBackground &) const = default;

    static QString settingsPath(const QString &templatePath);
    // Missing or unreadable settings give no background.
    static TTemplateBackground load(const QString &templatePath);
    // Writes the settings (an image inside the template's folder is kept relative to it, so
    // the folder can move); no image removes the file. Throws TReportTemplateError.
    void save(const QString &templatePath) const;
};
