#include "core/TGlobal.h"
#include "core/ini_file.h"
#include "print/print_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The print options of the master-data page: what each click stores, when the settings file
// is written, and what showing the page does to a hand-edited print mode.
class TestPrintOptions : public QObject {
    Q_OBJECT

private:
    enum Handler { Cbdy, Rrb1, Rrb2 };

private slots:
    void clicks_data()
    {
        QTest::addColumn<int>("handler");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("strdyf");
        QTest::addColumn<QString>("strptdy");
        QTest::addColumn<bool>("written");

        // clang-format off
        QTest::newRow("cbdy checked") << int(Cbdy) << true << "Y" << "X" << false;
        QTest::newRow("cbdy unchecked") << int(Cbdy) << false << "N" << "X" << false;
        QTest::newRow("rrb1 checked") << int(Rrb1) << true << "X" << "Y" << true;
        QTest::newRow("rrb1 unchecked") << int(Rrb1) << false << "X" << "N" << true;
        QTest::newRow("rrb2 checked") << int(Rrb2) << true << "X" << "N" << true;
        QTest::newRow("rrb2 unchecked") << int(Rrb2) << false << "X" << "Y" << true;
        // clang-format on
    }

    // The direct-print option stays in memory; the print mode reaches the file at once.
    void clicks()
    {
        QFETCH(int, handler);
        QFETCH(bool, checked);
        QFETCH(QString, strdyf);
        QFETCH(QString, strptdy);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("heqi.ini"));
        TGlobal g(ini);
        g.strdyf = QStringLiteral("X");
        g.strptdy = QStringLiteral("X");
        switch (handler) {
        case Cbdy:
            cbdyClick(g, checked);
            break;
        case Rrb1:
            rrb1Click(g, checked);
            break;
        case Rrb2:
            rrb2Click(g, checked);
            break;
        }
        QCOMPARE(g.strdyf, strdyf);
        QCOMPARE(g.strptdy, strptdy);
        QCOMPARE(QFile::exists(ini), written);
        if (written)
            QCOMPARE(TGlobal(ini).strptdy, strptdy);
    }

    void pageShown_data()
    {
        QTest::addColumn<QString>("strdyf");
        QTest::addColumn<QString>("strptdy");
        QTest::addColumn<bool>("cbdyBefore");
        QTest::addColumn<bool>("rrb1Before");
        QTest::addColumn<bool>("cbdyAfter");
        QTest::addColumn<bool>("rrb1After");
        QTest::addColumn<QString>("strdyfAfter");
        QTest::addColumn<QString>("strptdyAfter");
        QTest::addColumn<QString>("inFile"); // empty: the file was not written

        // The form as built: cbdy unchecked, rrb1 selected.
        // clang-format off
        QTest::newRow("defaults change nothing")
            << "N" << "Y" << false << true << false << true << "N" << "Y" << "";
        QTest::newRow("direct print on")
            << "Y" << "Y" << false << true << true << true << "Y" << "Y" << "";
        QTest::newRow("hand-edited direct print unchanged while unchecked")
            << "X" << "Y" << false << true << false << true << "X" << "Y" << "";
        QTest::newRow("hand-edited direct print unchecks the box")
            << "X" << "Y" << true << true << false << true << "N" << "Y" << "";
        QTest::newRow("overlay selects rrb2 and writes")
            << "N" << "N" << false << true << false << false << "N" << "N" << "N";
        QTest::newRow("hand-edited X becomes N and is written")
            << "N" << "X" << false << true << false << false << "N" << "N" << "N";
        QTest::newRow("lower-case y counts as overlay")
            << "N" << "y" << false << true << false << false << "N" << "N" << "N";
        QTest::newRow("overlay already selected: no click")
            << "N" << "N" << false << false << false << false << "N" << "N" << "";
        QTest::newRow("back to table after the file changed")
            << "N" << "Y" << false << false << false << true << "N" << "Y" << "Y";
        // clang-format on
    }

    // Showing the page brings the controls to the settings; a control that changes runs its
    // click, so a print mode other than "Y" or "N" turns into "N" in the file at once.
    void pageShown()
    {
        QFETCH(QString, strdyf);
        QFETCH(QString, strptdy);
        QFETCH(bool, cbdyBefore);
        QFETCH(bool, rrb1Before);
        QFETCH(bool, cbdyAfter);
        QFETCH(bool, rrb1After);
        QFETCH(QString, strdyfAfter);
        QFETCH(QString, strptdyAfter);
        QFETCH(QString, inFile);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("heqi.ini"));
        TGlobal g(ini);
        g.strdyf = strdyf;
        g.strptdy = strptdy;
        bool cbdy = cbdyBefore;
        bool rrb1 = rrb1Before;
        syncPrintOptions(g, cbdy, rrb1);
        QCOMPARE(cbdy, cbdyAfter);
        QCOMPARE(rrb1, rrb1After);
        QCOMPARE(g.strdyf, strdyfAfter);
        QCOMPARE(g.strptdy, strptdyAfter);
        QCOMPARE(QFile::exists(ini), !inFile.isEmpty());
        if (!inFile.isEmpty())
            QCOMPARE(TGlobal(ini).strptdy, inFile);
    }

    // A settings file that cannot be written is an error of the click, with the file's name.
    void unwritableFileFails()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("missing/folder/heqi.ini"));
        TGlobal g(ini);
        try {
            rrb2Click(g, true);
            QFAIL("the click wrote nowhere without an error");
        } catch (const TIniWriteError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(ini));
        }
        QCOMPARE(g.strptdy, QStringLiteral("N"));
    }
};

QTEST_GUILESS_MAIN(TestPrintOptions)
#include "tst_print_options.moc"
