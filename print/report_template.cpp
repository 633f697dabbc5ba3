/*
 * Turns receipt template JSON into a TReportTemplate and back, and expands [column] placeholders
 * against a row. fromJson checks the root first (format tag, version), then the page, margins,
 * band, default font and items in that order. Each value goes through a Reader, which throws
 * TReportTemplateError naming the template and the place of the fault, so the first fault ends the
 * read. toJson writes each property under the key fromJson reads it from, leaving optional item
 * keys out when they hold the reader's default.
 */
#include "print/report_template.h"

#include "core/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

// Tag every template root must carry under "format"; toJson writes it together with kVersion, so a
// saved file always states the newest version this code reads.
const QString kFormat = QStringLiteral("heqi-receipt-template");
constexpr int kVersion = 1;

// What paper can have, in millimetres: no sheet or roll a receipt printer takes is longer
// than 5 m, and nothing thinner than a tenth of a millimetre shows on it. Values beyond these
// would only turn into device coordinates no painter can hold.
constexpr double kMaxPaperMm = 5000;
// Smallest width or height a template's page may have, in millimetres.
constexpr double kMinPageMm = 10;
constexpr double kMinLengthMm = 0.1;
// Font sizes in points.
constexpr double kMinFontPt = 1;
// Reader::font checks a size against both bounds, and a size outside them fails the read.
constexpr double kMaxFontPt = 1000;

// Matches [name], where the name starts with a letter or underscore followed by letters, digits or
// underscores; capture 1 is the name. "[Total]" matches, while "[1st]" and "[a-b]" do not and stay
// as written. It is built once and shared by placeholders() and expand().
const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\]"));
    return re;
}

// Reads one JSON object and turns every fault into a message about the named template.
class Reader {
public:
    // source goes into every message, so each fault is reported as belonging to that template.
    explicit Reader(const QString &source) : m_source(source) {}

    // Never returns: callers carry on after a failed check as if the value were good, relying on
    // the throw.
    [[noreturn]] void fail(const QString &problem) const
    {
        throw TReportTemplateError(QStringLiteral("报表模板“%1”有误：%2").arg(m_source, problem));
    }

    // A missing key and a key of any other JSON type both give the same "missing" message.
    QJsonObject object(const QJsonObject &parent, const QString &key, const QString &where) const
    {
        const QJsonValue v = parent.value(key);
        if (!v.isObject())
            fail(QStringLiteral("%1缺少“%2”设置").arg(where, key));
        return v.toObject();
    }

