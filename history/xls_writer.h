#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>
#include <string>
#include <string_view>
#include <vector>

// A set of byte strings, each numbered densely in the order first seen. Keeps every string in
// one buffer: interning costs no allocation of its own.
class TByteStrings {
public:
    // The number of bytes; added it when new (*added tells).
    quint32 intern(std::string_view bytes, bool *added = nullptr);
    qsizetype count() const { return qsizetype(m_entries.size()); }
    std::string_view at(quint32 i) const
    {
        return std::string_view(m_pool.data() + m_entries[i].offset, m_entries[i].size);
    }
    qsizetype bytes() const { return qsizetype(m_pool.size()); }

private:
    struct Entry {
        size_t offset;
        quint32 size;
        quint32 hash;
    };
    std::string m_pool;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_slots; // entry + 1; 0 is free
    void rehash(size_t slotCount);
};

// A BIFF8 workbook (.xls, the format of Excel 97 to 2003) of text cells (and, where asked,
// number cells), written without any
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
    // The same in two steps, for writers that know repeated values: addString() gives a
    // text's number in the string table (adding it when new; an empty text gives kBlank,
    // an empty cell); addRow() takes a row of such numbers.
    static constexpr quint32 kBlank = 0xFFFFFFFF;
    quint32 addString(QStringView text);
    // The same for a text whose characters are all below U+0100, given one byte each.
    quint32 addLatin1(std::string_view text);
    // Room for rows of columns cells in the current sheet, so it grows without copying.
    void reserve(int rows, int columns);
    void addRow(const quint32 *cells, int count);
    // A row of texts and numbers: a cell holding a number (double or integer) becomes a
    // number cell in the general format, which a spreadsheet can sum; any other value a text
    // cell as above.
    void addCells(const QVariantList &cells);
    int rowCount() const; // rows of the current sheet

    // The whole .xls file.
    QByteArray toFile() const;
    // The same in pieces to be written one after another; the large ones share the writer's
    // buffers instead of copying them.
    QList<QByteArray> fileParts() const;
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
    // Unique strings in index order, each as the table stores it (length, option byte,
    // characters), so a string is encoded once however often it is used.
    TByteStrings m_strings;
    std::string m_scratch;
    quint32 m_sstTotal = 0; // cells referring to the table
    // Appends the stream to parts, continuing their last piece.
    void appendWorkbookStream(QList<QByteArray> &parts) const;
};

// Wraps one stream named "Workbook" in a compound file (version 3, 512-byte sectors), the
// container every .xls reader expects.
QByteArray compoundFileWithWorkbook(const QByteArray &workbook);
// The same in place for a stream in pieces: parts[0] starts with 512 bytes for the header,
// the stream follows; the header is filled in and the rest of the container (padding,
// directory, allocation tables) appended as a further piece.
void wrapInCompoundFile(QList<QByteArray> &parts);
