#pragma once

#include "master/master_check.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// All SQL of the operator table zgxxb. Operator numbers (py) match ignoring letter case;
// passwords are checked against their stored hashes, also ignoring letter case.
class TOperatorStore {
public:
    explicit TOperatorStore(db::Database &db) : m_db(db) {}

    // Operator numbers in list order (iid), duplicates included.
    QStringList numbers() const;
    // Names (zgxm) of the operators of type "收款人", in list order: the payee list.
    QStringList payees() const;
    // True when some operator with this number has this password.
    bool passwordMatches(const QString &number, const QString &password) const;
    // Sets the password of every operator with this number, in one transaction.
    void setPassword(const QString &number, const QString &password);

    // Longest name the column holds.
    static constexpr int kNameLength = 20;
    // Adds an operator of type "收款人" in one transaction, its password stored hashed, after
    // the checks in order: name, number, password, confirmation empty (fields Edit10 to
    // Edit13), name too long, passwords differ (exact comparison), number taken (ignoring
    // letter case). Returns the first failing check; nothing is stored then.
    TMasterCheck add(const QString &name, const QString &number, const QString &password,
                     const QString &confirmation);

    // True when the operator row iid can log in (it has a number) and no other operator can.
    bool isLastLogin(qint64 iid) const;

    enum class Removed { Done, LastLogin };
    // Deletes the operator row iid, and only that row, in one transaction, unless it is the
    // last operator who can log in (one with a number): then nothing is deleted.
    Removed remove(qint64 iid);

private:
    db::Database &m_db;
};
