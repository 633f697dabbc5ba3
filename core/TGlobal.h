#pragma once

#include <QPointF>
#include <QString>

// The program's remembered defaults, kept in an INI file beside the program. Read when
// constructed; written by save() (the program entry saves once after the message loop, the
// print-mode options save at once).
class TGlobal {
public:
    // iniPath: see iniPathFor().
    explicit TGlobal(const QString &iniPath);

    // The INI file that belongs to a program file: its extension replaced by ".ini"
    // (a program file without extension: its name plus ".ini"), in the same folder.
    static QString iniPathFor(const QString &programFile);

    void load();
    // Writes the twelve keys in order under [Judge]; throws TIniWriteError.
    void save() const;
    QString path() const { return m_path; }

    static TGlobal &instance();          // the one process-wide object
    static void setInstance(TGlobal *g); // set by the program entry and by tests
    static bool hasInstance();

    // How far a printer feeds the paper off: millimetres added to every printed position.
    // Kept in the section [PrinterOffset] under the printer's name, read from the file each
    // time; (0, 0) for a printer without an entry or an unreadable value.
    QPointF printerOffset(const QString &printer) const;
    // Writes the offset into the file at once; throws TIniWriteError.
    void setPrinterOffset(const QString &printer, QPointF mm) const;

    // Where the books are, from the section [Database]: Engine=PostgreSQL with Server= a libpq
    // connection text (host, port, dbname, user, sslmode; never a password) keeps them on an
    // office's server; anything else, the file beside the program. Read by load(); written
    // only by saveDatabase() (throws TIniWriteError).
    bool onServer() const;
    QString databaseServer() const { return m_server; }
    void saveDatabase(bool onServer, const QString &server);

    QString str_zg;   // carried along, no use
    QString str_kj;   // carried along, no use
    QString str_skr;  // last payee (收款人)
    QString str_bt;   // receipt title, carried along
    QString str_qy;   // carried along, no use
    QString strsjlx;  // receipt category whose next number shows at start
    QString strdyf;   // "Y": print directly after a new-save
    QString str_dj;   // last tier-one unit price
    QString str_tpr;  // last ticket writer (填票人)
    QString str_cbhd; // last reading segment (抄表号段)
    QString str_ydlx; // last project name (项目名称)
    QString strptdy;  // "Y" table printing, "N" overlay printing

private:
    struct Key {
        const char *name;
        QString TGlobal::*field;
        const char *fallback;
    };
    static const Key kKeys[12];
    QString m_path;
    QString m_engine;
    QString m_server;
};
