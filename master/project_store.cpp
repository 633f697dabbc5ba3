/*
 * Adds and deletes project names in cmcb, each change in its own transaction that also signals the
 * table change; a new name is stored with its initials.
 */
#include "master/project_store.h"

#include "core/pinyin.h"
#include "db/change_feed.h"
#include "db/database.h"

TMasterCheck TProjectStore::add(const QString &name)
{
    if (name.isEmpty())
        return {QStringLiteral("项目名称不能为空！"), QStringLiteral("Edit47")};
    if (name.size() > kNameLength)
        return {QStringLiteral("项目名称不能超过%1个字！").arg(kNameLength),
                QStringLiteral("Edit47")};
    // The checks run before the transaction, so a rejected name never opens one.
    db::oneTransaction(m_db, [&] {
        m_db.exec(QStringLiteral("insert into cmcb(cmc,cmcpy) values(:cmc,:cmcpy)"),
                  {{QStringLiteral("cmc"), name}, {QStringLiteral("cmcpy"), PinyinInitials(name)}});
        db::changes::tableChanged(m_db, QStringLiteral("cmcb"));
    });
    return {};
}

void TProjectStore::remove(qint64 iid)
{
    db::oneTransaction(m_db, [&] {
        m_db.exec(QStringLiteral("delete from cmcb where iid= :iid"),
                  {{QStringLiteral("iid"), iid}});
        db::changes::tableChanged(m_db, QStringLiteral("cmcb"));
    });
}
