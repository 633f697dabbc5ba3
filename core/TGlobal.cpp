/*
 * Keeps the program's remembered defaults and database choice in an INI file. Each read or write
 * opens the file afresh through TIniFile, loads it whole, changes only its own keys and saves, so
 * other sections survive. The twelve default fields are mapped to key names by a member-pointer
 * table, read from one section and written to another. Printer offsets and the database choice are
 * written at once, while the defaults are written only by save().
 */
#include "core/TGlobal.h"

#include "core/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cmath>

namespace {
TGlobal *g_instance = nullptr;
const QString kReadSection = QStringLiteral("judge");
const QString kWriteSection = QStringLiteral("Judge");
const QString kOffsetSection = QStringLiteral("PrinterOffset");
const QString kDatabaseSection = QStringLiteral("Database");
const QString kServerEngine = QStringLiteral("PostgreSQL");

// A printer's name as an INI key: "=" would end the key, blanks around it are dropped.
QString offsetKey(const QString &printer)
{
    // Example: " HP=1 " becomes "HP_1", and a blank name becomes "_".
    QString key = printer.trimmed();
    key.replace(u'=', u'_');
    return key.isEmpty() ? QStringLiteral("_") : key;
}
} // namespace

// In the order in which they are read and written.
const TGlobal::Key TGlobal::kKeys[12] = {
    {"str_zg", &TGlobal::str_zg, ""},
    {"str_kj", &TGlobal::str_kj, ""},
    {"str_skr", &TGlobal::str_skr, ""},
    {"str_bt", &TGlobal::str_bt, ""},
    {"str_qy", &TGlobal::str_qy, ""},
    {"strsjlx", &TGlobal::strsjlx, "普通收据"},
    {"strdyf", &TGlobal::strdyf, "N"},
    {"str_dj", &TGlobal::str_dj, "0"},
    {"str_tpr", &TGlobal::str_tpr, ""},
    {"str_cbhd", &TGlobal::str_cbhd, ""},
    {"str_ydlx", &TGlobal::str_ydlx, "乡村居民生活用电"},
    {"strptdy", &TGlobal::strptdy, "Y"},
};

TGlobal::TGlobal(const QString &iniPath) : m_path(iniPath)
{
    load();
}

QString TGlobal::iniPathFor(const QString &programFile)
{
    const QFileInfo fi(programFile);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(u'.');
    // The dot must not be first, so ".cfg" gives ".cfg.ini"; "app.exe" gives "app.ini", and
    // "a.tar.gz" gives "a.tar.ini".
    const QString base = dot > 0 ? name.left(dot) : name;
    return fi.absoluteDir().filePath(base + QStringLiteral(".ini"));
}

void TGlobal::load()
{
    TIniFile ini(m_path);
    ini.load();
    for (const Key &k : kKeys)
        this->*k.field =
            ini.value(kReadSection, QString::fromLatin1(k.name), QString::fromUtf8(k.fallback));
    m_engine = ini.value(kDatabaseSection, QStringLiteral("Engine"), QString());
    m_server = ini.value(kDatabaseSection, QStringLiteral("Server"), QString());
}

bool TGlobal::onServer() const
{
    // The comparison ignores case, so "postgresql" also counts; an empty or "File" engine means
    // the local file.
    return m_engine.compare(kServerEngine, Qt::CaseInsensitive) == 0;
}

void TGlobal::saveDatabase(bool onServer, const QString &server)
{
    TIniFile ini(m_path);
    ini.load();
    // The file is written before the members change, so when saving throws, the members keep their
    // old choice.
    ini.setValue(kDatabaseSection, QStringLiteral("Engine"),
                 onServer ? kServerEngine : QStringLiteral("File"));
    ini.setValue(kDatabaseSection, QStringLiteral("Server"), server.trimmed());
    ini.save();
    m_engine = onServer ? kServerEngine : QStringLiteral("File");
    m_server = server.trimmed();
}

void TGlobal::save() const
{
    // Re-read first so keys and sections written by others (or by hand) survive.
    TIniFile ini(m_path);
    ini.load();
    for (const Key &k : kKeys) {
        // A section header written in another case is found and reused as it stands.
        ini.setValue(kWriteSection, QString::fromLatin1(k.name), this->*k.field);
    }
    ini.save();
}

TGlobal &TGlobal::instance()
{
    // Valid only while setInstance holds an object; hasInstance tells whether it does.
    return *g_instance;
}

void TGlobal::setInstance(TGlobal *g)
{
    g_instance = g;
}

bool TGlobal::hasInstance()
{
    return g_instance != nullptr;
}

QPointF TGlobal::printerOffset(const QString &printer) const
{
    TIniFile ini(m_path);
    ini.load();
    // "1.5, -2" splits into two parts and gives (1.5, -2); "3" or "1,2,3" gives (0, 0).
    const QStringList parts = ini.value(kOffsetSection, offsetKey(printer), QString()).split(u',');
    if (parts.size() != 2)
        return {};
    bool okX = false, okY = false;
    const double x = parts.at(0).trimmed().toDouble(&okX);
    const double y = parts.at(1).trimmed().toDouble(&okY);
    // A hand-edited absurd value would move the print off the paper: ignore it.
    if (!okX || !okY || std::abs(x) > 100 || std::abs(y) > 100)
        return {};
    return {x, y};
}

void TGlobal::setPrinterOffset(const QString &printer, QPointF mm) const
{
    TIniFile ini(m_path);
    ini.load();
    ini.setValue(kOffsetSection, offsetKey(printer),
                 QString::number(mm.x(), 'g', 6) + u',' + QString::number(mm.y(), 'g', 6));
    ini.save();
}
