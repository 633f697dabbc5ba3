// The backup engine: verified copies that replace an older backup only when complete, the
// folder rules, automatic generations, and restoring a backup into the running program.
#include "db/TDemoDM.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/schema_upgrade.h"
#include "support/fake_ui.h"
#include "support/test_db.h"
#include "util/backup_engine.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Turns UTF-8 C strings into a QStringList, so test rows can list serials and generation stamps as
// short brace lists; decoding as UTF-8 keeps any non-ASCII text intact.
QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

// All serials go in under one transaction with a single commit at the end. Each row gets the same
// category, customer and cost; only the serial differs.
void addReceipts(db::Database &d, const QStringList &serials)
{
    db::Transaction t(d);
    for (const QString &s : serials)
        d.exec(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,bhmc,cost) "
                              "values(:s,'销售单','客户',12.5)"),
               {{QStringLiteral("s"), s}});
    t.commit();
}

// Serials come back sorted by sjxh, so the comparisons depend on which receipts exist, not on the
// order they were written.
QStringList receipts(db::Database &d)
{
    QStringList out;
    db::Statement st(d, QStringLiteral("select sjxh from P_ORDERD order by sjxh"));
    while (st.next())
        out << st.text(QStringLiteral("sjxh"));
    return out;
}

// Opens the file with the program's own database password, so reading succeeds only on a copy
// encrypted with that key. The connection lives only for this call.
QStringList receiptsIn(const QString &file)
{
    db::Database d(file, db::databasePassword());
    return receipts(d);
}

// A file that cannot be opened reads as an empty array, so a missing file compares as empty bytes
// rather than failing here.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so dot-files left by a copy or restore break the "no leftovers"
// checks. Only files are listed, never folders, and they are sorted by name.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A second connection of its own, as another program instance would hold.
struct OtherConnection {
    // A raw SQLite handle, outside db::Database, so the locks it takes compete with the program's
    // connection the way a second program's would.
    sqlite3 *h = nullptr;
    // Keys the handle with the program's password so it can read the encrypted pages. Result codes
    // of open and key are not checked here.
    explicit OtherConnection(const QString &file)
    {
        sqlite3_open(file.toUtf8().constData(), &h);
        const QByteArray k = db::databasePassword().toUtf8();
        sqlite3_key(h, k.constData(), int(k.size()));
    }
    ~OtherConnection() { sqlite3_close(h); }
    // Returns the SQLite result code, so tests can compare it with SQLITE_OK.
    int exec(const char *sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
};

} // namespace

// Every test copies m_template through TestProgramDir's copy constructor, so each gets a fresh
// file database without rerunning the slow create-database code.
class TestBackup : public QObject {
    Q_OBJECT
    TestProgramDir m_template; // one hashed-password database, copied per test

private slots:
    void backupReplacesTheOldOneInOneFile();
    void prepareFolder_data();
    void prepareFolder();
    void failedCopyLeavesOldBackupUntouched_data();
    void failedCopyLeavesOldBackupUntouched();
    void uncommittedWriterElsewhereIsNotCopied();
    void verifyRefusesBadCopies_data();
    void verifyRefusesBadCopies();
    void progressReachesTheEnd();
    void expiredGenerations_data();
    void expiredGenerations();
    void exitBackupsKeepEachDay();
    void restoreBringsBackExactlyTheBackup();
    void restoreUpgradesAnOlderBackup();
    void restoreRefusesUnsoundFiles_data();
    void restoreRefusesUnsoundFiles();
    void restoreRefusedWhileAnotherProgramReads();
};

void TestBackup::backupReplacesTheOldOneInOneFile()
{
    TestProgramDir dir(m_template);
    auto d = dir.open();
    const QString folder = backup::defaultFolder(dir.path());
    // The folder must be reported Ok before any copy is written into it.
    QCOMPARE(backup::prepareFolder(folder, dir.path()), backup::FolderState::Ok);
    addReceipts(*d, sl({"00000001"}));
    backup::copyDatabase(*d, backup::backupFile(folder));
    addReceipts(*d, sl({"00000002"}));
    backup::copyDatabase(*d, backup::backupFile(folder));
    // After the second copy, the folder holds the single backup file, with no temporary file next
    // to it.
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("vyqDemo.mdb")});
    // The replaced backup holds both receipts, so the second copy fully took the first one's
    // place.
    QCOMPARE(receiptsIn(backup::backupFile(folder)), sl({"00000001", "00000002"}));
    // Encrypted like the database: no plain SQLite header.
    QVERIFY(!contents(backup::backupFile(folder)).startsWith("SQLite format 3"));
}

