#include "entry/serial_store.h"

#include "core/number_text.h"
#include "db/change_feed.h"
#include "db/database.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

void TSerialStore::lockCounters()
{
    if (m_db.engine() == db::Engine::Server) {
        // One lock for all of numbering, held to the end of the transaction. Locking the
        // counter rows themselves would take them in their physical order, which every
        // update changes, so two counters could each hold one and wait for the other (and
        // with no counter row nothing would be locked at all).
        m_db.scalar(QStringLiteral("select pg_advisory_xact_lock(7521869478462636033)"));
        return;
    }
    // The file has one writer at a time already; an update that changes nothing takes the
    // write lock at once, as the server's lock does.
    m_db.exec(QStringLiteral("update sjxhb set sjxh= sjxh"));
}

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

QString TSerialStore::nextSerial(const QString &category, const QString &current) const
{
    const qint64 n = counter(category);
    return n != 0 ? numtext::serialText(n + 1) : current;
}

bool TSerialStore::isUsed(const QString &serial, const QString &category) const
{
    return m_db.scalar(QStringLiteral("select count(*) as expr1001 from bciidb "
                                      "where sjxh= :sjxh and lbmc= :lbmc"),
                       {{QStringLiteral("sjxh"), serial}, {QStringLiteral("lbmc"), category}})
               .toLongLong() > 0;
}

QString TSerialStore::commit(const QString &serial, const QString &category)
{
    qint64 value = 0;
    if (!serialValue(serial, &value))
        throw db::DbError(QStringLiteral("'%1' is not a valid integer value").arg(serial));
    m_db.exec(QStringLiteral("insert into bciidb(sjxh,lbmc) values(:sjxh,:lbmc)"),
              {{QStringLiteral("sjxh"), serial}, {QStringLiteral("lbmc"), category}});
    m_db.exec(QStringLiteral("update sjxhb set sjxh= :sjxh where lbmc= :lbmc"),
              {{QStringLiteral("sjxh"), value}, {QStringLiteral("lbmc"), category}});
    // Without a counter row the update changed nothing and "NO." keeps the number just used;
    // the next save then meets it as used and is offered a free one.
    return nextSerial(category, serial);
}

QString TSerialStore::freeSerialAfter(const QString &category, const QString &current) const
{
    qint64 start = counter(category);
    qint64 shown = 0;
    if (serialValue(current, &shown))
        start = std::max(start, shown);
    // Numbers are given out upwards, so the used ones above the counter are few: step over
    // them one by one.
    QString candidate;
    do {
        candidate = numtext::serialText(++start);
    } while (isUsed(candidate, category));
    return candidate;
}

bool TSerialStore::serialValue(const QString &serial, qint64 *value)
{
    if (serial.isEmpty() || serial.size() > 18)
        return false;
    qint64 n = 0;
    for (const QChar c : serial) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    *value = n;
    return true;
}

namespace {

const QString kCurrentTable = QStringLiteral("p_orderd");

// The display sequence as a save last committed it on a connection: receipts 1..rows in iid
// order, lastIid the highest. Pending until its transaction has committed.
struct KnownSequence {
    db::ChangeMark mark;
    qint64 rows = 0;
    qint64 lastIid = 0;
};
std::optional<KnownSequence> g_known;
std::optional<KnownSequence> g_pending;

// On the server: the mark of deletes (hq_deletes) when this program last numbered, and how
// many saves have appended since then without reading the sequence.
struct KnownServerSequence {
    qint64 deletes = 0;
    int appends = 0;
};
std::optional<KnownServerSequence> g_server;
std::optional<KnownServerSequence> g_serverPending;
// Now and then a save reads the whole sequence all the same, so that numbers written by
// something other than this program are set right in the end.
constexpr int kAppendsBetweenChecks = 200;

// The mark; -1 when the database has none (one of an earlier version gets it when a login
// with the right to add it upgrades the database; until then every save reads the whole
// sequence).
qint64 deleteMark(db::Database &db)
{
    const std::shared_ptr<db::Statement> st = db.prepared(QStringLiteral(
        "select case when count(*) = 0 then -1 else coalesce(max(last_value), 0) end as n "
        "from pg_sequences where schemaname = current_schema() and sequencename = 'hq_deletes'"));
    st->next();
    const qint64 n = st->integer(QStringLiteral("n"));
    st->reset();
    return n;
}

} // namespace

db::ChangeMark TSerialStore::sequenceMark()
{
    return m_db.changeMark(kCurrentTable);
}

void TSerialStore::sequenceCommitted()
{
    g_server = g_serverPending;
    g_serverPending.reset();
    g_known = g_pending;
    g_pending.reset();
    if (g_known)
        g_known->mark = sequenceMark();
}

void TSerialStore::sequenceBroken()
{
    if (m_db.engine() == db::Engine::Server) // nothing to move on where the mark is missing
        m_db.scalar(QStringLiteral("select nextval(to_regclass('hq_deletes'))"));
}

