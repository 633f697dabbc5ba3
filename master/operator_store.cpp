/*
 * Reads and changes the operator table zgxxb: it lists numbers and payees, checks passwords
 * against stored hashes, changes passwords, and adds and deletes operators. Passwords are hashed
 * before any transaction opens. Each change that depends on a read (a number already taken, the
 * last operator able to log in) makes that read in the same transaction as its write, and signals
 * the table change inside it.
 */
#include "master/operator_store.h"

#include "db/change_feed.h"
#include "db/database.h"
#include "db/password_hash.h"

QStringList TOperatorStore::numbers() const
{
    QStringList out;
    db::Statement st(m_db, QStringLiteral("select py from zgxxb order by iid"));
    while (st.next())
        out << st.text(QStringLiteral("py"));
    return out;
}

QStringList TOperatorStore::payees() const
{
    QStringList out;
    // Read again after every save: prepared once per connection.
    const std::shared_ptr<db::Statement> st =
        m_db.prepared(QStringLiteral("select zgxm from zgxxb where bz= :bz order by iid"));
    st->bind(QStringLiteral("bz"), QStringLiteral("收款人"));
    while (st->next())
        out << st->text(QStringLiteral("zgxm"));
    // The statement comes from prepared() and is shared, so it is reset before the next caller
    // steps through it.
    st->reset();
    return out;
}

bool TOperatorStore::passwordMatches(const QString &number, const QString &password) const
{
    db::Statement st(m_db, QStringLiteral("select mm from zgxxb where py= :py"));
    st.bind(QStringLiteral("py"), number);
    // More than one row can carry the number; one row whose stored hash verifies the password is
    // enough.
    while (st.next())
        if (db::verifyPassword(st.text(QStringLiteral("mm")), password))
            return true;
    return false;
}

void TOperatorStore::setPassword(const QString &number, const QString &password)
{
    const QString hash = db::hashPassword(password); // slow on purpose: before the write lock
    db::oneTransaction(m_db, [&] {
        m_db.exec(QStringLiteral("update zgxxb set mm= :mm where py= :py"),
                  {{QStringLiteral("mm"), hash}, {QStringLiteral("py"), number}});
    });
}

TMasterCheck TOperatorStore::add(const QString &name, const QString &number,
                                 const QString &password, const QString &confirmation)
{
    // Empty fields are checked first, in form order, then the name length and the password match.
    // The number's length is not checked here.
    if (name.isEmpty())
        return {QStringLiteral("员工姓名不能为空！"), QStringLiteral("Edit10")};
    if (number.isEmpty())
        return {QStringLiteral("员工编号不能为空！"), QStringLiteral("Edit11")};
    if (password.isEmpty())
        return {QStringLiteral("登录密码不能为空！"), QStringLiteral("Edit12")};
    if (confirmation.isEmpty())
        return {QStringLiteral("确认密码不能为空！"), QStringLiteral("Edit13")};
    if (name.size() > kNameLength)
        return {QStringLiteral("员工姓名不能超过%1个字！").arg(kNameLength),
                QStringLiteral("Edit10")};
    if (password != confirmation)
        return {QStringLiteral("登密码和确认密码不相同，不能保存数据！"), {}};
    const QString hash = db::hashPassword(password); // slow on purpose: before the write lock
    bool taken = false;
    // taken is assigned on each run of the lambda, so after retrying it holds the result of the
    // last run.
    db::retrying(m_db, [&] {
        db::Transaction t(m_db);
        // The number is looked up and claimed within the same transaction.
        taken = m_db.scalar(QStringLiteral("select count(*) as expr1001 from zgxxb where py= :py"),
                            {{QStringLiteral("py"), number}})
                    .toLongLong() > 0;
        if (taken)
            return;
        m_db.exec(QStringLiteral("insert into zgxxb(py,zgxm,bz,mm) values(:py,:zgxm,:bz,:mm)"),
                  {{QStringLiteral("py"), number},
                   {QStringLiteral("zgxm"), name},
                   {QStringLiteral("bz"), QStringLiteral("收款人")},
                   {QStringLiteral("mm"), hash}});
        db::changes::tableChanged(m_db, QStringLiteral("zgxxb"));
        t.commit();
    });
    // taken is read after the transaction ends, so this message comes back only when nothing was
    // written.
    if (taken)
        return {QStringLiteral("员工编号相同，不能保存！"), {}};
    return {};
}

bool TOperatorStore::isLastLogin(qint64 iid) const
{
    // Logging in needs a number; without one left, nobody could log in to add an operator.
    const QVariantMap p = {{QStringLiteral("iid"), iid}};
    // Rows with an empty number are left out of both counts. Example: rows 1 (py "a") and 2 (py
    // ""): for iid 1, canLogIn is true and othersCan is false, so it is the last login; for iid 2,
    // canLogIn is false.
    const bool canLogIn =
        m_db.scalar(QStringLiteral("select count(*) from zgxxb where iid= :iid and py<>''"), p)
            .toLongLong() > 0;
    const bool othersCan =
        m_db.scalar(QStringLiteral("select count(*) from zgxxb where iid<> :iid and py<>''"), p)
            .toLongLong() > 0;
    return canLogIn && !othersCan;
}

TOperatorStore::Removed TOperatorStore::remove(qint64 iid)
{
    Removed result = Removed::Done;
    db::retrying(m_db, [&] {
        db::Transaction t(m_db);
        // The check runs in the same transaction as the delete, so its answer still holds when the
        // row is removed.
        result = isLastLogin(iid) ? Removed::LastLogin : Removed::Done;
        if (result == Removed::LastLogin)
            return;
        m_db.exec(QStringLiteral("delete from zgxxb where iid= :iid"),
                  {{QStringLiteral("iid"), iid}});
        db::changes::tableChanged(m_db, QStringLiteral("zgxxb"));
        t.commit();
    });
    return result;
}