void TestBackup::prepareFolder_data()
{
    // The state column is stored as an int, and prepareFolder() casts the returned enum to compare
    // with it.
    QTest::addColumn<QString>("folder"); // relative to the program folder's parent; P = program
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("existsAfter");
    using S = backup::FolderState;
    QTest::newRow("missing one level is created") << "P/backup" << int(S::Ok) << true;
    // Two missing levels give Missing, and nothing is created, not even the first level.
    QTest::newRow("missing two levels") << "P/no/such" << int(S::Missing) << false;
    QTest::newRow("program folder") << "P" << int(S::ProgramFolder) << true;
    QTest::newRow("program folder spelled another way")
        << "P/backup/.." << int(S::ProgramFolder) << true;
    // An existing file in place of a folder is reported Missing and is left where it is.
    QTest::newRow("a file, not a folder") << "P/vyqDemo.mdb" << int(S::Missing) << true;
}

void TestBackup::prepareFolder()
{
    QFETCH(QString, folder);
    QFETCH(int, state);
    QFETCH(bool, existsAfter);
    TestProgramDir dir(m_template);
    QDir(dir.path()).mkdir(QStringLiteral("backup")); // for the ".." row
    // Every row except "P/backup" starts without a backup subfolder.
    if (!folder.startsWith(QLatin1String("P/backup")) || folder.endsWith(QLatin1String("..")))
        QDir(dir.path()).rmdir(QStringLiteral("backup"));
    // The ".." row needs backup to exist, so that "backup/.." leads back through a real folder to
    // the program folder.
    if (folder.endsWith(QLatin1String("..")))
        QDir(dir.path()).mkdir(QStringLiteral("backup"));
    // Drops only the leading "P". For example, "P/backup/.." becomes "<program>/backup/..".
    const QString path = dir.path() + folder.mid(1);
    QCOMPARE(int(backup::prepareFolder(path, dir.path())), state);
    QCOMPARE(QFileInfo::exists(path), existsAfter);
}

void TestBackup::failedCopyLeavesOldBackupUntouched_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("another program writes") << "exclusive";
    QTest::newRow("own transaction open") << "transaction";
    QTest::newRow("target is a folder") << "folder";
}