QList<TSerialStore::Renumbered> TSerialStore::renumber(qint64 appended,
                                                       const db::ChangeMark &atStart)
{
    g_pending.reset();
    g_serverPending.reset();
    if (m_db.engine() == db::Engine::Server)
        return renumberOnServer(appended);
    const std::optional<KnownSequence> known = std::exchange(g_known, std::nullopt);
    if (appended > 0 && known && known->mark == atStart && appended > known->lastIid) {
        // Nothing but this save has touched the sequence since it was numbered, as far as
        // the mark sees; an emptied table or a rolled-back save it does not see, so the
        // receipt before the new one must still be the last one numbered.
        const QVariant before =
            m_db.scalar(QStringLiteral("select max(iid) from p_orderd where iid< :iid"),
                        {{QStringLiteral("iid"), appended}});
        if (before.isNull() ? known->rows == 0 : before.toLongLong() == known->lastIid) {
            const qint64 position = known->rows + 1;
            g_pending = KnownSequence{{}, position, appended};
            return numberAppended(appended, position);
        }
    }

    return renumberAll();
}

QList<TSerialStore::Renumbered> TSerialStore::numberAppended(qint64 appended, qint64 position)
{
    // Written only when it differs; anything but that whole number counts as different. The
    // receipt itself is announced to the other counters by its insert.
    if (m_db.exec(QStringLiteral("update p_orderd set pxxh= :pxxh where iid= :iid and "
                                 "(typeof(pxxh)<>'integer' or pxxh<> :pxxh)"),
                  {{QStringLiteral("pxxh"), position}, {QStringLiteral("iid"), appended}}) > 0)
        return {{appended, position}};
    return {};
}

QList<TSerialStore::Renumbered> TSerialStore::renumberAll()
{
    // Every current receipt is read, cell by cell without QVariants:
    // (pxxh, iid) from the index on pxxh, far less to read than the table, ordered by iid
    // here. Anything but a whole number in pxxh (NULL, text, a fraction) is rewritten.
    // (iid, pxxh); the buffer outlives the call, so a save does not grow it afresh each time.
    static std::vector<std::pair<qint64, qint64>> rows;
    rows.clear();
    {
        const std::shared_ptr<db::Statement> read =
            m_db.prepared(QStringLiteral("select pxxh,iid from p_orderd"));
        while (read->next())
            rows.emplace_back(read->columnInteger(1), read->columnType(0) == db::kIntegerValue
                                                          ? read->columnInteger(0)
                                                          : qint64(-1));
        read->reset();
    }
    std::sort(rows.begin(), rows.end());
    QList<Renumbered> changed;
    std::shared_ptr<db::Statement> update;
    qint64 position = 0;
    for (const auto &[iid, pxxh] : rows) {
        ++position;
        if (pxxh == position)
            continue;
        if (!update)
            update =
                m_db.prepared(QStringLiteral("update p_orderd set pxxh= :pxxh where iid= :iid"));
        update->reset();
        update->bind(QStringLiteral("pxxh"), position).bind(QStringLiteral("iid"), iid);
        update->exec();
        changed.append({iid, position});
    }
    if (update) {
        update->reset();
        QList<qint64> iids;
        for (const Renumbered &r : std::as_const(changed))
            iids << r.iid;
        db::changes::receiptsWritten(m_db, iids);
    }
    g_pending = KnownSequence{{}, qint64(rows.size()), rows.empty() ? 0 : rows.back().first};
    return changed;
}

QList<TSerialStore::Renumbered> TSerialStore::renumberOnServer(qint64 appended)
{
    // Other counters number too, so no mark of this connection tells what changed. But every
    // program numbers under the numbering lock, appending keeps the sequence 1..n, and only a
    // delete leaves a gap, which moves hq_deletes on: while it stands where this program
    // last numbered, a new receipt takes the number after the receipt before it.
    const std::optional<KnownServerSequence> known = std::exchange(g_server, std::nullopt);
    const qint64 deletes = deleteMark(m_db);
    const bool trusted =
        deletes >= 0 && known && known->deletes == deletes && known->appends < kAppendsBetweenChecks;
    if (appended == 0 && trusted) {
        // A rewrite leaves the sequence as it was.
        g_serverPending = KnownServerSequence{deletes, known->appends + 1};
        return {};
    }
    if (appended > 0 && trusted) {
        std::optional<qint64> position;
        {
            const std::shared_ptr<db::Statement> before = m_db.prepared(QStringLiteral(
                "select pxxh from p_orderd where iid< :iid order by iid desc limit 1"));
            before->bind(QStringLiteral("iid"), appended);
            if (!before->next())
                position = 1;
            else if (before->columnType(0) == db::kIntegerValue)
                position = before->columnInteger(0) + 1;
            before->reset();
        }
        if (position) {
            g_serverPending = KnownServerSequence{deletes, known->appends + 1};
            return numberAppended(appended, *position);
        }
    }
    const QList<Renumbered> changed = renumberAll();
    g_serverPending = KnownServerSequence{deletes, 0};
    return changed;
}
