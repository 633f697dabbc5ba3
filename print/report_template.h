#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// One row to print: column name (lower case) → its text.
using TReportRow = QHash<QString, QString>;

// A template that cannot be read or makes no sense. The message names the file and the fault.
class TReportTemplateError : public std::runtime_error {
public:
    explicit TReportTemplateError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct TReportFont {
    QString family;
    double size = 10.5; // points
    bool bold = false;
    bool operator==(const TReportFont &) const = default;
};

// One thing drawn in every band. Positions and sizes are millimetres from the band's top-left
// corner (the band starts at the page's left and top margins).
struct TReportItem {
    enum class Kind {
        Text,  // static text, printed as written
        Field, // text in which every [column] is replaced by that column's value of the row
        Line,  // from (x, y) to (x2, y2)
        Rect,  // outline of (x, y, w, h)
    };
    enum class LineStyle { Solid, Dash, Dot };

    Kind kind = Kind::Text;
    double x = 0, y = 0, w = 0, h = 0; // text box or rectangle
    double x2 = 0, y2 = 0;             // end point of a line
    QString text;
    std::optional<TReportFont> font; // the template's default font when not set
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // Texts that do not fit on one line wrap within the box whatever wordWrap says; wordWrap
    // is kept for templates that ask for wrapping.
    bool wordWrap = false;
    // Millimetres a text box may grow downwards when its wrapped lines need more height (JSON
    // "grow", absent = 0): give it only where nothing is printed below the box. Beyond it the
    // text is set smaller, so no character is ever lost.
    double grow = 0;
    double penWidth = 0.25; // millimetres, lines and rectangles
    LineStyle lineStyle = LineStyle::Solid;

    QRectF box() const { return QRectF(x, y, w, h); }
    bool operator==(const TReportItem &) const = default;
};

// A receipt layout: the page, the band that one row fills, and the items of the band.
// Stored as JSON (UTF-8); load() and save() keep every property, so an editor can change a
// template and write it back.
class TReportTemplate {
public:
    QString name;
    QSizeF pageSize{210, 297}; // millimetres, portrait width × height
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // millimetres
    double bandHeight = 90;            // millimetres
    int bandsPerPage = 1;
    TReportFont defaultFont{QStringLiteral("宋体"), 10.5, false};
    QList<TReportItem> items;

    bool operator==(const TReportTemplate &) const = default;

    // Reads a template file. When knownColumns is not empty, a [placeholder] naming any other
    // column is an error. Throws TReportTemplateError naming the file and the problem.
    static TReportTemplate load(const QString &path, const QStringList &knownColumns = {});
    // Same from JSON text; source names the template in messages.
    static TReportTemplate fromJson(const QByteArray &json, const QString &source,
                                    const QStringList &knownColumns = {});
    QByteArray toJson() const;
    // Writes the file whole (through a temporary, so a failed write keeps the old file).
    // Throws TReportTemplateError.
    void save(const QString &path) const;

    // The page as laid out on paper (orientation applied), in millimetres.
    QSizeF orientedPageSize() const;
    // The font an item is drawn with.
    TReportFont fontOf(const TReportItem &item) const;

    // The column names an item's text refers to, in order of appearance, lower case.
    static QStringList placeholders(const QString &text);
    // The text with every [column] replaced from row; a column the row lacks gives empty text.
    static QString expand(const QString &text, const TReportRow &row);
};

// Writes a template file's bytes through a temporary file renamed into place, so a failed
// write keeps the old file whole. Throws TReportTemplateError.
void writeTemplateFile(const QString &path, const QByteArray &data);
