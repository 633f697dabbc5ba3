#pragma once

#include "db/TDemoDM.h"
#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"
#include "db/schema_sql.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

Q_DECLARE_METATYPE(db::Engine)

// The throwaway server of the test run (tests/support/pg_cluster.sh, started by CTest): its
// socket folder, empty when the test runs without it.
inline QString testServerSocket()
{
    return qEnvironmentVariable("HQ_PG_SOCKET");
}

// The engines as the column "engine" of a test table: a row for the file, one for the server.
// As initTestCase_data() it crosses every row of every test with the engines (QFETCH_GLOBAL).
inline void engineRows()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::newRow("file") << db::Engine::File;
    QTest::newRow("server") << db::Engine::Server;
}
inline QString engineName(db::Engine e)
{
    return e == db::Engine::File ? QStringLiteral("file") : QStringLiteral("server");
}

// Skips a server row when no test server runs (the test started outside CTest).
#define HQ_SKIP_WITHOUT_SERVER(engine)                                                             \
    do {                                                                                           \
        if ((engine) == db::Engine::Server && testServerSocket().isEmpty())                        \
            QSKIP("no test server (HQ_PG_SOCKET): run the test through ctest");                    \
    } while (false)

// A program folder of its own for one test: a fresh database made by the create-database
// code (the encrypted file in the folder, or a schema of its own on the test server), and
// nothing else (no INI, no templates unless copied in).
struct TestProgramDir {
    QTemporaryDir dir;
    db::Engine engine = db::Engine::File;
    QString schema; // on the server: the schema that is this folder's database

    explicit TestProgramDir(bool withDatabase = true, db::Engine e = db::Engine::File) : engine(e)
    {
        if (engine == db::Engine::Server) {
            newSchema();
            if (withDatabase)
                db::createServerDatabase(*open(), db::initialOperatorPassword());
        } else if (withDatabase) {
            db::createDatabase(dbPath(), db::databasePassword(), db::initialOperatorPassword());
        }
    }
    explicit TestProgramDir(db::Engine e) : TestProgramDir(true, e) {}
    // A copy of another folder's database (cheaper than creating one: hashing is slow on
    // purpose).
    explicit TestProgramDir(const TestProgramDir &from) : engine(from.engine)
    {
        if (engine == db::Engine::File) {
            QFile::copy(from.dbPath(), dbPath());
            return;
        }
        newSchema();
        auto d = open();
        d->execScript(QString::fromUtf8(db::kServerSchemaSql));
        db::Statement tables(*d, QStringLiteral("select tablename from pg_tables where "
                                                "schemaname = :s"));
        tables.bind(QStringLiteral("s"), from.schema);
        QStringList names;
        while (tables.next())
            names << tables.text(QStringLiteral("tablename"));
        for (const QString &t : names) {
            d->execScript(QStringLiteral("insert into %1.%2 overriding system value select * "
                                         "from %3.%2")
                              .arg(schema, t, from.schema));
        }
        // The counters go on where the original's stood.
        d->execScript(
            QStringLiteral(
                "do $$ declare r record; begin for r in select table_name, column_name from "
                "information_schema.columns where table_schema = '%1' and is_identity = 'YES' loop "
                "execute format('select setval(pg_get_serial_sequence(%L, %L), coalesce((select "
                "max(%I) from %I.%I), 0) + 1, false)', '%1.' || r.table_name, r.column_name, "
                "r.column_name, '%1', r.table_name); end loop; end $$")
                .arg(schema));
    }
    ~TestProgramDir()
    {
        if (!schema.isEmpty()) {
            try {
                admin()->execScript(QStringLiteral("drop schema %1 cascade").arg(schema));
            } catch (const std::exception &) {
            }
        }
    }

