#pragma once

#include "core/tariff.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

// The receipt entry form without widgets: the text of every entry field under the field's
// name, and the reactions that keep quantity, tier lines, total and balance up to date.
//
// Contract:
// - setText(field, text) stores the text, emits fieldChanged for it and then runs that
//   field's reaction at once; a reaction that sets further fields runs their reactions nested,
//   before its own next statement. Setting the text a field already holds does nothing at all
//   (no signal, no reaction).
// - fieldChanged is emitted for every field whose text changes, in the order of the changes,
//   so a view can mirror the model; a view that writes the same text back causes nothing.
// - A number text that cannot be parsed, met by the readings-to-quantity reaction (Edit21,
//   Edit22) or by a line-amount reaction (Edit52, Edit53, Edit56) that was not started by the
//   quantity split, throws numtext::TConvertError out of setText; the texts written before the
//   failure stay. Every other reaction stops silently at such a text.
// - Texts are never trimmed or normalised: a number typed as "150." stays "150." where the
//   reactions copy the typed text.
// - Unknown field names are a programming error: std::invalid_argument.
class TEntryFields : public QObject {
    Q_OBJECT

public:
    // The fields, under their form names.
    enum Field : int {
        Edit1,     // receipt date
        Edit3,     // "NO." serial number
        Edit4,     // 电费年份
        cbyf,      // 电费月份
        edit41,    // 户名
        Edit20,    // 户号
        Edit8,     // other customer information
        Edit24,    // 地址
        Edit34,    // 开户行
        edit2,     // 项目名称
        ComboBox5, // 计量单位
        Edit35,    // 银行帐号
        Edit21,    // 止码
        Edit22,    // 起码
        Edit28,    // 数量
        Edit9,     // 抄表号段
        Edit40,    // 抄表顺序号
        Edit48,    // line-1 name "基础用电" (read-only)
        Edit52,    // line-1 quantity
        Edit32,    // line-1 price
        Edit59,    // line-1 amount
        Edit49,    // line-2 name "第二档" (read-only)
        Edit53,    // line-2 quantity
        Edit54,    // line-2 price
        Edit55,    // line-2 amount
        Edit50,    // line-3 name "第三档" (read-only)
        Edit56,    // line-3 quantity
        Edit57,    // line-3 price
        Edit58,    // line-3 amount
        Edit33,    // 合计金额
        Edit36,    // 上次余额
        Edit37,    // 本次实收
        Edit38,    // 本次余额
        Edit39,    // 填票人
        cbskr,     // 收款人
        cblb,      // hidden: category, "销售单"
        cbfk,      // hidden: payment state, "已付款" / "未付款"
        Edit27,    // hidden: 倍率 multiplier
        Edit29,    // hidden: supplementary quantity
        Edit30,    // hidden: meter-change quantity
        Edit31,    // hidden: total quantity
        FieldCount
    };
    Q_ENUM(Field)

    explicit TEntryFields(QObject *parent = nullptr);

    // Every field name, in the order of Field.
    static const QStringList &fieldNames();
    static QString fieldName(Field field);
    // The field of that name, or -1.
    static int fieldIndex(const QString &name);

    QString text(Field field) const { return m_texts[field]; }
    QString text(const QString &field) const;
    void setText(Field field, const QString &text);
    void setText(const QString &field, const QString &text);

    // The tier values used by every split and line price from now on; nothing is recomputed.
    void setTiers(const TTierValues &tiers);
    const TTierValues &tiers() const { return m_tiers; }

    // The button "计算电费": total and new balance from the fields as they stand.
    void BitBtn2Click();

signals:
    void fieldChanged(const QString &field, const QString &text);

private:
    static Field checkedField(const QString &name);
    void react(Field field);

    void readingsToQuantity(); // Edit21, Edit22
    void splitQuantity();      // Edit28
    void lineAmount(int line); // Edit52, Edit53, Edit56
    void totalAndBalance();    // "计算电费"
    void receivedToBalance();  // Edit37
    void multiplierChanged();  // Edit27
    void hiddenQuantity();     // Edit29, Edit30

    bool isEmpty(Field field) const { return m_texts[field].isEmpty(); }
    double number(Field field) const;

    std::array<QString, FieldCount> m_texts;
    TTierValues m_tiers;
};
