// The settings file: where it lives, what a first start writes, and that a hand-edited or
// foreign file is read leniently and written back without losing what others keep in it.
#include "core/TGlobal.h"
#include "core/ini_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray gbk(const QString &s)
{
    QStringEncoder e("GBK");
    return e(s);
}

QString fromGbk(const QByteArray &b)
{
    QStringDecoder d("GBK");
    return d(b);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QStringList kKeys = {QStringLiteral("str_zg"),   QStringLiteral("str_kj"),
                           QStringLiteral("str_skr"),  QStringLiteral("str_bt"),
                           QStringLiteral("str_qy"),   QStringLiteral("strsjlx"),
                           QStringLiteral("strdyf"),   QStringLiteral("str_dj"),
                           QStringLiteral("str_tpr"),  QStringLiteral("str_cbhd"),
                           QStringLiteral("str_ydlx"), QStringLiteral("strptdy")};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void iniPath_data();
    void iniPath();
    void firstStartWritesTwelveKeysInOrder();
    void reading_data();
    void reading();
    void saveKeepsForeignLinesAndSectionCase();
    void unwritableFile_data();
    void unwritableFile();
};

void TestSettings::iniPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("ini");
    QTest::newRow("windows exe") << "/opt/收费/收据.exe" << "/opt/收费/收据.ini";
    QTest::newRow("no extension") << "/opt/heqi/heqi_receipt" << "/opt/heqi/heqi_receipt.ini";
    QTest::newRow("dots in name") << "/opt/a/v1.2.exe" << "/opt/a/v1.2.ini";
    QTest::newRow("blanks in folder") << "/opt/my prog/a.exe" << "/opt/my prog/a.ini";
}

void TestSettings::iniPath()
{
    QFETCH(QString, program);
    QFETCH(QString, ini);
    QCOMPARE(TGlobal::iniPathFor(program), ini);
}

void TestSettings::firstStartWritesTwelveKeysInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    TGlobal g(path);
    QCOMPARE(g.str_skr, QString());
    QCOMPARE(g.str_tpr, QString());
    QCOMPARE(g.str_cbhd, QString());
    QCOMPARE(g.str_ydlx, QStringLiteral("乡村居民生活用电"));
    QCOMPARE(g.strsjlx, QStringLiteral("普通收据"));
    QCOMPARE(g.strdyf, QStringLiteral("N"));
    QCOMPARE(g.strptdy, QStringLiteral("Y"));
    QCOMPARE(g.str_dj, QStringLiteral("0"));
    g.save();

    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.contains(gbk(QStringLiteral("乡村居民生活用电")))); // GBK, not UTF-8
    QVERIFY(!bytes.contains(QStringLiteral("乡村").toUtf8()));
    QStringList lines = fromGbk(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("[Judge]"));
    QStringList keys;
    for (const QString &l : lines)
        keys << l.section(u'=', 0, 0);
    QCOMPARE(keys, kKeys);
    QCOMPARE(lines.at(0), QStringLiteral("str_zg="));
    QCOMPARE(lines.at(5), QStringLiteral("strsjlx=普通收据"));
}

void TestSettings::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("skr");     // str_skr
    QTest::addColumn<QString>("sjlx");    // strsjlx
    QTest::addColumn<QString>("ydlx");    // str_ydlx
    QTest::newRow("missing key takes default, empty stays empty")
        << gbk(QStringLiteral("[Judge]\r\nstrsjlx=\r\n")) << "" << "" << "乡村居民生活用电";
    QTest::newRow("section and keys in other case")
        << gbk(QStringLiteral("[judge]\r\nSTR_SKR=王五\r\nStrSjLx=销售单\r\n")) << "王五"
        << "销售单" << "乡村居民生活用电";
    QTest::newRow("blanks trimmed, unix line ends")
        << gbk(QStringLiteral("[Judge]\nstr_skr =  王五  \nstr_ydlx=\t城镇 居民 \n")) << "王五"
        << "普通收据" << "城镇 居民";
    QTest::newRow("broken lines ignored")
        << gbk(QStringLiteral("garbage\r\n[Judge\r\n=x\r\nstr_skr=赵六\r\n[other]\r\nstr_skr=no\r\n"))
        << "赵六" << "普通收据" << "乡村居民生活用电";
    QTest::newRow("key in another section only")
        << gbk(QStringLiteral("[other]\r\nstr_skr=x\r\n")) << "" << "普通收据"
        << "乡村居民生活用电";
    // Undecodable bytes give whatever the code page makes of them; the lines around survive.
    QTest::newRow("bytes that are not GBK")
        << QByteArray("[Judge]\r\nstr_skr=\xff\xfe\x80\r\nstrsjlx=\x81\r\nstr_ydlx=ok\r\n")
        << fromGbk("\xff\xfe\x80") << "" << "ok";
}

void TestSettings::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, skr);
    QFETCH(QString, sjlx);
    QFETCH(QString, ydlx);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    writeAll(path, file);
    TGlobal g(path);
    QCOMPARE(g.str_skr, skr);
    QCOMPARE(g.strsjlx, sjlx);
    QCOMPARE(g.str_ydlx, ydlx);
}

void TestSettings::saveKeepsForeignLinesAndSectionCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    const QByteArray foreign = QByteArray("[Printer]\r\nname=\xb4\xf2\xd3\xa1\xbb\xfa\r\n\r\n"
                                          "[judge]\r\n; a comment\r\nSTR_SKR=old\r\n"
                                          "mykey=keep me\r\n\r\n[Tail]\r\nz=1\r\n");
    writeAll(path, foreign);
    TGlobal g(path);
    QCOMPARE(g.str_skr, QStringLiteral("old"));
    g.str_skr = QStringLiteral("新");
    g.save();
    const QString text = fromGbk(readAll(path));
    QVERIFY(text.startsWith(QStringLiteral("[Printer]\r\nname=打印机\r\n")));
    QCOMPARE(text.count(QStringLiteral("[judge]"), Qt::CaseInsensitive), 1); // same section
    QVERIFY(text.contains(QStringLiteral("; a comment\r\n")));
    QVERIFY(text.contains(QStringLiteral("mykey=keep me\r\n")));
    QVERIFY(text.contains(QStringLiteral("str_skr=新\r\n")));
    QVERIFY(!text.contains(QStringLiteral("old")));
    QVERIFY(text.endsWith(QStringLiteral("[Tail]\r\nz=1\r\n")));
    // All twelve keys now sit inside the judge section, before [Tail].
    const int tail = text.indexOf(QStringLiteral("[Tail]"));
    for (const QString &k : kKeys)
        QVERIFY2(text.indexOf(k + u'=', 0, Qt::CaseInsensitive) < tail, qPrintable(k));
    TGlobal again(path);
    QCOMPARE(again.str_skr, QStringLiteral("新"));
}

void TestSettings::unwritableFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("program folder gone") << "gone";
}

void TestSettings::unwritableFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("p.ini"));
    const QByteArray before = gbk(QStringLiteral("[Judge]\r\nstr_skr=甲\r\n"));
    if (how == QStringLiteral("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("p.ini")));
    } else if (how == QStringLiteral("gone")) {
        path = dir.filePath(QStringLiteral("gone/p.ini"));
    } else {
        writeAll(path, before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    }
    TGlobal g(path);
    g.str_skr = QStringLiteral("乙");
    QString message;
    try {
        g.save();
    } catch (const TIniWriteError &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
    if (how == QStringLiteral("readonly"))
        QCOMPARE(readAll(path), before); // nothing half-written
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
