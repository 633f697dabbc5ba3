#pragma once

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

private:
    db::Database &m_db;
};