// First makes a good backup and records its bytes. Then it adds a receipt and forces the second
// copy to fail in one of three ways. It checks that the old backup and the folder are unchanged.
void TestBackup::failedCopyLeavesOldBackupUntouched()
{
    QFETCH(QString, cause);
    TestProgramDir dir(m_template);
    auto d = dir.open();
    addReceipts(*d, sl({"00000001"}));
    QTemporaryDir target;
    // This path is not const because the "folder" row redirects the second copy at a directory.
    QString file = backup::backupFile(target.path());
    backup::copyDatabase(*d, file);
    const QByteArray before = contents(file);
    addReceipts(*d, sl({"00000002"}));

    std::unique_ptr<OtherConnection> other;
    std::unique_ptr<db::Transaction> open;
    if (cause == QLatin1String("exclusive")) {
        other = std::make_unique<OtherConnection>(dir.dbPath());
        // An exclusive lock on the live file stops the copy from reading it.
        QCOMPARE(other->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    } else if (cause == QLatin1String("transaction")) {
        // The program's own connection holds an open transaction during the copy.
        open = std::make_unique<db::Transaction>(*d);
    } else {
        // The target is now an existing directory, so no file can be written there.
        file = QDir(target.path()).filePath(QStringLiteral("sub"));
        QDir(target.path()).mkdir(QStringLiteral("sub"));
    }
    QVERIFY_THROWS_EXCEPTION(TUserError, backup::copyDatabase(*d, file));
    // Checks the first backup's path, not file, since in the folder row file points at sub.
    QCOMPARE(contents(backup::backupFile(target.path())), before);
    // The sub directory is not listed because filesIn() returns only files, so this row is checked
    // the same way.
    QCOMPARE(filesIn(target.path()), QStringList{QStringLiteral("vyqDemo.mdb")}); // no leftovers
    // The failed copy leaves the transaction state as it found it. The transaction stays open in
    // that row, and none is open in the other rows.
    QCOMPARE(d->inTransaction(), cause == QLatin1String("transaction"));
}

// Another connection holds a write lock with an uncommitted insert. The copy must still succeed,
// hold only the committed receipt, and leave the writer able to commit.
void TestBackup::uncommittedWriterElsewhereIsNotCopied()
{
    TestProgramDir dir(m_template);
    auto d = dir.open();
    addReceipts(*d, sl({"00000001"}));
    OtherConnection other(dir.dbPath());
    // BEGIN IMMEDIATE takes SQLite's reserved lock, which still lets readers in, unlike the
    // EXCLUSIVE lock of the failing copy test.
    QCOMPARE(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    QCOMPARE(other.exec("insert into P_ORDERD(sjxh,lbmc) values('00000009','销售单')"), SQLITE_OK);
    QTemporaryDir target;
    backup::copyDatabase(*d, backup::backupFile(target.path()));
    QCOMPARE(receiptsIn(backup::backupFile(target.path())), sl({"00000001"}));
    QCOMPARE(other.exec("COMMIT"), SQLITE_OK); // the writer was not disturbed
    QCOMPARE(receipts(*d), sl({"00000001", "00000009"}));
}

void TestBackup::verifyRefusesBadCopies_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("sound copy") << "none" << true;
    QTest::newRow("a row more than expected") << "count" << false;
    QTest::newRow("table missing") << "table" << false;
    QTest::newRow("bytes overwritten") << "bytes" << false;
    QTest::newRow("cut short") << "truncate" << false;
    QTest::newRow("plain, unencrypted") << "plain" << false;
}

// Each row damages either the copy or the expected counts; only the undamaged row may pass
// verifyDatabaseFile().
void TestBackup::verifyRefusesBadCopies()
{
    QFETCH(QString, damage);
    QFETCH(bool, accepted);
    TestProgramDir dir(m_template);
    auto d = dir.open();
    addReceipts(*d, sl({"00000001", "00000002"}));
    QTemporaryDir target;
    const QString file = backup::backupFile(target.path());
    backup::copyDatabase(*d, file);
    // The counts are taken from the live database right after the copy, so they match the copy
    // exactly unless a row changes them.
    backup::TableCounts counts = backup::tableCounts(*d);
    if (damage == QLatin1String("count")) {
        // Expects one P_ORDERD row more than the copy holds, for example 3 where the copy has 2.
        counts[QStringLiteral("P_ORDERD")] += 1;
    } else if (damage == QLatin1String("table")) {
        // Expects a table the copy does not have.
        counts.insert(QStringLiteral("extra"), 0);
    } else if (damage == QLatin1String("bytes") || damage == QLatin1String("truncate")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("bytes")) {
            // Overwrites 3000 bytes from the middle of the file with 'x', spoiling encrypted
            // pages.
            f.seek(f.size() / 2);
            f.write(QByteArray(3000, 'x'));
        } else {
            // Cuts the file to half its size.
            f.resize(f.size() / 2);
        }
    } else if (damage == QLatin1String("plain")) {
        // Replaces the copy with an unkeyed SQLite file that has a P_ORDERD table, so only the
        // missing encryption is wrong.
        QFile::remove(file);
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        sqlite3_exec(h, "create table P_ORDERD(a)", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    bool ok = true;
    try {
        backup::verifyDatabaseFile(file, counts);
    } catch (const TUserError &e) {
        ok = false;
        // A refusal must carry a message that can be shown to the user.
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(ok, accepted);
}

// With 3000 receipts, the copy needs several steps. The callback receives (done, total), and the
// steps must not go backwards and must end at total.
void TestBackup::progressReachesTheEnd()
{
    TestProgramDir dir(m_template);
    auto d = dir.open();
    QStringList many;
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
    addReceipts(*d, many);
    QTemporaryDir target;
    QList<int> done;
    int total = 0;
    backup::copyDatabase(*d, backup::backupFile(target.path()), [&](int n, int t) {
        done << n;
        total = t;
    });
    QVERIFY2(done.size() > 1, "a large database is copied in steps");
    // is_sorted allows equal neighbours, so a repeated step count is accepted.
    QVERIFY(std::is_sorted(done.begin(), done.end()));
    QCOMPARE(done.last(), total);
    QCOMPARE(receiptsIn(backup::backupFile(target.path())).size(), 3000);
}

// Taken together, the rows expect each of the seven newest days to keep its latest copy, along
// with the three newest copies overall. Everything else expires.
void TestBackup::expiredGenerations_data()
{
    // Each generation as "day/HHmmss" with day a number of March 2026; expired the same way.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("expired");
    QTest::newRow("a few") << sl({"1/080000", "1/090000"}) << QStringList();
    // Kept are 1/170000 and 2/170000, each their day's latest, plus day 3's newest three: 084000,
    // 085000 and 090000.
    QTest::newRow("restarts push out none of the days before")
        << sl({"1/170000", "2/170000", "3/080000", "3/081000", "3/082000", "3/083000", "3/084000",
               "3/085000", "3/090000"})
        << sl({"3/080000", "3/081000", "3/082000", "3/083000"});
    // The newest three are 3/080000, 2/170000 and 2/120000, so 2/120000 survives while 2/080000
    // does not.
    QTest::newRow("a day keeps its newest")
        << sl({"1/080000", "1/120000", "1/170000", "2/080000", "2/120000", "2/170000", "3/080000"})
        << sl({"1/080000", "1/120000", "2/080000"});
    // There are nine days with one copy each. The seven newest days keep theirs, so days 1 and 3
    // expire.
    QTest::newRow("seven days with a copy, however far apart")
        << sl({"1/080000", "3/080000", "9/080000", "10/080000", "12/080000", "20/080000",
               "21/080000", "22/080000", "25/080000"})
        << sl({"1/080000", "3/080000"});
    // Days 2 to 8 are the seven newest, keeping 2/090000 and days 3 to 7. Day 8's newest three are
    // kept as well, so only day 1 and 2/080000 expire.
    QTest::newRow("the newest three beside the days")
        << sl({"1/080000", "2/080000", "2/090000", "3/080000", "4/080000", "5/080000", "6/080000",
               "7/080000", "8/080000", "8/090000", "8/100000"})
        << sl({"1/080000", "2/080000"});
}

// Both lists become generation file paths under "/b" before comparing. The expected list's order
// must match what expiredGenerations() returns.
void TestBackup::expiredGenerations()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, expired);
    const auto files = [](const QStringList &items) {
        QStringList out;
        for (const QString &i : items)
            out << backup::generationFile(
                QStringLiteral("/b"),
                QDateTime(QDate(2026, 3, i.section(u'/', 0, 0).toInt()),
                          QTime::fromString(i.section(u'/', 1), QStringLiteral("HHmmss"))));
        return out;
    };
    QCOMPARE(backup::expiredGenerations(files(present)), files(expired));
}

// Ten exits over three days: each day keeps a copy that opens with the key and holds the
// receipts of its moment; a manual backup in the same folder is no generation.
void TestBackup::exitBackupsKeepEachDay()
{
    TestProgramDir dir(m_template);
    auto d = dir.open();
    const QString folder = backup::defaultFolder(dir.path());
    QVERIFY(!QFileInfo::exists(folder)); // made by the first one
    const QList<QDateTime> exits = {
        {QDate(2026, 3, 1), QTime(9, 0)},      {QDate(2026, 3, 1), QTime(12, 0)},
        {QDate(2026, 3, 1), QTime(17, 30, 5)}, {QDate(2026, 3, 2), QTime(9, 0)},
        {QDate(2026, 3, 2), QTime(17, 0)},     {QDate(2026, 3, 3), QTime(8, 0)},
        {QDate(2026, 3, 3), QTime(8, 1)},      {QDate(2026, 3, 3), QTime(8, 2)},
        {QDate(2026, 3, 3), QTime(8, 3)},      {QDate(2026, 3, 3), QTime(8, 4)}};
    QStringList written;
    for (int i = 0; i < exits.size(); ++i) {
        addReceipts(*d, {QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0'))});
        // autoBackup() returns the path of the generation it wrote for that exit.
        written << backup::autoBackup(*d, folder, exits.at(i));
        if (i == 0)
            backup::copyDatabase(*d, backup::backupFile(folder)); // a manual backup stays
    }
    // Each day's latest exit (2, 4, 9) and the newest three overall (7, 8, 9) give these five.
    const QList<int> kept = {2, 4, 7, 8, 9};
    QStringList expected;
    for (int i : kept)
        expected << written.at(i);
    QCOMPARE(backup::generations(folder), expected);
    // Exit 2, at 2026-03-01 17:30:05, names its file from that date and time.
    QCOMPARE(QFileInfo(written.at(2)).fileName(), QStringLiteral("vyqDemo_20260301_173005.mdb"));
    for (int i : kept)
        QCOMPARE(receiptsIn(written.at(i)).size(), i + 1);
    QVERIFY(QFileInfo::exists(backup::backupFile(folder)));
    // The five generations plus the manual backup make six files.
    QCOMPARE(filesIn(folder).size(), kept.size() + 1);
}

void TestBackup::restoreBringsBackExactlyTheBackup()
{
    // The FakeUi records any prompt, so the last check can prove the restore showed none.
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    addReceipts(dm.db(), sl({"00000001", "00000002", "00000003"}));
    QTemporaryDir target;
    const QString file = backup::backupFile(target.path());
    backup::copyDatabase(dm.db(), file);
    // Work after the backup: a receipt deleted, two added.
    dm.db().exec(QStringLiteral("delete from P_ORDERD where sjxh='00000002'"));
    addReceipts(dm.db(), sl({"00000004", "00000005"}));
    // The grid's data set is opened before the restore, showing four rows, so the test can see it
    // re-read afterwards.
    dm.P_OrderDADS->open(QStringLiteral("select * from P_ORDERD order by sjxh"));
    QCOMPARE(dm.P_OrderDADS->rowCount(), 4);

    const QDateTime now(QDate(2026, 4, 2), QTime(9, 15, 0));
    // The restore returns the kept copy of the replaced database, named from now.
    const QString kept = backup::restoreDatabase(dm, file, now);
    QCOMPARE(kept, backup::keptCopyFile(dir.path(), now));
    QCOMPARE(receipts(dm.db()), sl({"00000001", "00000002", "00000003"}));
    QCOMPARE(dm.P_OrderDADS->rowCount(), 3); // the grid's data set read the restored rows
    // Row 1 (zero-based) of the sorted set is the deleted-then-restored receipt.
    QCOMPARE(dm.P_OrderDADS->text(1, QStringLiteral("sjxh")), QStringLiteral("00000002"));
    // The kept copy holds the state just before the restore: 2 deleted, and 4 and 5 added.
    QCOMPARE(receiptsIn(kept), sl({"00000001", "00000003", "00000004", "00000005"}));
    QCOMPARE(receiptsIn(file), sl({"00000001", "00000002", "00000003"})); // unchanged
    // Nothing temporary stays beside the database.
    for (const QString &f : filesIn(dir.path()))
        QVERIFY2(!f.endsWith(QLatin1String(".part")) && !f.endsWith(QLatin1String("-journal")),
                 qPrintable(f));
    QVERIFY(ui.all().isEmpty());
}

// A backup made by the previous version (without the month index) restores, and comes back at
// the current version with the index.
void TestBackup::restoreUpgradesAnOlderBackup()
{
    FakeUi ui;
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    addReceipts(dm.db(), sl({"00000001", "00000002"}));
    QTemporaryDir target;
    const QString file = backup::backupFile(target.path());
    backup::copyDatabase(dm.db(), file);
    {
        // The block ends the old connection's lifetime before the restore reads the file.
        db::Database old(file, db::databasePassword());
        // The first version's history index, in place of today's.
        old.execScript(
            QStringLiteral("DROP INDEX ix_orderdbak_query; "
                           "CREATE INDEX ix_orderdbak_hist ON P_ORDERDBAK(nf, rq, bhmc, cost); "
                           "PRAGMA user_version = 1;"));
    }
    // This receipt comes after the backup, so it must be gone after the restore.
    addReceipts(dm.db(), sl({"00000003"}));
    backup::restoreDatabase(dm, file, QDateTime::currentDateTime());
    QCOMPARE(receipts(dm.db()), sl({"00000001", "00000002"}));
    QCOMPARE(db::schemaVersion(dm.db()), db::kSchemaVersion);
    // group_concat lists whichever of the two indexes exist. Only the current one may remain.
    QCOMPARE(dm.db()
                 .scalar(QStringLiteral("select group_concat(name) from sqlite_master where "
                                        "name in ('ix_orderdbak_hist', 'ix_orderdbak_query')"))
                 .toString(),
             QStringLiteral("ix_orderdbak_query"));
    QVERIFY(ui.all().isEmpty());
}

void TestBackup::restoreRefusesUnsoundFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("made by a newer version") << "newer";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("the database itself") << "self";
    QTest::newRow("damaged backup") << "damaged";
    QTest::newRow("other key") << "otherkey";
    QTest::newRow("not this program's database") << "foreign";
    QTest::newRow("not a database") << "text";
}

// Each kind makes the backup unsound in one way. The restore must throw and leave the live
// database byte for byte as it was, still open, with no kept copy or temporary file beside it.
void TestBackup::restoreRefusesUnsoundFiles()
{
    QFETCH(QString, kind);
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    addReceipts(dm.db(), sl({"00000001"}));
    QTemporaryDir target;
    QString file = backup::backupFile(target.path());
    backup::copyDatabase(dm.db(), file);
    if (kind == QLatin1String("missing")) {
        QFile::remove(file);
    } else if (kind == QLatin1String("self")) {
        file = dir.dbPath();
    } else if (kind == QLatin1String("damaged")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Zeroes 2000 bytes starting 4000 bytes before the end of the file.
        f.seek(f.size() - 4000);
        f.write(QByteArray(2000, '\0'));
    } else if (kind == QLatin1String("otherkey")) {
        db::Database d(file, db::databasePassword());
        // Re-encrypts the copy under a different key, so the program's password no longer opens
        // it.
        d.execScript(QStringLiteral("PRAGMA rekey='another key'"));
    } else if (kind == QLatin1String("newer")) {
        db::Database d(file, db::databasePassword());
        // Marks the copy one schema version past what this program knows.
        d.execScript(QStringLiteral("PRAGMA user_version = %1").arg(db::kSchemaVersion + 1));
    } else if (kind == QLatin1String("foreign")) {
        QFile::remove(file);
        // A correctly keyed database whose only table is unrelated to the program.
        db::Database d(file, db::databasePassword(), db::Database::OpenMode::Create);
        d.execScript(QStringLiteral("create table notes(a)"));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a database at all");
    }
    const QByteArray before = contents(dir.dbPath());
    QVERIFY_THROWS_EXCEPTION(TUserError,
                             backup::restoreDatabase(dm, file, QDateTime::currentDateTime()));
    QCOMPARE(contents(dir.dbPath()), before);
    QVERIFY(dm.isOpen());
    QCOMPARE(receipts(dm.db()), sl({"00000001"}));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("vyqDemo.mdb")});
}

void TestBackup::restoreRefusedWhileAnotherProgramReads()
{
    TestProgramDir dir(m_template);
    TDemoDM dm(dir.path());
    dm.open();
    addReceipts(dm.db(), sl({"00000001"}));
    QTemporaryDir target;
    const QString file = backup::backupFile(target.path());
    backup::copyDatabase(dm.db(), file);
    addReceipts(dm.db(), sl({"00000002"}));
    OtherConnection other(dir.dbPath());
    // A read inside an open transaction keeps a shared lock until it ends, as another running
    // program would. The restore must be refused and both receipts must stay.
    QCOMPARE(other.exec("BEGIN"), SQLITE_OK);
    QCOMPARE(other.exec("select count(*) from P_ORDERD"), SQLITE_OK); // holds a shared lock
    QVERIFY_THROWS_EXCEPTION(TUserError,
                             backup::restoreDatabase(dm, file, QDateTime::currentDateTime()));
    QCOMPARE(receipts(dm.db()), sl({"00000001", "00000002"}));
}

// Runs the private slots in declaration order under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
