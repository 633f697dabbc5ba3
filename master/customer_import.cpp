/*
 * Judges a customer sheet against the customers already stored in hhb, writing nothing until
 * asked. The constructor loads every stored customer once, keyed by importKey, and records
 * digit-only account numbers that have leading zeros. setSheet finds the heading row and maps
 * columns to fields by their headings, then calls judge, which gives each row after the headings a
 * verdict and a reason. setHeadingRow and setFieldOfColumn also rerun judge, so m_rows always
 * follows the current mapping. store writes the New and Update rows, reloads the stored customers
 * and judges again; rejectedCsv relies on m_rows pairing one to one with the sheet rows after the
 * heading row.
 */
#include "master/customer_import.h"

#include "db/database.h"

#include <QSet>

namespace {

// Every field in enum order, so loops visit each one and index() of each lands in
// 0..kImportFieldCount-1, the layout of the values arrays.
constexpr std::array<TImportField, kImportFieldCount> kFields = {
    TImportField::Hh,    TImportField::Hm,   TImportField::Cmc, TImportField::Addr,
    TImportField::Phone, TImportField::Khyh, TImportField::Yhzh};

int index(TImportField f)
{
    // Valid as an array position because the enum starts at 0 and counts up without gaps.
    return int(f);
}

// A heading without blanks, colons, the marks of a required column and remarks in brackets:
// "户 号（必填）：" reads as "户号".
QString plainHeading(const QString &heading)
{
    // bracket is a nesting depth, so nested remarks are dropped too; closing marks are never
    // copied, and an unmatched one cannot push the depth below zero.
    QString out;
    int bracket = 0;
    for (const QChar c : heading) {
        if (c == u'(' || c == u'（' || c == u'[' || c == u'【')
            ++bracket;
        else if (c == u')' || c == u'）' || c == u']' || c == u'】')
            bracket = qMax(0, bracket - 1);
        else if (bracket == 0 && !c.isSpace() && c != u':' && c != u'：' && c != u'*')
            out += c;
    }
    return out;
}

// Only ASCII 0 to 9 count, so full-width digits fail; an empty text passes.
bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString withoutZeros(const QString &digits)
{
    qsizetype i = 0;
    // The last character is always kept: "00012" gives "12" and "000" gives "0", never an empty
    // text.
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

QString orEmpty(const QString &text)
{
    // Lets a change description show that the stored value was empty.
    return text.isEmpty() ? QStringLiteral("（空）") : text;
}

// A text as one .csv field.
QByteArray csvField(const QString &text)
{
    // Quoting is needed only for a comma, a quote, a line break, or blanks at either end (which
    // trimmed() would expose); inside quotes each quote is doubled, so a"b is written as "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r') && text.trimmed() == text)
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

} // namespace

QString importFieldCaption(TImportField field)
{
    switch (field) {
    case TImportField::Hh:
        return QStringLiteral("户号");
    case TImportField::Hm:
        return QStringLiteral("户名");
    case TImportField::Cmc:
        return QStringLiteral("项目");
    case TImportField::Addr:
        return QStringLiteral("地址");
    case TImportField::Phone:
        return QStringLiteral("电话");
    case TImportField::Khyh:
        return QStringLiteral("开户行");
    case TImportField::Yhzh:
        return QStringLiteral("银行账号");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString importFieldColumn(TImportField field)
{
    switch (field) {
    case TImportField::Hh:
        return QStringLiteral("hh");
    case TImportField::Hm:
        return QStringLiteral("hm");
    case TImportField::Cmc:
        return QStringLiteral("cmc");
    case TImportField::Addr:
        return QStringLiteral("addr");
    case TImportField::Phone:
        return QStringLiteral("qt");
    case TImportField::Khyh:
        return QStringLiteral("khyh");
    case TImportField::Yhzh:
        return QStringLiteral("yhzh");
    }
    return {};
}

int importFieldLength(TImportField field)
{
    switch (field) {
    case TImportField::Hh:
        return TCustomerStore::kNumberLength;
    case TImportField::Hm:
        return TCustomerStore::kNameLength;
    case TImportField::Cmc:
        return TCustomerStore::kProjectLength;
    default:
        // Address, phone, bank and bank account all share kTextLength.
        return TCustomerStore::kTextLength;
    }
}

int importFieldOfHeading(const QString &heading)
{
    // Built once on the first call; the keys are already plain, and lookups pass the heading
    // through plainHeading, so "联系电话：" finds the phone field.
    static const QHash<QString, TImportField> names = [] {
        QHash<QString, TImportField> h;
        const auto add = [&h](TImportField f, std::initializer_list<const char16_t *> texts) {
            for (const char16_t *t : texts)
                h.insert(QString::fromUtf16(t), f);
        };
        add(TImportField::Hh, {u"户号", u"用户编号", u"用户号", u"客户编号", u"户编号", u"电表户号",
                               u"用电户号", u"客户号"});
        add(TImportField::Hm, {u"户名", u"用户名称", u"用户名", u"客户名称", u"客户名", u"客户姓名",
                               u"用户姓名", u"姓名", u"户主", u"户主姓名"});
        add(TImportField::Cmc, {u"项目", u"项目名称", u"村", u"小区", u"村/小区", u"村小区",
                                u"所属项目", u"台区", u"村名"});
        add(TImportField::Addr, {u"地址", u"用电地址", u"住址", u"家庭住址", u"详细地址"});
        add(TImportField::Phone, {u"电话", u"联系电话", u"电话号码", u"手机", u"手机号",
                                  u"手机号码", u"联系方式", u"其它", u"其他"});
        add(TImportField::Khyh, {u"开户行", u"开户银行", u"银行", u"开户行名称"});
        add(TImportField::Yhzh, {u"银行账号", u"银行帐号", u"账号", u"帐号", u"银行卡号", u"卡号"});
        return h;
    }();
    const auto it = names.constFind(plainHeading(heading));
    return it == names.cend() ? -1 : index(it.value());
}

QString importVerdictText(TImportVerdict verdict)
{
    switch (verdict) {
    case TImportVerdict::New:
        return QStringLiteral("新增");
    case TImportVerdict::Update:
        return QStringLiteral("更新");
    case TImportVerdict::Same:
        return QStringLiteral("无变化");
    case TImportVerdict::Duplicate:
        return QStringLiteral("户号重复");
    case TImportVerdict::MissingHh:
        return QStringLiteral("缺少户号");
    case TImportVerdict::MissingHm:
        return QStringLiteral("缺少户名");
    case TImportVerdict::NumberHh:
        return QStringLiteral("户号有误");
    case TImportVerdict::TooLong:
        return QStringLiteral("内容过长");
    case TImportVerdict::Garbled:
        return QStringLiteral("有乱码");
    }
    return {};
}

bool importRejected(TImportVerdict verdict)
{
    return verdict != TImportVerdict::New && verdict != TImportVerdict::Update &&
           verdict != TImportVerdict::Same;
}

QString importKey(const QString &hh)
{
    QString key = hh;
    for (QChar &c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

// ------------------------------------------------------------------ TCustomerImport

TCustomerImport::TCustomerImport(db::Database &db) : m_db(db)
{
    // Column positions are looked up by name once so each row is read by position; ordering by iid
    // makes the earliest stored customer win for a repeated key.
    const auto st =
        m_db.prepared(QStringLiteral("select hh,hm,cmc,addr,qt,khyh,yhzh from hhb order by iid"));
    std::array<int, kImportFieldCount> columns{};
    for (TImportField f : kFields)
        columns[index(f)] = st->columnIndex(importFieldColumn(f));
    while (st->next()) {
        Stored s;
        for (TImportField f : kFields)
            s.values[index(f)] = db::valueText(st->value(columns[index(f)]));
        // A number stored twice (possible in old books) compares with its first customer.
        const QString key = importKey(s.values[index(TImportField::Hh)]);
        if (m_stored.contains(key))
            continue;
        // Only digit-only keys that begin with 0 are recorded: a stored "00012" gives "12" →
        // "00012", and the first such key for a bare value is kept.
        if (key.startsWith(u'0') && digitsOnly(key)) {
            const QString bare = withoutZeros(key);
            if (!m_zeroPadded.contains(bare))
                m_zeroPadded.insert(bare, key);
        }
        m_stored.insert(key, std::move(s));
    }
}

void TCustomerImport::setSheet(TSheet sheet)
{
    m_sheet = std::move(sheet);
    m_headingRow = -1;
    // A title row (often merged over all columns) may stand above the headings.
    const int look = qMin(int(m_sheet.rows.size()), 20);
    for (int r = 0; r < look && m_headingRow < 0; ++r) {
        QSet<int> named;
        for (const TSheetCell &c : m_sheet.rows[r].cells)
            if (const int f = importFieldOfHeading(c.text); f >= 0 && !c.number)
                named.insert(f);
        if (named.size() >= 2 || named.contains(index(TImportField::Hh)) ||
            (r == 0 && !named.isEmpty()))
            m_headingRow = r;
    }
    int columns = 0;
    for (const TSheetRow &row : std::as_const(m_sheet.rows))
        columns = qMax(columns, int(row.cells.size()));
    // One entry per column of the widest row, capped at kMaxColumns, each starting unmapped.
    m_fieldOfColumn = QList<int>(qMin(columns, kMaxColumns), -1);
    if (m_headingRow >= 0) {
        QSet<int> taken;
        const QList<TSheetCell> &cells = m_sheet.rows[m_headingRow].cells;
        // Each field goes to the leftmost column whose heading names it; later columns naming the
        // same field stay unmapped.
        for (int c = 0; c < cells.size() && c < kMaxColumns; ++c)
            if (const int f = importFieldOfHeading(cells[c].text); f >= 0 && !taken.contains(f)) {
                m_fieldOfColumn[c] = f;
                taken.insert(f);
            }
    }
    judge();
}

void TCustomerImport::setHeadingRow(int row)
{
    // An out-of-range row means no heading row; the column mapping is left as it is.
    m_headingRow = row >= 0 && row < m_sheet.rows.size() ? row : -1;
    judge();
}

QString TCustomerImport::heading(int column) const
{
    if (m_headingRow >= 0) {
        const QList<TSheetCell> &cells = m_sheet.rows[m_headingRow].cells;
        if (column < cells.size() && !cells[column].text.trimmed().isEmpty())
            return cells[column].text.trimmed();
    }
    // Columns are counted from 1 for display: column 0 reads "第1列".
    return QStringLiteral("第%1列").arg(column + 1);
}

void TCustomerImport::setFieldOfColumn(int column, int field)
{
    // Out-of-range columns and unchanged mappings are ignored; otherwise the field is first taken
    // from any other column, so at most one column feeds a field.
    if (column < 0 || column >= m_fieldOfColumn.size() || m_fieldOfColumn[column] == field)
        return;
    if (field >= 0)
        for (int &f : m_fieldOfColumn)
            if (f == field)
                f = -1;
    m_fieldOfColumn[column] = field;
    judge();
}

int TCustomerImport::count(TImportVerdict verdict) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [verdict](const TImportRow &r) { return r.verdict == verdict; }));
}

int TCustomerImport::rejectedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const TImportRow &r) { return importRejected(r.verdict); }));
}

