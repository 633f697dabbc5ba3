#include "db/schema_upgrade.h"

#include "db/database.h"
#include "db/receipt_sums.h"

#include <algorithm>
#include <iterator>

namespace db {

namespace {

// What each version adds, in order; step i brings version i + 1 to i + 2.
const char *const kSteps[] = {
    // 2: queries by fee month read an index of their own (replaced by 3: nothing to build).
    "",
    // 3: one index serves the queries by month and by date; two wide ones made archiving slow.
    "DROP INDEX IF EXISTS ix_orderdbak_hist;"
    "DROP INDEX IF EXISTS ix_orderdbak_month;"
    "CREATE INDEX IF NOT EXISTS ix_orderdbak_query ON P_ORDERDBAK(nf, yf, rq, bhmc, cost);",
    // 4: the sums of the history the reports read (filled below from the history).
    "CREATE TABLE IF NOT EXISTS tjrb (rq TEXT, skr TEXT(20) COLLATE NOCASE, "
    "tpr TEXT COLLATE NOCASE, cmc TEXT(100) COLLATE NOCASE, zs INTEGER, cost REAL, bcss REAL, "
    "cjdl1 REAL, "
    "cjdl2 REAL, cjdl3 REAL, je1 REAL, je2 REAL, je3 REAL, yebd REAL);"
    "CREATE TABLE IF NOT EXISTS tjyb (nf TEXT(4) COLLATE NOCASE, yf TEXT(2) COLLATE NOCASE, "
    "cmc TEXT(100) COLLATE NOCASE, zs INTEGER, cost REAL, bcss REAL, cjdl1 REAL, "
    "cjdl2 REAL, cjdl3 REAL, je1 REAL, je2 REAL, je3 REAL, yebd REAL);"
    "CREATE INDEX IF NOT EXISTS ix_tjyb ON tjyb(nf, yf, cmc);",
    // 5: on the server, the mark of deletes that the saves' numbering reads (see below).
    "",
};
static_assert(std::size(kSteps) == kSchemaVersion - 1);

} // namespace

int schemaVersion(Database &db)
{
    return db.schemaVersion();
}

void upgradeSchema(Database &db)
{
    if (schemaVersion(db) >= kSchemaVersion)
        return;
    Transaction t(db);
    // Read again inside the transaction: another program may have upgraded meanwhile.
    const int from = std::max(1, schemaVersion(db));
    if (from >= kSchemaVersion)
        return;
    for (int v = from; v < kSchemaVersion; ++v) {
        db.execScript(QString::fromUtf8(kSteps[v - 1]));
        if (v + 1 == 4)
            rebuildReceiptSums(db);
        if (v + 1 == 5 && db.engine() == Engine::Server)
            db.execScript(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS hq_deletes"));
    }
    db.setSchemaVersion(kSchemaVersion);
    t.commit();
}

} // namespace db
