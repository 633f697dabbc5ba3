/*
 * Keeps an INI file in memory as a list of raw byte lines, each with its own line ending. load()
 * reads and splits the file, value() and setValue() search and edit that list, and save() joins it
 * back and writes the whole file at once. Names and values pass through the GBK code page, or
 * Latin-1 when GBK is unavailable. Headers and keys are found again by scanning on each lookup,
 * since no index is kept. load() clears the lines, so it must run before setValue() if existing
 * content is to survive.
 */
#include "core/ini_file.h"

#include "core/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString decode(const QByteArray &bytes)
{
    QStringDecoder gbk("GBK");
    // Without a GBK codec, Latin-1 maps each byte to one character.
    return gbk.isValid() ? QString(gbk(bytes)) : QString::fromLatin1(bytes);
}

QByteArray encode(const QString &text)
{
    QStringEncoder gbk("GBK");
    return gbk.isValid() ? QByteArray(gbk(text)) : text.toLatin1();
}

// The name of a "[name]" line, or a null string when the line is no section header.
QString sectionName(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return QString();
    // A header with no "]" takes the rest of the line as its name, so "[Main" still names Main.
    const int close = t.indexOf(']');
    const QByteArray name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return decode(name.trimmed());
}

bool splitKey(const QByteArray &line, QString *key, QByteArray *value)
{
    const int eq = line.indexOf('=');
    // A line with no "=", or one starting with "=", is no key line.
    if (eq <= 0)
        return false;
    const QByteArray k = line.left(eq).trimmed();
    // Lines starting with ";" and header-like lines are never keys, even when they contain "=".
    if (k.isEmpty() || k.startsWith(';') || k.startsWith('['))
        return false;
    *key = decode(k);
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"');
}

// The text of a value as it stands after "key=": one line, whatever the value holds.
QString valueForLine(const QString &value)
{
    // Plain single-line values are written unchanged. A value that already sits in quotes is
    // quoted again, so it reads back with its quotes.
    if (!value.contains(u'\r') && !value.contains(u'\n') && !isQuoted(value.trimmed()))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    out += u'"';
    return out;
}

// The value of a line's text after "key=", blanks around it dropped; a quoted one unescaped.
QString valueFromLine(const QString &raw)
{
    const QString t = raw.trimmed();
    if (!isQuoted(t))
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        const QChar c = t.at(i);
        // The closing quote never takes part in an escape. A backslash before any other character
        // is kept, so "a\tb" keeps its backslash.
        if (c == u'\\' && i + 1 < t.size() - 1) {
            const QChar n = t.at(i + 1);
            if (n == u'\\' || n == u'r' || n == u'n') {
                out += n == u'r' ? QChar(u'\r') : n == u'n' ? QChar(u'\n') : n;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

TIniFile::TIniFile(const QString &path) : m_path(path) {}

void TIniFile::load()
{
    m_lines.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    // Added lines use LF only when the file has LF but no CRLF; otherwise the CRLF default stays.
    if (!all.contains("\r\n") && all.contains('\n'))
        m_eol = "\n";
    qsizetype pos = 0;
    while (pos < all.size()) {
        const qsizetype nl = all.indexOf('\n', pos);
        // Text after the last newline becomes a line with an empty eol; a file that ends in a
        // newline gets no empty last line.
        if (nl < 0) {
            m_lines.append({all.mid(pos), QByteArray()});
            break;
        }
        // nl > pos covers an empty line, so the CR check never reads before pos.
        const bool crlf = nl > pos && all.at(nl - 1) == '\r';
        const qsizetype end = crlf ? nl - 1 : nl;
        m_lines.append({all.mid(pos, end - pos), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        pos = nl + 1;
    }
}

int TIniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(m_lines.at(i).text);
        // The first match wins, ignoring letter case; a repeated section further down is never
        // reached.
        if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TIniFile::sectionEnd(int sectionLine) const
{
    int end = sectionLine + 1;
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (!sectionName(m_lines.at(i).text).isNull())
            break;
        // Trailing blank lines are not counted, so a new key lands after the last non-blank line,
        // before the blanks that separate the next section.
        if (!m_lines.at(i).text.trimmed().isEmpty())
            end = i + 1;
    }
    return end;
}

int TIniFile::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (!sectionName(m_lines.at(i).text).isNull())
            break;
        QString k;
        if (splitKey(m_lines.at(i).text, &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TIniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int s = findSection(section);
    if (s < 0)
        return fallback;
    const int k = findKey(s, key);
    if (k < 0)
        return fallback;
    QString name;
    QByteArray raw;
    splitKey(m_lines.at(k).text, &name, &raw);
    // The 2047 cap applies after unescaping, so it counts characters of the value, not of the
    // stored text.
    return valueFromLine(decode(raw)).left(2047);
}

void TIniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const Line line{encode(key) + '=' + encode(valueForLine(value)), m_eol};
    int s = findSection(section);
    if (s < 0) {
        // A blank line separates a new section from non-blank text before it; in an empty file the
        // header becomes the first line.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append({QByteArray(), m_eol});
        m_lines.append({'[' + encode(section) + ']', m_eol});
        m_lines.append(line);
        return;
    }
    const int k = findKey(s, key);
    if (k < 0) {
        m_lines.insert(sectionEnd(s), line);
    } else if (this->value(section, key, QString()) != value) {
        m_lines[k].text = line.text;
    }
    // A value that reads back as it is keeps its line untouched, bytes no code page can show
    // included.
}

void TIniFile::save() const
{
    // TIniWriteError is a TUserError, so showUncaughtError() shows this text as it stands.
    const auto fail = [this] {
        throw TIniWriteError(QStringLiteral("Unable to write to %1").arg(m_path));
    };
    // A file marked read-only stays untouched, also for a user whose rights would allow it.
    const QFileInfo info(m_path);
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & writeBits)))
        fail();
    QByteArray bytes;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines.at(i);
        bytes += l.text;
        // A last line without a break keeps having none; one that got lines after it needs one.
        bytes += l.eol.isEmpty() && i + 1 < m_lines.size() ? m_eol : l.eol;
    }
    // A failed write raises the same error as a read-only file.
    if (!writeFileWhole(m_path, bytes))
        fail();
}
