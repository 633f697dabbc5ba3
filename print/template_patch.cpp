/*
 * Rewrites a template's JSON text after edits while keeping the text of every untouched part.
 * Scanner walks the raw bytes to find the root object's members, the "items" array and the byte
 * span of each element. patch then rebuilds the array body item by item: unchanged items are
 * copied verbatim, changed ones go through patchItem for value-level edits, and new ones are
 * formatted by valueText in the file's indentation. patchTemplateJson takes this path only when
 * everything but the items is equal, and keeps the result only if it parses back equal to the
 * edited template; otherwise it writes toJson() output.
 */
#include "print/template_patch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <optional>

namespace {

// A half-open byte range [begin, end) into the scanned text.
struct Span {
    qsizetype begin = 0, end = 0;
};

struct Member {
    QString key;
    Span whole; // from the key's quote to the end of the value
    Span value;
};

// Follows the structure of JSON text just far enough to know where objects, arrays and their
// members start and end. Only used on text that QJsonDocument has already accepted.
class Scanner {
public:
    // Only a reference to the text is held, so the text must outlive the Scanner.
    explicit Scanner(const QByteArray &text) : m_t(text) {}

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < m_t.size() &&
               (m_t[i] == ' ' || m_t[i] == '\t' || m_t[i] == '\r' || m_t[i] == '\n'))
            ++i;
        return i;
    }

    // End of the string starting at the quote i, or -1.
    qsizetype stringEnd(qsizetype i) const
    {
        // A backslash skips the next byte, so \" does not end the string. The result is the index
        // just past the closing quote.
        for (++i; i < m_t.size(); ++i) {
            if (m_t[i] == '\\')
                ++i;
            else if (m_t[i] == '"')
                return i + 1;
        }
        return -1;
    }

    // End of the value starting at i, or -1.
    qsizetype valueEnd(qsizetype i) const
    {
        if (i >= m_t.size())
            return -1;
        if (m_t[i] == '"')
            return stringEnd(i);
        // One depth counter covers both bracket kinds. That is enough because the text has already
        // been validated.
        if (m_t[i] == '{' || m_t[i] == '[') {
            int depth = 0;
            for (; i < m_t.size(); ++i) {
                const char c = m_t[i];
                if (c == '"') {
                    // The -1 makes the loop's ++i land on the byte after the closing quote. If
                    // stringEnd failed, i becomes -2 and is caught below.
                    i = stringEnd(i) - 1;
                    if (i < 0)
                        return -1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            return -1;
        }
        // Numbers, true, false and null run up to the next delimiter or blank.
        while (i < m_t.size() && !QByteArray(",}] \t\r\n").contains(m_t[i]))
            ++i;
        return i;
    }

    // Members of the object whose '{' is at i.
    std::optional<QList<Member>> members(qsizetype i) const
    {
        QList<Member> out;
        // nullopt means "not in the expected shape", for example a missing ':' or ',' or an
        // unterminated object. Callers then fall back to writing the whole template.
        if (i >= m_t.size() || m_t[i] != '{')
            return std::nullopt;
        i = skipSpace(i + 1);
        if (i < m_t.size() && m_t[i] == '}')
            return out;
        while (i < m_t.size()) {
            if (m_t[i] != '"')
                return std::nullopt;
            const qsizetype keyEnd = stringEnd(i);
            if (keyEnd < 0)
                return std::nullopt;
            Member m;
            // The raw key is parsed as a one-element JSON array, so escapes resolve to exactly the
            // QString that the parsed object uses.
            m.key = QJsonDocument::fromJson("[" + m_t.mid(i, keyEnd - i) + "]")
                        .array()
                        .at(0)
                        .toString();
            m.whole.begin = i;
            qsizetype j = skipSpace(keyEnd);
            if (j >= m_t.size() || m_t[j] != ':')
                return std::nullopt;
            m.value.begin = skipSpace(j + 1);
            m.value.end = valueEnd(m.value.begin);
            if (m.value.end < 0)
                return std::nullopt;
            // whole stops at the end of the value; the following comma and blanks belong to
            // neither member.
            m.whole.end = m.value.end;
            out << m;
            j = skipSpace(m.value.end);
            if (j < m_t.size() && m_t[j] == '}')
                return out;
            if (j >= m_t.size() || m_t[j] != ',')
                return std::nullopt;
            i = skipSpace(j + 1);
        }
        return std::nullopt;
    }

    // Elements of the array whose '[' is at i; close receives the position of its ']'.
    std::optional<QList<Span>> elements(qsizetype i, qsizetype *close) const
    {
        QList<Span> out;
        if (i >= m_t.size() || m_t[i] != '[')
            return std::nullopt;
        i = skipSpace(i + 1);
        // *close is written only on success, and it always points at the ']' itself.
        if (i < m_t.size() && m_t[i] == ']') {
            *close = i;
            return out;
        }
        while (i < m_t.size()) {
            const qsizetype end = valueEnd(i);
            if (end < 0)
                return std::nullopt;
            out << Span{i, end};
            const qsizetype j = skipSpace(end);
            if (j < m_t.size() && m_t[j] == ']') {
                *close = j;
                return out;
            }
            if (j >= m_t.size() || m_t[j] != ',')
                return std::nullopt;
            i = skipSpace(j + 1);
        }
        return std::nullopt;
    }

    // The blanks before position i on its line.
    QByteArray indentBefore(qsizetype i) const
    {
        qsizetype s = i;
        // Only the spaces and tabs directly before i are taken. If other text precedes i on its
        // line, the result is partial or empty.
        while (s > 0 && (m_t[s - 1] == ' ' || m_t[s - 1] == '\t'))
            --s;
        return m_t.mid(s, i - s);
    }

private:
    const QByteArray &m_t;
};

// Keys in the order a reader expects them; others follow in their own order.
const QStringList &keyOrder()
{
    // Applies only to objects written whole by valueText. Patched items keep their members where
    // the file has them.
    static const QStringList order = {
        QStringLiteral("type"),  QStringLiteral("x"),      QStringLiteral("y"),
        QStringLiteral("x2"),    QStringLiteral("y2"),     QStringLiteral("w"),
        QStringLiteral("h"),     QStringLiteral("text"),   QStringLiteral("family"),
        QStringLiteral("size"),  QStringLiteral("bold"),   QStringLiteral("font"),
        QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
        QStringLiteral("pen"),   QStringLiteral("style")};
    return order;
}

QByteArray scalarText(const QJsonValue &v)
{
    // Doubles are written as the shortest text that reads back the same, for example 12.5 as
    // "12.5" and 3.0 as "3".
    if (v.isDouble())
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Strings, booleans and null exactly as the JSON writer spells them.
    QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// A value in the file's style: objects one member a line, indented by unit below indent.
QByteArray valueText(const QJsonValue &v, const QByteArray &indent, const QByteArray &unit)
{
    // Example: {"x":1,"type":"text"} with indent "    " and unit "  " gives "{\n      \"type\":
    // \"text\",\n      \"x\": 1\n    }". Line breaks are always \n here; patch converts them for
    // CRLF files.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        QStringList keys;
        for (const QString &k : keyOrder())
            if (o.contains(k))
                keys << k;
        // Keys not in keyOrder follow in QJsonObject's own key order.
        for (const QString &k : o.keys())
            if (!keys.contains(k))
                keys << k;
        if (keys.isEmpty())
            return "{}";
        QByteArray out = "{";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += (i ? ",\n" : "\n") + indent + unit + scalarText(keys.at(i)) + ": " +
                   valueText(o.value(keys.at(i)), indent + unit, unit);
        }
        return out + "\n" + indent + "}";
    }
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty())
            return "[]";
        QByteArray out = "[";
        for (qsizetype i = 0; i < a.size(); ++i)
            out += (i ? ",\n" : "\n") + indent + unit + valueText(a.at(i), indent + unit, unit);
        return out + "\n" + indent + "]";
    }
    return scalarText(v);
}

