#pragma once

#include "db/create_database.h"
#include "db/database.h"
#include "db/db_config.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A program folder of its own for one test: a fresh encrypted database made by the
// create-database code, and nothing else (no INI, no templates unless copied in).
struct TestProgramDir {
    QTemporaryDir dir;
    TestProgramDir(bool withDatabase = true)
    {
        if (withDatabase)
            db::createDatabase(dbPath(), db::databasePassword(), db::initialOperatorPassword());
    }
    // A copy of another folder's database (cheaper than creating one: hashing is slow on
    // purpose).
    explicit TestProgramDir(const TestProgramDir &from)
    {
        QFile::copy(from.dbPath(), dbPath());
    }
    QString path() const { return dir.path(); }
    QString dbPath() const { return db::databasePath(dir.path()); }
    std::unique_ptr<db::Database> open() const
    {
        return std::make_unique<db::Database>(dbPath(), db::databasePassword());
    }
};