    // fallback is used only when the key is absent; a key that is present but holds null, a string
    // or a boolean fails even when a fallback is given.
    double number(const QJsonObject &o, const QString &key, const QString &where,
                  std::optional<double> fallback = std::nullopt) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() && fallback)
            return *fallback;
        // Non-finite values are refused, so no NaN or infinity reaches a size or a position.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            fail(QStringLiteral("%1的“%2”应当是数值").arg(where, key));
        return v.toDouble();
    }

    double positive(const QJsonObject &o, const QString &key, const QString &where,
                    std::optional<double> fallback = std::nullopt) const
    {
        // Zero counts as a fault here, e.g. "perPage": 0 fails.
        const double d = number(o, key, where, fallback);
        if (d <= 0)
            fail(QStringLiteral("%1的“%2”应当大于 0").arg(where, key));
        return d;
    }

    // A number within [min, max]; unit names it in the message.
    double within(const QJsonObject &o, const QString &key, const QString &where, double min,
                  double max, const QString &unit,
                  std::optional<double> fallback = std::nullopt) const
    {
        const double d = number(o, key, where, fallback);
        if (d < min || d > max)
            fail(QStringLiteral("%1的“%2”为 %3 %4，超出了纸张所能有的范围（应在 %5 到 %6 %4 之间）")
                     .arg(where, key, QString::number(d), unit, QString::number(min),
                          QString::number(max)));
        return d;
    }

    // A position on paper, in millimetres.
    double position(const QJsonObject &o, const QString &key, const QString &where) const
    {
        // Positions may be negative, down to −5000 mm, so an item can start left of or above the
        // band's corner. There is no fallback, so x and y are required.
        return within(o, key, where, -kMaxPaperMm, kMaxPaperMm, QStringLiteral("毫米"));
    }

    // A length on paper (greater than 0), in millimetres.
    double length(const QJsonObject &o, const QString &key, const QString &where,
                  double min = kMinLengthMm, std::optional<double> fallback = std::nullopt) const
    {
        // The sign check comes first, so 0 or a negative value gets the "greater than 0" message.
        // A positive value below min, e.g. 0.05 mm against 0.1 mm, then fails in within.
        positive(o, key, where, fallback);
        return within(o, key, where, min, kMaxPaperMm, QStringLiteral("毫米"), fallback);
    }

    // An empty string that is present in the JSON is returned as it is; only an absent key takes
    // the fallback.
    QString string(const QJsonObject &o, const QString &key, const QString &where,
                   const QString &fallback) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            fail(QStringLiteral("%1的“%2”应当是文字").arg(where, key));
        return v.toString();
    }

    bool boolean(const QJsonObject &o, const QString &key, const QString &where,
                 bool fallback) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(QStringLiteral("%1的“%2”应当是 true 或 false").arg(where, key));
        return v.toBool();
    }

    // Starts from base, so each of family, size and bold that is left out inherits base's value;
    // e.g. {"bold": true} gives base's family and size in bold.
    TReportFont font(const QJsonObject &o, const QString &where, const TReportFont &base) const
    {
        TReportFont f = base;
        f.family = string(o, QStringLiteral("family"), where, base.family);
        // A blank family is refused, including one inherited from base.
        if (f.family.trimmed().isEmpty())
            fail(QStringLiteral("%1的字体名称为空").arg(where));
        // As in length(), the sign check runs first so that 0 gets the "greater than 0" message;
        // within then holds the size to 1 to 1000 points.
        positive(o, QStringLiteral("size"), where, base.size);
        f.size = within(o, QStringLiteral("size"), where, kMinFontPt, kMaxFontPt,
                        QStringLiteral("磅"), base.size);
        f.bold = boolean(o, QStringLiteral("bold"), where, base.bold);
        return f;
    }

private:
    QString m_source;
};

// Horizontal part of an alignment as its JSON name. Centre is tested before right, and anything
// else, whether left or no horizontal flag, is written as left.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Vertical part: neither top nor bottom, e.g. AlignVCenter, is written as middle, which is also
// the value the reader takes when valign is absent.
QString valignName(Qt::Alignment a)
{
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("middle");
}

// An enumerator outside the four gives an empty name, which readItem would refuse as a missing
// type.
QString kindName(TReportItem::Kind k)
{
    switch (k) {
    case TReportItem::Kind::Text:
        return QStringLiteral("text");
    case TReportItem::Kind::Field:
        return QStringLiteral("field");
    case TReportItem::Kind::Line:
        return QStringLiteral("line");
    case TReportItem::Kind::Rect:
        return QStringLiteral("rect");
    }
    return {};
}

// Solid breaks out of the switch and shares the last return with any other value.
QString styleName(TReportItem::LineStyle s)
{
    switch (s) {
    case TReportItem::LineStyle::Dash:
        return QStringLiteral("dash");
    case TReportItem::LineStyle::Dot:
        return QStringLiteral("dot");
    case TReportItem::LineStyle::Solid:
        break;
    }
    return QStringLiteral("solid");
}

// All three fields are written, so an item font read back does not depend on the default font at
// read time.
QJsonObject fontJson(const TReportFont &f)
{
    return QJsonObject{{QStringLiteral("family"), f.family},
                       {QStringLiteral("size"), f.size},
                       {QStringLiteral("bold"), f.bold}};
}