// Each item as the template writer puts it.
QJsonArray itemObjects(const TReportTemplate &t)
{
    // Item objects are taken from the template writer's output, so before and after are compared
    // in the same form that the file would have.
    return QJsonDocument::fromJson(t.toJson()).object().value(QStringLiteral("items")).toArray();
}

// The item's text with only the values that differ between before and after rewritten.
QByteArray patchItem(const QByteArray &text, const Scanner &sc, Span span,
                     const QJsonObject &before, const QJsonObject &after, const QByteArray &unit)
{
    // An empty result tells the caller to write this item whole instead.
    const auto members = sc.members(span.begin);
    if (!members)
        return {};
    // New members take the indent of the first existing member. For an empty object they take the
    // object's indent plus one unit.
    QByteArray indent = members->isEmpty() ? sc.indentBefore(span.begin) + unit
                                           : sc.indentBefore(members->first().whole.begin);
    struct Edit {
        qsizetype begin, end;
        QByteArray with;
    };
    QList<Edit> edits;
    // Keys are the union of both sides, so both removed and added properties are visited.
    QStringList keys = before.keys();
    for (const QString &k : after.keys())
        if (!keys.contains(k))
            keys << k;
    QByteArray appended;
    for (const QString &k : keys) {
        if (before.value(k) == after.value(k))
            continue;
        qsizetype at = -1;
        // If a key appears twice, the last occurrence is the one patched, matching which value a
        // JSON reader keeps.
        for (qsizetype i = 0; i < members->size(); ++i)
            if (members->at(i).key == k)
                at = i;
        if (after.contains(k) && at >= 0) {
            const Member &m = members->at(at);
            // Only the value's bytes are replaced, so the key's spelling and the spacing around
            // ':' stay as in the file.
            edits << Edit{m.value.begin, m.value.end, valueText(after.value(k), indent, unit)};
        } else if (after.contains(k)) {
            appended +=
                ",\n" + indent + scalarText(k) + ": " + valueText(after.value(k), indent, unit);
        } else if (at > 0) {
            // A removed member that is not first is cut from the end of the previous member
            // through its own end. This takes the comma before it: in "\"a\": 1, \"b\": 2",
            // removing b cuts ", \"b\": 2".
            edits << Edit{members->at(at - 1).whole.end, members->at(at).whole.end, {}};
        } else if (at == 0) {
            // A removed first member is cut up to the start of the second member, taking its
            // trailing comma and blanks. An only member is cut alone.
            const qsizetype end =
                members->size() > 1 ? members->at(1).whole.begin : members->at(0).whole.end;
            edits << Edit{members->at(0).whole.begin, end, {}};
        }
    }
    QByteArray out = text.mid(span.begin, span.end - span.begin);
    if (!appended.isEmpty()) {
        if (members->isEmpty())
            return {}; // an empty object in the file: let the caller write the item whole
        // Added members are inserted right after the last member, each led by its own ",\n".
        edits << Edit{members->last().whole.end, members->last().whole.end, appended};
    }
    // Edits are applied from the back, so the offsets of edits still to be applied stay valid.
    // Offsets are shifted by span.begin because out starts at the item.
    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    for (const Edit &e : edits)
        out.replace(e.begin - span.begin, e.end - e.begin, e.with);
    return out;
}

