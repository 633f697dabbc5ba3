/*
 * Builds and fills the print staging table tb_fhzb. A single table of column names and captions
 * drives the insert statement, the column list used to read rows back and the caption lookup. A
 * source row, from a statement or a grid, is a function from column name to value. stagingValues
 * turns it into one text per column, formatting numbers, dates, tiers and the capital-numeral
 * total. TStagingWriter binds those texts to one prepared insert, and stagedRows reads the table
 * back in insertion order as rows keyed by lower-case name.
 */
#include "print/print_staging.h"

#include "core/date_text.h"
#include "core/number_text.h"
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/query_model.h"
#include "print/capital_amount.h"

#include <QDateTime>
#include <QHash>

namespace {

QString columnList()
{
    return stagingColumns().join(u',');
}

QString insertSql()
{
    QStringList params;
    for (const QString &c : stagingColumns())
        params << u':' + c;
    // With columns lbmc,fkzt,… this gives "insert into tb_fhzb(lbmc,fkzt,… )
    // values(:lbmc,:fkzt,…)". Parameter names equal column names, which add() relies on when
    // binding.
    return QStringLiteral("insert into tb_fhzb(%1 ) values(%2)")
        .arg(columnList(), params.join(u','));
}

bool isNumber(const QVariant &v)
{
    // Only these types count as numbers; a number held as text is not one, so asText returns that
    // text unchanged while asNumber parses it.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A field's own text: numbers in the general format, NULL as "".
QString asText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (isNumber(v))
        return numtext::general(v.toDouble());
    return v.toString();
}

// A number field's value; NULL and non-numbers count as 0, as a data set's float does.
double asNumber(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    // Text that numtext::parse rejects, such as "abc", counts as 0.
    double d = 0;
    return numtext::parse(v.toString(), &d) ? d : 0;
}

QString twoDecimals(const QVariant &v)
{
    return numtext::fixed2(asNumber(v));
}

// Tier columns: nothing is printed for a tier that does not apply.
QString tierText(const QVariant &v)
{
    // A tier of 0, NULL or unparseable text prints empty (the text "0.00" parses to 0, so it is
    // empty too). A non-zero value keeps its own text rather than two decimals.
    return asNumber(v) == 0 ? QString() : asText(v);
}

// The staging columns in the order of the insert statement, each with its caption as the
// receipt names it (the tiers as the printed receipt heads them).
struct StagingColumn {
    const char *name;
    const char *caption; // UTF-8
};
// stagingValues returns its texts in this order and add() pairs them by index with
// stagingColumns(), so a new column here needs its value at the same position there.
const StagingColumn kStagingColumns[] = {
    {"lbmc", "类别"},        {"fkzt", "付款状态"},    {"cost", "合计金额（小写）"},
    {"rq", "收款日期"},      {"skr", "收款人"},       {"sjxh", "收据序号"},
    {"pxxh", "序号"},        {"cmc", "项目名称"},     {"nf", "电费年份"},
    {"yf", "电费月份"},      {"bzsm1", "收费摘要"},   {"bhmc", "户名"},
    {"bhh", "户号"},         {"sccjd", "起码"},       {"bccjd", "止码"},
    {"bl", "倍率"},          {"cjdl", "抄见电量"},    {"bdl", "补电量"},
    {"hbdl", "换表电量"},    {"hjdl", "合计电量"},    {"dj", "单价"},
    {"tpr", "填票人"},       {"scye", "上次余额"},    {"bcye", "本次余额"},
    {"bcss", "本次实收"},    {"cbdh", "抄表号段"},    {"cpxsh", "抄表顺序号"},
    {"dysj", "保存时间"},    {"addr", "地址"},        {"khyh", "开户行"},
    {"yhzh", "银行帐号"},    {"qt", "其它"},          {"jedx", "合计金额（大写）"},
    {"dw", "计量单位"},      {"dw1", "基础用电单位"}, {"cjdl1", "基础用电电量"},
    {"dj1", "基础用电单价"}, {"je1", "基础用电金额"}, {"dw2", "第二档单位"},
    {"cjdl2", "第二档电量"}, {"dj2", "第二档单价"},   {"je2", "第二档金额"},
    {"dw3", "第三档单位"},   {"cjdl3", "第三档电量"}, {"dj3", "第三档单价"},
    {"je3", "第三档金额"},
};
} // namespace

const QStringList &stagingColumns()
{
    // Built once on first call; the returned reference stays valid for the rest of the program.
    static const QStringList columns = [] {
        QStringList out;
        for (const StagingColumn &c : kStagingColumns)
            out << QString::fromLatin1(c.name);
        return out;
    }();
    return columns;
}

QString stagingCaption(const QString &column)
{
    static const QHash<QString, QString> captions = [] {
        QHash<QString, QString> out;
        for (const StagingColumn &c : kStagingColumns)
            out.insert(QString::fromLatin1(c.name), QString::fromUtf8(c.caption));
        return out;
    }();
    // The name is lowercased before lookup, so "BHMC" finds 户名; an unknown name is returned as
    // given.
    return captions.value(column.toLower(), column);
}

