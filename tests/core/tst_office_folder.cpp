// Where the office's books live: beside the program, or in the user's data folder when the
// program is installed.
#include "core/office_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each row builds a folder tree of empty files under a temporary root, points the user's data
// folder into that root, and compares every path officeFolderFor returns.
class TestOfficeFolder : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so every call into officeFolderFor sees this application
    // name.
    void initTestCase() { QCoreApplication::setApplicationName(programName()); }
    void decision_data();
    void decision();
    void eachUserHasTheirOwnBooks();
};

// The rows cover one rule: report files under share/<name> beside a folder named bin send the
// office to the user's data folder, unless the database already sits beside the program. Every
// other layout keeps everything beside the program.
void TestOfficeFolder::decision_data()
{
    // Files made below a temporary root; "~" in the expectations is the user's data folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("office");
    // The folder the shipped files are read from: the share folder when installed, otherwise the
    // program folder.
    QTest::addColumn<QString>("shipped");
    // The settings file is the program's file name plus .ini, inside the office folder.
    QTest::addColumn<QString>("ini");

    QTest::newRow("installed: the user's data folder")
        << QStringList{u"usr/bin/heqi-receipt"_s, u"usr/share/heqi-receipt/report/st.rmf"_s}
        << u"usr/bin/heqi-receipt"_s << u"~/heqi-receipt"_s << u"usr/share/heqi-receipt"_s
        << u"~/heqi-receipt/heqi-receipt.ini"_s;
    // A database already beside the program wins over the installed layout, so an existing office
    // keeps using its folder.
    QTest::newRow("installed, but a database beside the program")
        << QStringList{u"usr/bin/heqi-receipt"_s, u"usr/bin/vyqDemo.mdb"_s,
                       u"usr/share/heqi-receipt/report/st.rmf"_s}
        << u"usr/bin/heqi-receipt"_s << u"usr/bin"_s << u"usr/bin"_s
        << u"usr/bin/heqi-receipt.ini"_s;
    QTest::newRow("program folder with its database")
        << QStringList{u"program/heqi_receipt"_s, u"program/vyqDemo.mdb"_s}
        << u"program/heqi_receipt"_s << u"program"_s << u"program"_s
        << u"program/heqi_receipt.ini"_s;
    // Without a share folder the program folder is used even before the database exists.
    QTest::newRow("program folder before its database is made")
        << QStringList{u"program/heqi_receipt"_s} << u"program/heqi_receipt"_s << u"program"_s
        << u"program"_s << u"program/heqi_receipt.ini"_s;
    QTest::newRow("a bin folder without shared files (build tree)")
        << QStringList{u"build/bin/heqi_receipt"_s} << u"build/bin/heqi_receipt"_s << u"build/bin"_s
        << u"build/bin"_s << u"build/bin/heqi_receipt.ini"_s;
    // Shared files count only beside a folder named bin, so here they are ignored.
    QTest::newRow("shared files beside a folder not named bin")
        << QStringList{u"opt/heqi/heqi-receipt"_s, u"opt/share/heqi-receipt/report/st.rmf"_s}
        << u"opt/heqi/heqi-receipt"_s << u"opt/heqi"_s << u"opt/heqi"_s
        << u"opt/heqi/heqi-receipt.ini"_s;
}

void TestOfficeFolder::decision()
{
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(QString, office);
    QFETCH(QString, shipped);
    QFETCH(QString, ini);
    QTemporaryDir root;
    const QDir r(root.path());
    // Each listed file is created empty, along with its parent folders; only its existence matters
    // to the decision.
    for (const QString &f : files) {
        QVERIFY(r.mkpath(QFileInfo(r.filePath(f)).path()));
        QFile file(r.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString home = r.filePath(QStringLiteral("home-data"));
    // XDG_DATA_HOME inside the root fixes where '~' points, and the last check shows that deciding
    // never creates it.
    qputenv("XDG_DATA_HOME", home.toUtf8());
    // Maps an expectation to an absolute path: '~/heqi-receipt' becomes home + '/heqi-receipt',
    // and anything else is taken relative to the root.
    const auto place = [&](const QString &p) {
        return p.startsWith(u'~') ? QDir::cleanPath(home + p.mid(1)) : r.filePath(p);
    };
    const TOfficeFolder f = officeFolderFor(r.filePath(program), QStringLiteral("vyqDemo.mdb"));
    QCOMPARE(f.office, place(office));
    QCOMPARE(f.shipped, place(shipped));
    QCOMPARE(f.iniFile, place(ini));
    // userFolder must be true exactly for the rows whose office lies under '~'.
    QCOMPARE(f.userFolder, office.startsWith(u'~'));
    // Deciding writes nothing.
    QVERIFY(!QFileInfo::exists(home));
}

void TestOfficeFolder::eachUserHasTheirOwnBooks()
{
    QTemporaryDir root;
    const QDir r(root.path());
    QVERIFY(r.mkpath(QStringLiteral("usr/bin")));
    QVERIFY(r.mkpath(QStringLiteral("usr/share/heqi-receipt")));
    const QString program = r.filePath(QStringLiteral("usr/bin/heqi-receipt"));
    // With XDG_DATA_HOME unset, the data folder comes from HOME as HOME/.local/share/<name>, so
    // two HOME values must give two different offices.
    qunsetenv("XDG_DATA_HOME");
    QStringList offices;
    for (const char *user : {"home/li", "home/wang"}) {
        qputenv("HOME", r.filePath(QString::fromLatin1(user)).toUtf8());
        offices << officeFolderFor(program, QStringLiteral("vyqDemo.mdb")).office;
    }
    QCOMPARE(offices,
             (QStringList{r.filePath(QStringLiteral("home/li/.local/share/heqi-receipt")),
                          r.filePath(QStringLiteral("home/wang/.local/share/heqi-receipt"))}));
}

QTEST_GUILESS_MAIN(TestOfficeFolder)
#include "tst_office_folder.moc"