std::optional<QByteArray> patch(const QByteArray &original, const TReportTemplate &saved,
                                const TReportTemplate &edited, const QList<int> &fileIndex)
{
    const Scanner sc(original);
    const qsizetype rootAt = sc.skipSpace(0);
    // The root is expected at the first non-blank byte.
    const auto root = sc.members(rootAt);
    if (!root)
        return std::nullopt;
    const Member *items = nullptr;
    for (const Member &m : *root)
        if (m.key == QLatin1String("items"))
            items = &m;
    if (!items)
        return std::nullopt;
    qsizetype close = -1;
    const auto elements = sc.elements(items->value.begin, &close);
    // The element count must match saved, because fileIndex addresses elements by their position
    // in saved.
    if (!elements || elements->size() != saved.items.size())
        return std::nullopt;

    // The file's own indentation: its root members' indent is one unit.
    const QByteArray unit =
        root->isEmpty() ? QByteArray("  ") : sc.indentBefore(root->first().whole.begin);
    const QByteArray itemIndent = elements->isEmpty() ? sc.indentBefore(items->whole.begin) + unit
                                                      : sc.indentBefore(elements->first().begin);
    // A single CRLF anywhere in the file makes the whole output CRLF.
    const QByteArray newline = original.contains("\r\n") ? "\r\n" : "\n";
    // Used between items that were not neighbours in the file. It copies the file's first
    // separator, for example ",\n    ".
    const QByteArray genericSep =
        elements->size() > 1
            ? original.mid(elements->at(0).end, elements->at(1).begin - elements->at(0).end)
            : "," + newline + itemIndent;
    // lead is the text between '[' and the first element; trail is the text between the last
    // element and ']'.
    const QByteArray lead = elements->isEmpty()
                                ? newline + itemIndent
                                : original.mid(items->value.begin + 1,
                                               elements->first().begin - items->value.begin - 1);
    const QByteArray trail = elements->isEmpty()
                                 ? newline + sc.indentBefore(items->whole.begin)
                                 : original.mid(elements->last().end, close - elements->last().end);

    const QJsonArray savedJson = itemObjects(saved);
    const QJsonArray editedJson = itemObjects(edited);
    QByteArray body;
    for (qsizetype k = 0; k < edited.items.size(); ++k) {
        const int from = fileIndex.value(k, -1);
        if (k > 0) {
            const int prev = fileIndex.value(k - 1, -1);
            // Items that were adjacent in the file keep their original separator. Example: with
            // fileIndex {0, 1, -1, 3}, k = 1 copies the text between elements 0 and 1, while k = 2
            // and k = 3 use genericSep.
            body += from >= 0 && prev >= 0 && from == prev + 1
                        ? original.mid(elements->at(prev).end,
                                       elements->at(from).begin - elements->at(prev).end)
                        : genericSep;
        }
        // A new item, or an index the file does not have, is written whole.
        if (from < 0 || from >= elements->size()) {
            body += valueText(editedJson.at(k), itemIndent, unit);
            continue;
        }
        const Span span = elements->at(from);
        // The item is compared as a TReportItem, so an item edited and then edited back is copied
        // byte for byte.
        if (saved.items.at(from) == edited.items.at(k)) {
            body += original.mid(span.begin, span.end - span.begin);
            continue;
        }
        QByteArray changed = patchItem(original, sc, span, savedJson.at(from).toObject(),
                                       editedJson.at(k).toObject(), unit);
        body += changed.isEmpty() ? valueText(editedJson.at(k), itemIndent, unit) : changed;
    }
    if (edited.items.isEmpty())
        return original.left(items->value.begin) + "[]" + original.mid(close + 1);
    // The newline conventions of the file hold for the new text too.
    if (newline == "\r\n") {
        // Line breaks are first collapsed to \n and then expanded, so copied CRLF text does not
        // turn into \r\r\n.
        body.replace("\r\n", "\n");
        body.replace("\n", "\r\n");
    }
    // mid(close) keeps the ']' and everything after it unchanged.
    return original.left(items->value.begin + 1) + lead + body + trail + original.mid(close);
}

} // namespace

QByteArray patchTemplateJson(const QByteArray &original, const TReportTemplate &saved,
                             const TReportTemplate &edited, const QList<int> &fileIndex)
{
    // Copies with their items cleared compare only the template's other settings.
    TReportTemplate savedPage = saved, editedPage = edited;
    savedPage.items.clear();
    editedPage.items.clear();
    if (savedPage == editedPage) {
        if (const auto text = patch(original, saved, edited, fileIndex)) {
            // Whatever the text looked like, the file must read back as what was edited.
            try {
                // The candidate is parsed without a path or column list. A parse error is caught
                // and treated like a mismatch.
                if (TReportTemplate::fromJson(*text, QString()) == edited)
                    return *text;
            } catch (const TReportTemplateError &) {
            }
        }
    }
    // The fallback for every failed case: the whole template as the writer produces it.
    return edited.toJson();
}