void TCustomerImport::judge()
{
    // Rebuilt from scratch on every call, so verdicts always follow the current heading row and
    // mapping.
    m_rows.clear();
    m_rows.reserve(m_sheet.rows.size());
    // value(key, 0) treats 0 as "not yet seen", so a repeat is found only through a positive row
    // number.
    QHash<QString, int> firstRow; // account number → the sheet row that brought it first
    const int hh = index(TImportField::Hh), hm = index(TImportField::Hm);
    // -1 when no column feeds the account number; every row then gets MissingHh.
    const int hhColumn = int(m_fieldOfColumn.indexOf(hh));
    // With no heading row (-1) judging starts at the sheet's first row.
    for (int r = m_headingRow + 1; r < m_sheet.rows.size(); ++r) {
        const TSheetRow &source = m_sheet.rows[r];
        TImportRow row;
        row.sheetRow = source.number;
        for (int c = 0; c < source.cells.size() && c < m_fieldOfColumn.size(); ++c)
            if (const int f = m_fieldOfColumn[c]; f >= 0)
                row.values[f] = source.cells[c].text.trimmed();
        const auto reject = [&row](TImportVerdict v, const QString &reason) {
            row.verdict = v;
            row.reason = reason;
        };
        const QString key = importKey(row.values[hh]);
        // Whether the account number cell was read as a number rather than as text.
        const bool numberHh =
            hhColumn >= 0 && hhColumn < source.cells.size() && source.cells[hhColumn].number;
        auto stored = m_stored.constFind(key);
        // A row's key is registered before its other checks, so a repeat of a row that is itself
        // rejected later still counts as Duplicate.
        if (row.values[hh].isEmpty()) {
            reject(TImportVerdict::MissingHh, QStringLiteral("缺少户号"));
        } else if (const int first = firstRow.value(key, 0); first > 0) {
            reject(TImportVerdict::Duplicate, QStringLiteral("户号与第%1行重复").arg(first));
        } else {
            firstRow.insert(key, row.sheetRow);
            const bool digits = digitsOnly(row.values[hh]);
            // Checked only for a number cell of digits whose key is unknown: a sheet value 12,
            // with "00012" stored, yields "00012" and the row is rejected.
            const QString padded = numberHh && digits && stored == m_stored.cend()
                                       ? m_zeroPadded.value(withoutZeros(row.values[hh]))
                                       : QString();
            bool tooLong = false, garbled = false;
            QString longReason;
            // Every field is scanned: one replacement character anywhere marks the row garbled,
            // and the reason for length names only the first field that is too long.
            for (TImportField f : kFields) {
                const QString &v = row.values[index(f)];
                garbled = garbled || v.contains(QChar::ReplacementCharacter);
                if (!tooLong && v.size() > importFieldLength(f)) {
                    tooLong = true;
                    longReason = QStringLiteral("%1过长：%2个字，最多%3个字")
                                     .arg(importFieldCaption(f))
                                     .arg(v.size())
                                     .arg(importFieldLength(f));
                }
            }
            // The order of these checks decides the verdict when a row has several faults: number
            // problems, then garbled text, length, a missing name (only for new customers), and
            // finally New.
            if (numberHh && !digits)
                reject(TImportVerdict::NumberHh,
                       QStringLiteral("户号是数字%1，不是整数；请把户号列设为文本后重新填写")
                           .arg(row.values[hh]));
            else if (!padded.isEmpty())
                reject(TImportVerdict::NumberHh,
                       QStringLiteral("户号是数字%1，已有客户户号%2：表格可能去掉了前导零；"
                                      "请把户号列设为文本后重新填写")
                           .arg(row.values[hh], padded));
            else if (garbled)
                reject(TImportVerdict::Garbled,
                       QStringLiteral("有无法识别的字符，请选择正确的文字编码"));
            else if (tooLong)
                reject(TImportVerdict::TooLong, longReason);
            else if (stored == m_stored.cend() && row.values[hm].isEmpty())
                reject(TImportVerdict::MissingHm, QStringLiteral("新客户缺少户名"));
            else if (stored == m_stored.cend())
                row.verdict = TImportVerdict::New;
            else {
                // An empty cell keeps what is stored: a sheet updates what it holds.
                QStringList changes;
                for (TImportField f : kFields) {
                    const QString &v = row.values[index(f)];
                    const QString &old = stored->values[index(f)];
                    // The account number is the key and never a change; for example, an empty
                    // stored address with "X" in the sheet gives "地址：（空） → X".
                    if (f != TImportField::Hh && !v.isEmpty() && v != old)
                        changes << QStringLiteral("%1：%2 → %3")
                                       .arg(importFieldCaption(f), orEmpty(old), v);
                }
                // With no change the row is Same and its reason stays empty; several changes are
                // joined with a full-width semicolon.
                row.verdict = changes.isEmpty() ? TImportVerdict::Same : TImportVerdict::Update;
                row.reason = changes.join(QStringLiteral("；"));
            }
        }
        m_rows.append(std::move(row));
    }
}