TSourceRow sourceRow(const db::Statement &st)
{
    // The lambda holds a reference to st, so it must be called only while the statement exists and
    // is still on the same row.
    return [&st](const QString &column) { return st.value(column); };
}

TSourceRow sourceRow(const TQueryModel &model, int r)
{
    // The model is held by reference and the row index by value.
    return [&model, r](const QString &column) { return model.value(r, column); };
}

QStringList stagingValues(const TSourceRow &row, const QString &unitText)
{
    // cost is read once and feeds both the two-decimal figure and its capital wording.
    const QVariant cost = row(QStringLiteral("cost"));
    return {
        asText(row(QStringLiteral("lbmc"))),
        asText(row(QStringLiteral("fkzt"))),
        twoDecimals(cost),
        dateTimeText(row(QStringLiteral("rq"))),
        asText(row(QStringLiteral("skr"))),
        asText(row(QStringLiteral("sjxh"))),
        asText(row(QStringLiteral("pxxh"))),
        asText(row(QStringLiteral("cmc"))),
        asText(row(QStringLiteral("nf"))),
        asText(row(QStringLiteral("yf"))),
        asText(row(QStringLiteral("bzsm1"))),
        asText(row(QStringLiteral("bhmc"))),
        asText(row(QStringLiteral("bhh"))),
        twoDecimals(row(QStringLiteral("sccjd"))),
        twoDecimals(row(QStringLiteral("bccjd"))),
        asText(row(QStringLiteral("bl"))),
        asText(row(QStringLiteral("cjdl"))),
        asText(row(QStringLiteral("bdl"))),
        asText(row(QStringLiteral("hbdl"))),
        // The total quantity printed is the read quantity; the stored hjdl is not used.
        asText(row(QStringLiteral("cjdl"))),
        asText(row(QStringLiteral("dj"))),
        asText(row(QStringLiteral("tpr"))),
        twoDecimals(row(QStringLiteral("scye"))),
        twoDecimals(row(QStringLiteral("bcye"))),
        twoDecimals(row(QStringLiteral("bcss"))),
        asText(row(QStringLiteral("cbdh"))),
        asText(row(QStringLiteral("cpxsh"))),
        dateTimeText(row(QStringLiteral("dysj"))),
        asText(row(QStringLiteral("addr"))),
        asText(row(QStringLiteral("khyh"))),
        asText(row(QStringLiteral("yhzh"))),
        asText(row(QStringLiteral("qt"))),
        // Worded from the figures as printed (rounded to fen), so both lines always agree.
        capitalAmount(twoDecimals(cost)),
        asText(row(QStringLiteral("dw"))),
        unitText,
        tierText(row(QStringLiteral("cjdl1"))),
        tierText(row(QStringLiteral("dj1"))),
        tierText(row(QStringLiteral("je1"))),
        unitText,
        tierText(row(QStringLiteral("cjdl2"))),
        tierText(row(QStringLiteral("dj2"))),
        tierText(row(QStringLiteral("je2"))),
        unitText,
        tierText(row(QStringLiteral("cjdl3"))),
        tierText(row(QStringLiteral("dj3"))),
        tierText(row(QStringLiteral("je3"))),
    };
}

void clearStaging(db::Database &db)
{
    db.exec(QStringLiteral("delete from tb_fhzb "));
}

// The insert is prepared once here and reused by every add on this writer.
TStagingWriter::TStagingWriter(db::Database &db)
    : m_insert(std::make_unique<db::Statement>(db, insertSql()))
{
}

TStagingWriter::~TStagingWriter() = default;

void TStagingWriter::add(const TSourceRow &row, const QString &unitText)
{
    const QStringList values = stagingValues(row, unitText);
    const QStringList &columns = stagingColumns();
    // Every column is rebound after the reset, so no value from the previous row can carry over.
    m_insert->reset();
    // values has one text per column because stagingValues lists exactly one entry for each
    // kStagingColumns item.
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_insert->bind(columns.at(i), values.at(i));
    m_insert->exec();
}

QList<TReportRow> stagedRows(TDemoDM &dm)
{
    // rowid order is the order of insertion: the order the receipts are to come out in.
    // The staging columns by name: a table may keep more (a server its order of insertion).
    dm.qkdst->open(
        QStringLiteral("select %1 from tb_fhzb order by rowid").arg(stagingColumns().join(u',')));
    const TQueryModel &m = *dm.qkdst;
    const QStringList names = m.columnNames();
    QList<TReportRow> rows;
    rows.reserve(m.rowCount());
    for (int r = 0; r < m.rowCount(); ++r) {
        TReportRow row;
        // Keys are lowercased so templates and previewTitle's "sjxh" match whatever case the
        // database reports column names in.
        for (const QString &name : names)
            row.insert(name.toLower(), m.text(r, name));
        rows << std::move(row);
    }
    return rows;
}
