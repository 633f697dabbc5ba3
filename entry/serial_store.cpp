#include "entry/serial_store.h"

#include "db/database.h"
#include "entry/number_text.h"

qint64 TSerialStore::counter(const QString &category) const
{
    return m_db
        .scalar(QStringLiteral("select max(sjxh) as expr1001 from sjxhb where lbmc= :lbmc"),
                {{QStringLiteral("lbmc"), category}})
        .toLongLong();
}

QString TSerialStore::startupSerial(const QString &category) const
{
    const qint64 n = counter(category);
    return n != 0 ? numtext::serialText(n + 1) : QStringLiteral("00000001");
}