// Reads one item; where names it in messages. When knownColumns is not empty, it limits which
// columns a Field may name.
TReportItem readItem(const Reader &r, const QJsonObject &o, const QString &where,
                     const TReportFont &defaultFont, const QStringList &knownColumns)
{
    TReportItem it;
    // An absent type reads as empty and so gets the missing-type message below, the same as
    // "type": "".
    const QString type = r.string(o, QStringLiteral("type"), where, QString());
    if (type == QLatin1String("text"))
        it.kind = TReportItem::Kind::Text;
    else if (type == QLatin1String("field"))
        it.kind = TReportItem::Kind::Field;
    else if (type == QLatin1String("line"))
        it.kind = TReportItem::Kind::Line;
    else if (type == QLatin1String("rect"))
        it.kind = TReportItem::Kind::Rect;
    else if (type.isEmpty())
        r.fail(QStringLiteral("%1缺少类型“type”").arg(where));
    else
        r.fail(QStringLiteral("%1的类型“%2”未知（可用 text、field、line、rect）").arg(where, type));

    it.x = r.position(o, QStringLiteral("x"), where);
    it.y = r.position(o, QStringLiteral("y"), where);
    // Lines read an end point instead of a size, so a line gets no w or h and a box gets no x2 or
    // y2.
    if (it.kind == TReportItem::Kind::Line) {
        it.x2 = r.position(o, QStringLiteral("x2"), where);
        it.y2 = r.position(o, QStringLiteral("y2"), where);
    } else {
        it.w = r.length(o, QStringLiteral("w"), where);
        it.h = r.length(o, QStringLiteral("h"), where);
    }

    if (it.kind == TReportItem::Kind::Text || it.kind == TReportItem::Kind::Field) {
        it.text = r.string(o, QStringLiteral("text"), where, QString());
        // Without a font key, item.font stays unset and fontOf falls back to the template's
        // default when drawing. With one, the fields it leaves out come from the default font read
        // so far.
        if (o.contains(QStringLiteral("font"))) {
            const QJsonValue fv = o.value(QStringLiteral("font"));
            if (!fv.isObject())
                r.fail(QStringLiteral("%1的“font”应当是字体设置").arg(where));
            it.font = r.font(fv.toObject(), where, defaultFont);
        }
        // An absent align gives left and an absent valign gives middle, the same as TReportItem's
        // default alignment.
        Qt::Alignment h = Qt::AlignLeft;
        const QString align = r.string(o, QStringLiteral("align"), where, QStringLiteral("left"));
        if (align == QLatin1String("center"))
            h = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (align != QLatin1String("left"))
            r.fail(QStringLiteral("%1的对齐方式“%2”未知（可用 left、center、right）")
                       .arg(where, align));
        Qt::Alignment v = Qt::AlignVCenter;
        const QString valign =
            r.string(o, QStringLiteral("valign"), where, QStringLiteral("middle"));
        if (valign == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (valign == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else if (valign != QLatin1String("middle"))
            r.fail(QStringLiteral("%1的垂直对齐“%2”未知（可用 top、middle、bottom）")
                       .arg(where, valign));
        // The horizontal and vertical flags are combined into one value, which alignName and
        // valignName split again when saving.
        it.align = h | v;
        it.wordWrap = r.boolean(o, QStringLiteral("wrap"), where, false);
        // grow is read only when present and must then be greater than 0; when absent it stays 0
        // and the box does not grow.
        if (o.contains(QStringLiteral("grow")))
            it.grow = r.positive(o, QStringLiteral("grow"), where);
        // Only Field items are checked, so a Text item prints its brackets as written. The match
        // ignores case because placeholders() lower-cases the names: [Total] passes against a
        // known column "TOTAL".
        if (it.kind == TReportItem::Kind::Field && !knownColumns.isEmpty()) {
            for (const QString &name : TReportTemplate::placeholders(it.text))
                if (!knownColumns.contains(name, Qt::CaseInsensitive))
                    r.fail(QStringLiteral("%1引用了不存在的字段 [%2]").arg(where, name));
        }
    } else {
        // Pen width may range from 0.01 mm to 5000 mm and is 0.25 mm when absent.
        it.penWidth = r.length(o, QStringLiteral("pen"), where, 0.01, 0.25);
        const QString style = r.string(o, QStringLiteral("style"), where, QStringLiteral("solid"));
        if (style == QLatin1String("dash"))
            it.lineStyle = TReportItem::LineStyle::Dash;
        else if (style == QLatin1String("dot"))
            it.lineStyle = TReportItem::LineStyle::Dot;
        else if (style != QLatin1String("solid"))
            r.fail(QStringLiteral("%1的线型“%2”未知（可用 solid、dash、dot）").arg(where, style));
    }
    return it;
}

} // namespace

// Keeps the QString beside the std::string given to runtime_error, so message() returns the text
// as it was built, while what() returns it as converted by toStdString.
TReportTemplateError::TReportTemplateError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TReportTemplate TReportTemplate::load(const QString &path, const QStringList &knownColumns)
{
    // The path as QFileInfo forms it is what the messages and fromJson's source show.
    const QString shown = QFileInfo(path).filePath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TReportTemplateError(
            QStringLiteral("报表模板“%1”无法读取：%2").arg(shown, f.errorString()));
    const QByteArray data = f.readAll();
    // Checks the error state after readAll, so that a read failure is reported instead of parsing
    // a partial file.
    if (f.error() != QFileDevice::NoError)
        throw TReportTemplateError(
            QStringLiteral("报表模板“%1”无法读取：%2").arg(shown, f.errorString()));
    return fromJson(data, shown, knownColumns);
}

TReportTemplate TReportTemplate::fromJson(const QByteArray &json, const QString &source,
                                          const QStringList &knownColumns)
{
    const Reader r(source);
    // Empty or whitespace-only input gets its own message instead of the parser's.
    if (json.trimmed().isEmpty())
        r.fail(QStringLiteral("文件是空的"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // The parser's offset counts from 0; adding 1 makes the byte number in the message count from
    // 1.
    if (pe.error != QJsonParseError::NoError)
        r.fail(QStringLiteral("不是有效的模板文件（第 %1 个字节处：%2）")
                   .arg(pe.offset + 1)
                   .arg(pe.errorString()));
    if (!doc.isObject())
        r.fail(QStringLiteral("不是有效的模板文件"));
    const QJsonObject root = doc.object();
    // A missing or non-string format reads as empty and fails in the same way as a wrong tag.
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        r.fail(QStringLiteral("不是本程序的收据模板（缺少 \"format\": \"%1\"）").arg(kFormat));
    // An absent version counts as 1; any value up to kVersion is read and higher ones are refused.
    const double version = r.number(root, QStringLiteral("version"), QStringLiteral("模板"), 1);
    if (version > kVersion)
        r.fail(QStringLiteral("模板版本 %1 比本程序新，请升级程序").arg(version));

    TReportTemplate t;
    t.name = r.string(root, QStringLiteral("name"), QStringLiteral("模板"), QString());

    const QString pageWhere = QStringLiteral("页面设置");
    const QJsonObject page = r.object(root, QStringLiteral("page"), QStringLiteral("模板"));
    // Both sides must be at least 10 mm and are given as portrait width × height; orientation is
    // applied later by orientedPageSize.
    t.pageSize = QSizeF(r.length(page, QStringLiteral("width"), pageWhere, kMinPageMm),
                        r.length(page, QStringLiteral("height"), pageWhere, kMinPageMm));
    const QString orientation =
        r.string(page, QStringLiteral("orientation"), pageWhere, QStringLiteral("portrait"));
    if (orientation == QLatin1String("landscape"))
        t.orientation = QPageLayout::Landscape;
    else if (orientation == QLatin1String("portrait"))
        t.orientation = QPageLayout::Portrait;
    else
        r.fail(QStringLiteral("页面方向“%1”未知（可用 portrait、landscape）").arg(orientation));
    // Without a margins key the page has no margins at all, not the 10 mm on each side a
    // default-built TReportTemplate has. Inside margins, each side left out is 0.
    if (page.contains(QStringLiteral("margins"))) {
        const QJsonValue mv = page.value(QStringLiteral("margins"));
        if (!mv.isObject())
            r.fail(QStringLiteral("页面设置的“margins”应当是页边距设置"));
        const QJsonObject m = mv.toObject();
        const QString where = QStringLiteral("页边距");
        t.margins = QMarginsF(r.number(m, QStringLiteral("left"), where, 0),
                              r.number(m, QStringLiteral("top"), where, 0),
                              r.number(m, QStringLiteral("right"), where, 0),
                              r.number(m, QStringLiteral("bottom"), where, 0));
        // A negative side gets this message before the range check, which then only caps each side
        // at 5000 mm.
        if (t.margins.left() < 0 || t.margins.top() < 0 || t.margins.right() < 0 ||
            t.margins.bottom() < 0)
            r.fail(QStringLiteral("页边距不能为负数"));
        for (const char *side : {"left", "top", "right", "bottom"})
            r.within(m, QString::fromLatin1(side), where, 0, kMaxPaperMm, QStringLiteral("毫米"),
                     0);
    } else {
        t.margins = QMarginsF();
    }

    const QString bandWhere = QStringLiteral("收据区");
    const QJsonObject band = r.object(root, QStringLiteral("band"), QStringLiteral("模板"));
    t.bandHeight = r.length(band, QStringLiteral("height"), bandWhere);
    // An absent perPage means one band per page. Values such as 2.5 or 1001 fail, and the cast to
    // int happens only after the value is known to be whole.
    const double perPage = r.positive(band, QStringLiteral("perPage"), bandWhere, 1);
    if (perPage != std::floor(perPage) || perPage > 1000)
        r.fail(QStringLiteral("每页收据数“%1”应当是正整数").arg(perPage));
    t.bandsPerPage = int(perPage);
    // The height available to bands comes from the oriented page, e.g. A4 landscape gives 210 mm
    // less the top and bottom margins.
    const QSizeF paper = t.orientedPageSize();
    const double usable = paper.height() - t.margins.top() - t.margins.bottom();
    // A hundredth of a millimetre of slack: 3 × 99 mm on A4 must fit.
    if (t.bandsPerPage * t.bandHeight > usable + 0.01)
        r.fail(QStringLiteral("每页 %1 张、每张高 %2 毫米的收据超出了页面可用高度 %3 毫米")
                   .arg(t.bandsPerPage)
                   .arg(t.bandHeight)
                   .arg(usable));
    // Only the width left between the side margins is checked here; item positions are not checked
    // against it.
    if (paper.width() - t.margins.left() - t.margins.right() <= 0)
        r.fail(QStringLiteral("左右页边距超出了页面宽度"));

    // Read before the items, because readItem takes defaultFont as the base of each item font.
    // Fields left out here keep the member's initial value: 宋体, 10.5 pt, not bold.
    if (root.contains(QStringLiteral("font"))) {
        const QJsonValue fv = root.value(QStringLiteral("font"));
        if (!fv.isObject())
            r.fail(QStringLiteral("模板的“font”应当是字体设置"));
        t.defaultFont = r.font(fv.toObject(), QStringLiteral("默认字体"), t.defaultFont);
    }

    // items is required but may be empty; a template with no items reads without fault.
    const QJsonValue iv = root.value(QStringLiteral("items"));
    if (!iv.isArray())
        r.fail(QStringLiteral("模板缺少项目列表“items”"));
    const QJsonArray items = iv.toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Items are numbered from 1 in messages.
        const QString where = QStringLiteral("第 %1 个项目").arg(i + 1);
        if (!items.at(i).isObject())
            r.fail(QStringLiteral("%1不是项目设置").arg(where));
        t.items << readItem(r, items.at(i).toObject(), where, t.defaultFont, knownColumns);
    }
    return t;
}

QByteArray TReportTemplate::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("name"), name);
    // Margins are written even when all are zero, so a reread gives the same margins instead of
    // going through the absent-margins rule.
    root.insert(
        QStringLiteral("page"),
        QJsonObject{
            {QStringLiteral("width"), pageSize.width()},
            {QStringLiteral("height"), pageSize.height()},
            {QStringLiteral("orientation"), orientation == QPageLayout::Landscape
                                                ? QStringLiteral("landscape")
                                                : QStringLiteral("portrait")},
            {QStringLiteral("margins"), QJsonObject{{QStringLiteral("left"), margins.left()},
                                                    {QStringLiteral("top"), margins.top()},
                                                    {QStringLiteral("right"), margins.right()},
                                                    {QStringLiteral("bottom"), margins.bottom()}}},
        });
    root.insert(QStringLiteral("band"), QJsonObject{{QStringLiteral("height"), bandHeight},
                                                    {QStringLiteral("perPage"), bandsPerPage}});
    root.insert(QStringLiteral("font"), fontJson(defaultFont));
    QJsonArray list;
    // Each item writes only the keys its kind reads: an end point for lines, a size for the rest,
    // text keys for Text and Field, and pen keys for Line and Rect.
    for (const TReportItem &it : items) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), kindName(it.kind));
        o.insert(QStringLiteral("x"), it.x);
        o.insert(QStringLiteral("y"), it.y);
        if (it.kind == TReportItem::Kind::Line) {
            o.insert(QStringLiteral("x2"), it.x2);
            o.insert(QStringLiteral("y2"), it.y2);
        } else {
            o.insert(QStringLiteral("w"), it.w);
            o.insert(QStringLiteral("h"), it.h);
        }
        if (it.kind == TReportItem::Kind::Text || it.kind == TReportItem::Kind::Field) {
            o.insert(QStringLiteral("text"), it.text);
            if (it.font)
                o.insert(QStringLiteral("font"), fontJson(*it.font));
            o.insert(QStringLiteral("align"), alignName(it.align));
            o.insert(QStringLiteral("valign"), valignName(it.align));
            // wrap, grow and style are written only when they differ from what the reader assumes
            // when the key is absent.
            if (it.wordWrap)
                o.insert(QStringLiteral("wrap"), true);
            if (it.grow > 0)
                o.insert(QStringLiteral("grow"), it.grow);
        } else {
            o.insert(QStringLiteral("pen"), it.penWidth);
            if (it.lineStyle != TReportItem::LineStyle::Solid)
                o.insert(QStringLiteral("style"), styleName(it.lineStyle));
        }
        list.append(o);
    }
    root.insert(QStringLiteral("items"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Failures surface as TReportTemplateError thrown by writeTemplateFile; nothing is returned.
void TReportTemplate::save(const QString &path) const
{
    writeTemplateFile(path, toJson());
}

QSizeF TReportTemplate::orientedPageSize() const
{
    // For example, 210 × 297 becomes 297 × 210 in landscape.
    return orientation == QPageLayout::Landscape ? pageSize.transposed() : pageSize;
}

TReportFont TReportTemplate::fontOf(const TReportItem &item) const
{
    return item.font ? *item.font : defaultFont;
}

// Names keep their order and any repeats: "[a][B][a]" gives a, b, a.
QStringList TReportTemplate::placeholders(const QString &text)
{
    QStringList names;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(1).toLower();
    return names;
}

// Copies the text between matches unchanged and puts the row's value in place of each match;
// QHash::value gives an empty string for a missing column. E.g. "合计 [Total] 元" with the row
// {"total": "12"} gives "合计 12 元".
QString TReportTemplate::expand(const QString &text, const TReportRow &row)
{
    QString out;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // last is where the previous match ended (0 at the start), so this appends the stretch
        // before the current match.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += row.value(m.captured(1).toLower());
        last = m.capturedEnd();
    }
    // Appends the text after the last match, or the whole text when nothing matched.
    out += QStringView(text).mid(last);
    return out;
}

// Wraps writeFileWhole's error string in a TReportTemplateError that names the path.
void writeTemplateFile(const QString &path, const QByteArray &data)
{
    QString error;
    if (!writeFileWhole(path, data, &error))
        throw TReportTemplateError(
            QStringLiteral("报表模板“%1”无法保存：%2").arg(QFileInfo(path).filePath(), error));
}
