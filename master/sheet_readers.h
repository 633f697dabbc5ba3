#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One cell as the spreadsheet shows it. A number keeps the text its cell shows (10001.0 shows
// as 10001; a cell formatted "000000" shows 010001); number tells that the cell held a
// number, not a text.
struct TSheetCell {
    QString text;
    bool number = false;
};

// One row that holds something; number is its row number in the file (1 = the first row).
struct TSheetRow {
    int number = 0;
    QList<TSheetCell> cells;
};

// The first worksheet of a file (or the lines of a .csv), empty rows left out.
struct TSheet {
    QList<TSheetRow> rows;
};

// The text encodings a .csv may be read in.
enum class TCsvEncoding {
    Auto,    // detected: a byte order mark, else UTF-8 when the bytes are valid UTF-8, else GBK
    Utf8,    // UTF-8 (a leading byte order mark is dropped)
    Gb18030, // GBK and its superset GB18030, as Chinese spreadsheet programs write .csv
    Utf16,   // UTF-16 with a byte order mark ("Unicode 文本"); only detected, never chosen
    Unknown, // detection found neither: read as GB18030, unreadable bytes as U+FFFD
};

// Reads the first worksheet of a .xlsx (Office Open XML) workbook: shared and inline strings,
// numbers as shown, formulas by their last computed value, merged ranges filled with the value
// of their first cell. Throws TUserError with a Chinese text when the file cannot be read or
// is no workbook.
TSheet readXlsx(const QString &path);

// Reads the first worksheet of a .xls (Excel 97–2003) workbook. Throws TUserError.
TSheet readXls(const QString &path);

// Splits .csv bytes into rows: fields separated by commas (or by tabs or semicolons when the
// first line holds those and no comma), double quotes around a field that holds separators,
// quotes or line breaks. encoding Auto detects; *used (when given) gets the encoding the text
// was read in (Unknown: neither UTF-8 nor GBK fits, the text read as GB18030).
TSheet readCsv(const QByteArray &bytes, TCsvEncoding encoding, TCsvEncoding *used = nullptr);

// By the file's suffix (.xlsx, .xls, .csv; the encoding only matters for .csv). Throws
// TUserError for another suffix or a file that cannot be read.
TSheet readSheet(const QString &path, TCsvEncoding encoding = TCsvEncoding::Auto,
                 TCsvEncoding *used = nullptr);

// The encoding of .csv bytes: a byte order mark, else UTF-8 when the bytes are valid UTF-8
// (plain ASCII included), else GB18030 when they are valid there; Unknown when neither fits or
// the bytes hold NUL characters (UTF-16 without a mark, or no text at all).
TCsvEncoding detectCsvEncoding(const QByteArray &bytes);

// The text of a number cell without a format of its own: integers in full (no exponent up to
// 15 digits), other values in the program's general format.
QString numberCellText(double value);