    QString path() const { return dir.path(); }
    QString dbPath() const { return db::databasePath(dir.path()); }
    // The server's connection text of this folder's database.
    QString conninfo() const
    {
        return QStringLiteral(
                   "host=%1 dbname=hq_test user=postgres options='-csearch_path=%2,public'")
            .arg(testServerSocket(), schema);
    }
    std::unique_ptr<db::Database> open() const
    {
        if (engine == db::Engine::Server)
            return db::Database::connectServer(conninfo());
        return std::make_unique<db::Database>(dbPath(), db::databasePassword());
    }
    // The data module of a program started on this folder (not yet open).
    std::unique_ptr<TDemoDM> dataModule() const
    {
        auto dm = std::make_unique<TDemoDM>(path());
        configure(*dm);
        return dm;
    }
    // Points a data module of this folder at its database.
    void configure(TDemoDM &dm) const
    {
        if (engine == db::Engine::Server)
            dm.setServer(conninfo());
    }

private:
    static std::unique_ptr<db::Database> admin()
    {
        return db::Database::connectServer(
            QStringLiteral("host=%1 dbname=hq_test user=postgres").arg(testServerSocket()));
    }
    void newSchema()
    {
        static int made = 0;
        schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        admin()->execScript(QStringLiteral("create schema %1").arg(schema));
    }
};

// A fault put into a database: a trigger that refuses a change, written as the file's
// "create trigger NAME before EVENT on TABLE begin select raise(abort, 'TEXT'); end" and
// made the server's way there.
inline void injectFault(db::Database &d, const QString &fileTrigger)
{
    if (d.engine() == db::Engine::File || fileTrigger.isEmpty()) {
        d.execScript(fileTrigger);
        return;
    }
    static const QRegularExpression re(
        QStringLiteral("create trigger (\\w+) before (\\w+) on (\\w+)\\s+begin select "
                       "raise\\(abort,\\s*'([^']*)'\\);\\s*end;?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fileTrigger.trimmed());
    QVERIFY2(m.hasMatch(), qPrintable(fileTrigger));
    d.execScript(QStringLiteral("create function %1_fault() returns trigger language plpgsql as "
                                "$$ begin raise exception '%4'; end $$; "
                                "create trigger %1 before %2 on %3 for each row execute "
                                "function %1_fault()")
                     .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
}

// The engine of the running row of initTestCase_data().
inline db::Engine currentEngine()
{
    QFETCH_GLOBAL(db::Engine, engine);
    return engine;
}

// A test of the file engine's own behaviour (locks, PRAGMAs, its query planner): skipped in
// the server's rows.
#define HQ_FILE_ONLY(why)                                                                          \
    do {                                                                                           \
        QFETCH_GLOBAL(db::Engine, engine);                                                         \
        if (engine == db::Engine::Server)                                                          \
            QSKIP(why);                                                                            \
    } while (false)

// A test of the server's own behaviour: skipped in the file's rows.
#define HQ_SERVER_ONLY(why)                                                                        \
    do {                                                                                           \
        QFETCH_GLOBAL(db::Engine, engine);                                                         \
        if (engine == db::Engine::File)                                                            \
            QSKIP(why);                                                                            \
    } while (false)

// One fresh database per engine, made on first use (the engine of the running row of
// initTestCase_data()) and copied for each test; setup() prepares each the same way.
class EngineTemplates {
public:
    void setup(std::function<void(TestProgramDir &)> prepare) { m_prepare = std::move(prepare); }
    const TestProgramDir &of(db::Engine engine)
    {
        auto &t = m_made[engine];
        if (!t) {
            t = std::make_unique<TestProgramDir>(engine);
            if (m_prepare)
                m_prepare(*t);
        }
        return *t;
    }
    // The running row's engine.
    const TestProgramDir &operator*()
    {
        QFETCH_GLOBAL(db::Engine, engine);
        return of(engine);
    }
    const TestProgramDir *operator->() { return &**this; }

private:
    std::function<void(TestProgramDir &)> m_prepare;
    std::map<db::Engine, std::unique_ptr<TestProgramDir>> m_made;
};

// The start of every test of a class whose tests run on both engines.
#define HQ_ENGINE_INIT()                                                                           \
    do {                                                                                           \
        QFETCH_GLOBAL(db::Engine, engine);                                                         \
        HQ_SKIP_WITHOUT_SERVER(engine);                                                            \
    } while (false)