TCustomerStore::Imported TCustomerImport::store()
{
    QList<TCustomerColumns> customers;
    for (const TImportRow &row : std::as_const(m_rows)) {
        // Same rows are skipped along with every rejected one.
        if (row.verdict != TImportVerdict::New && row.verdict != TImportVerdict::Update)
            continue;
        // Only non-empty fields are passed, so an import never blanks a stored value.
        TCustomerColumns c{row.values[index(TImportField::Hh)], {}};
        for (TImportField f : kFields)
            if (f != TImportField::Hh && !row.values[index(f)].isEmpty())
                c.values.append({importFieldColumn(f), row.values[index(f)]});
        customers.append(std::move(c));
    }
    const TCustomerStore::Imported n = TCustomerStore(m_db).import(customers);
    // What is stored now is what a second look compares with.
    TCustomerImport fresh(m_db);
    m_stored = std::move(fresh.m_stored);
    judge();
    return n;
}

QByteArray TCustomerImport::rejectedCsv() const
{
    // The UTF-8 byte order mark.
    QByteArray out("\xEF\xBB\xBF");
    const auto line = [&out](const QStringList &fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            out += csvField(fields[i]);
        }
        out += "\r\n";
    };
    QStringList head = {QStringLiteral("行号"), QStringLiteral("原因")};
    for (int c = 0; c < columnCount(); ++c)
        head << heading(c);
    line(head);
    // The sheet's rows in the file's order; rows are judged in the same order.
    int r = m_headingRow + 1;
    for (const TImportRow &row : m_rows) {
        const TSheetRow &source = m_sheet.rows[r++];
        if (!importRejected(row.verdict))
            continue;
        // Cells are written as read, untrimmed, so the file shows the sheet's own text.
        QStringList fields = {QString::number(row.sheetRow), row.reason};
        for (int c = 0; c < columnCount(); ++c)
            fields << (c < source.cells.size() ? source.cells[c].text : QString());
        line(fields);
    }
    return out;
}
