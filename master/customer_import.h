#pragma once

#include "master/customer_store.h"
#include "master/sheet_readers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace db {
class Database;
}

// What a sheet's column can be taken as: the customer fields an import fills.
enum class TImportField { Hh, Hm, Cmc, Addr, Phone, Khyh, Yhzh };
constexpr int kImportFieldCount = 7;

// "户号", "户名", "项目", "地址", "电话", "开户行", "银行账号".
QString importFieldCaption(TImportField field);
// The column of hhb the field fills (电话 goes to qt, the customer's other information).
QString importFieldColumn(TImportField field);
// The longest text the field's column holds.
int importFieldLength(TImportField field);
// The field a column heading names ("户号", "用户编号", "开户银行" …), or -1.
int importFieldOfHeading(const QString &heading);

// What becomes of one row of the sheet.
enum class TImportVerdict {
    New,       // 新增: an account number not yet stored
    Update,    // 更新: a stored customer whose details change
    Same,      // 无变化: a stored customer with nothing to change
    Duplicate, // the account number came in an earlier row of the file
    MissingHh, // no account number
    MissingHm, // a new customer without a name
    NumberHh,  // the account number is a number with a fraction, or one that lost its zeros
    TooLong,   // a value longer than its column holds
    Garbled,   // characters the chosen encoding could not read
};
// The short text of a verdict: "新增", "更新", "无变化", "户号重复", "缺少户号", "缺少户名",
// "户号有误", "内容过长", "有乱码".
QString importVerdictText(TImportVerdict verdict);
// True for the verdicts that leave a row out because of a fault in it (not for 无变化).
bool importRejected(TImportVerdict verdict);

struct TImportRow {
    int sheetRow = 0;                              // row number in the file
    std::array<QString, kImportFieldCount> values; // by TImportField, blanks trimmed
    TImportVerdict verdict = TImportVerdict::New;
    QString reason; // the changes of an update ("地址：旧 → 新"), or why the row is left out
};

// A sheet read for import: the heading row, which of the sheet's columns feeds which field,
// and each row's verdict against the customers stored when it was made. Stores nothing until
// store().
class TCustomerImport {
public:
    // Reads the stored customers once; the verdicts compare with them.
    explicit TCustomerImport(db::Database &db);

    // Takes a sheet: the heading row is the first of its first rows that names at least two
    // fields or the account number (the first row: one field); its columns are mapped by their
    // headings.
    void setSheet(TSheet sheet);
    int headingRow() const { return m_headingRow; } // index in the sheet's rows; -1: none
    // Makes the sheet's row (index; -1: none) the headings, which are not imported; the mapping
    // stays as it is.
    void setHeadingRow(int row);
    // The sheet's columns the import offers: at most kMaxColumns, the first ones (a stray
    // value far to the right must not make the preview offer thousands of columns).
    static constexpr int kMaxColumns = 256;
    int columnCount() const { return int(m_fieldOfColumn.size()); }
    // The heading of a sheet column ("第N列" when it has none).
    QString heading(int column) const;
    // The field a sheet column feeds; -1: not imported.
    int fieldOfColumn(int column) const { return m_fieldOfColumn.value(column, -1); }
    // Lets column feed field (-1: none); a column that fed that field before feeds none.
    void setFieldOfColumn(int column, int field);

    const QList<TImportRow> &rows() const { return m_rows; }
    int count(TImportVerdict verdict) const;
    int rejectedCount() const;

    // Adds and changes the customers of the rows 新增 and 更新 in one transaction.
    TCustomerStore::Imported store();
    // The rows left out for a fault, as UTF-8 .csv text (with the byte order mark, so that
    // spreadsheet programs read it): the sheet's headings, the row number and the reason.
    QByteArray rejectedCsv() const;

private:
    struct Stored {
        std::array<QString, kImportFieldCount> values;
    };
    void judge();

    db::Database &m_db;
    QHash<QString, Stored> m_stored; // by account number, ASCII letters folded
    // Stored account numbers of digits with leading zeros, by their digits without the zeros:
    // a sheet that holds them as numbers has lost those zeros.
    QHash<QString, QString> m_zeroPadded;
    TSheet m_sheet;
    int m_headingRow = -1;
    QList<int> m_fieldOfColumn;
    QList<TImportRow> m_rows;
};

// The account number as the column's case-blind comparison sees it (ASCII letters folded).
QString importKey(const QString &hh);
