#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// A BIFF8 workbook (.xls, the format of Excel 97 to 2003) of text cells, written without any
// spreadsheet program: the Workbook stream inside a compound file. Every cell carries the text
// number format "@", so values keep their exact form ("00000012" keeps its zeros). Strings
// go to the shared string table; an empty text gives an empty cell that is still formatted as
// text. No I/O: the caller writes toFile() where it wants.
class TXlsWriter {
public:
    // Rows a sheet holds (header included), columns a sheet holds.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    TXlsWriter();

    // Starts a new sheet; the rows added after it go there. columnWidthsPx, when given, sets
    // the width of the first columns from screen pixels.
    void addSheet(const QString &name, const QList<int> &columnWidthsPx = {});
    // Appends one row to the current sheet (cells beyond kMaxColumns are dropped). Throws
    // std::length_error when the sheet already holds kMaxRows rows, std::logic_error without
    // a sheet.
    void addRow(const QStringList &cells);
    int rowCount() const; // rows of the current sheet

    // The whole .xls file.
    QByteArray toFile() const;
    // The BIFF8 Workbook stream alone (what the compound file carries).
    QByteArray workbookStream() const;

private:
    struct Sheet {
        QString name;
        QList<int> widthsPx;
        QByteArray cells; // LABELSST / BLANK records
        int rows = 0;
        int columns = 0;
    };
    std::vector<Sheet> m_sheets;
    QHash<QString, quint32> m_sstIndex;
    QStringList m_strings;  // unique strings, in index order
    quint32 m_sstTotal = 0; // cells referring to the table
};

// Wraps one stream named "Workbook" in a compound file (version 3, 512-byte sectors), the
// container every .xls reader expects.
QByteArray compoundFileWithWorkbook(const QByteArray &workbook);
