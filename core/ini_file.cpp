#include "core/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString decode(const QByteArray &bytes)
{
    QStringDecoder gbk("GBK");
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
    const int close = t.indexOf(']');
    const QByteArray name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return decode(name.trimmed());
}

bool splitKey(const QByteArray &line, QString *key, QByteArray *value)
{
    const int eq = line.indexOf('=');
    if (eq <= 0)
        return false;
    const QByteArray k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(';') || k.startsWith('['))
        return false;
    *key = decode(k);
    if (value)
        *value = line.mid(eq + 1);
    return true;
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
    if (!all.contains("\r\n") && all.contains('\n'))
        m_eol = "\n";
    m_lines = all.split('\n');
    for (QByteArray &l : m_lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int TIniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(m_lines.at(i));
        if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TIniFile::sectionEnd(int sectionLine) const
{
    int end = sectionLine + 1;
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (!sectionName(m_lines.at(i)).isNull())
            break;
        if (!m_lines.at(i).trimmed().isEmpty())
            end = i + 1;
    }
    return end;
}

int TIniFile::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (!sectionName(m_lines.at(i)).isNull())
            break;
        QString k;
        if (splitKey(m_lines.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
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
    splitKey(m_lines.at(k), &name, &raw);
    return decode(raw).trimmed().left(2047);
}

void TIniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QByteArray line = encode(key) + '=' + encode(value);
    int s = findSection(section);
    if (s < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QByteArray());
        m_lines.append('[' + encode(section) + ']');
        m_lines.append(line);
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0)
        m_lines[k] = line;
    else
        m_lines.insert(sectionEnd(s), line);
}

void TIniFile::save() const
{
    const auto fail = [this] {
        throw TIniWriteError(QStringLiteral("Unable to write to %1").arg(m_path));
    };
    // A file marked read-only stays untouched, also for a user whose rights would allow it.
    const QFileInfo info(m_path);
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & writeBits)))
        fail();
    // Written to a temporary file and renamed, so a failure never leaves half a file.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        fail();
    for (const QByteArray &l : m_lines) {
        f.write(l);
        f.write(m_eol);
    }
    if (!f.commit())
        fail();
}
