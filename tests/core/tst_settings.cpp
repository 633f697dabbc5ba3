// The settings file: where it lives, what a first start writes, and that a hand-edited or
// foreign file is read leniently and written back without losing what others keep in it.
#include "core/TGlobal.h"
#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// GBK is the code page the settings file is written in, as firstStartWritesTwelveKeysInOrder
// checks.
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

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY leaves only this helper; the failure is still recorded for the running
    // test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The twelve keys of the [Judge] section, in the order the program writes them; several checks
// compare against this order.
const QStringList kKeys = {QStringLiteral("str_zg"),   QStringLiteral("str_kj"),
                           QStringLiteral("str_skr"),  QStringLiteral("str_bt"),
                           QStringLiteral("str_qy"),   QStringLiteral("strsjlx"),
                           QStringLiteral("strdyf"),   QStringLiteral("str_dj"),
                           QStringLiteral("str_tpr"),  QStringLiteral("str_cbhd"),
                           QStringLiteral("str_ydlx"), QStringLiteral("strptdy")};

} // namespace

// Each slot makes its own settings file in a fresh temporary folder: constructing TGlobal on the
// path loads it, and save() writes it back.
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
    void fullDiskKeepsOldFile();
    void lineBreakStaysInItsValue_data();
    void lineBreakStaysInItsValue();
    void untouchedLinesKeepTheirBytes();
};

// iniPathFor replaces only the last extension, or adds .ini when there is none; non-ASCII
// characters and blanks in the path stay as they are.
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
    // The file does not exist yet, so every field takes its default; str_dj defaults to the string
    // "0".
    TGlobal g(path);
    QCOMPARE(g.str_skr, QString());
    QCOMPARE(g.str_tpr, QString());
    QCOMPARE(g.str_cbhd, QString());
    QCOMPARE(g.str_ydlx, QStringLiteral("乡村居民生活用电"));
    QCOMPARE(g.strsjlx, QStringLiteral("普通收据"));
    QCOMPARE(g.strdyf, QStringLiteral("N"));
    QCOMPARE(g.strptdy, QStringLiteral("Y"));
    QCOMPARE(g.str_dj, QStringLiteral("0"));
    // save() creates the file that the rest of the test reads back.
    g.save();

    const QByteArray bytes = readAll(path);
    // The value must appear as GBK bytes, and its UTF-8 form must not appear anywhere.
    QVERIFY(bytes.contains(gbk(QStringLiteral("乡村居民生活用电")))); // GBK, not UTF-8
    QVERIFY(!bytes.contains(QStringLiteral("乡村").toUtf8()));
    // Lines are split on CRLF, the line end a fresh file uses; empty pieces, such as the one after
    // the last CRLF, are skipped.
    QStringList lines = fromGbk(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("[Judge]"));
    QStringList keys;
    for (const QString &l : lines)
        keys << l.section(u'=', 0, 0);
    // Keys are taken up to the first '=', so their order must match kKeys exactly.
    QCOMPARE(keys, kKeys);
    // Empty values are written with nothing after '=', and strsjlx comes sixth with its default.
    QCOMPARE(lines.at(0), QStringLiteral("str_zg="));
    QCOMPARE(lines.at(5), QStringLiteral("strsjlx=普通收据"));
}

// Each row is written raw and read back; the last three columns hold the expected str_skr, strsjlx
// and str_ydlx.
void TestSettings::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("skr");     // str_skr
    QTest::addColumn<QString>("sjlx");    // strsjlx
    QTest::addColumn<QString>("ydlx");    // str_ydlx
    // A missing key takes its default, but a key present with an empty value stays empty: strsjlx=
    // reads as "" while str_ydlx falls back to its default.
    QTest::newRow("missing key takes default, empty stays empty")
        << gbk(QStringLiteral("[Judge]\r\nstrsjlx=\r\n")) << "" << "" << "乡村居民生活用电";
    QTest::newRow("section and keys in other case")
        << gbk(QStringLiteral("[judge]\r\nSTR_SKR=王五\r\nStrSjLx=销售单\r\n")) << "王五"
        << "销售单" << "乡村居民生活用电";
    // Blanks and tabs around keys and values are trimmed, but the blank inside 城镇 居民 is kept.
    QTest::newRow("blanks trimmed, unix line ends")
        << gbk(QStringLiteral("[Judge]\nstr_skr =  王五  \nstr_ydlx=\t城镇 居民 \n")) << "王五"
        << "普通收据" << "城镇 居民";
    // Broken lines are skipped without stopping the read: str_skr is taken from before [other],
    // and the str_skr under [other] is ignored.
    QTest::newRow("broken lines ignored")
        << gbk(QStringLiteral("garbage\r\n[Judge\r\n=x\r\nstr_skr=赵六\r\n[other]\r\nstr_skr=no\r\n"))
        << "赵六" << "普通收据" << "乡村居民生活用电";
    // A key under another section does not count for [Judge], so all three fields keep their
    // defaults.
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
    // A foreign file: a [Printer] section first, then a lowercase [judge] with a comment, an
    // upper-case key and an unknown key, then a [Tail] section.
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
    // Saving must update the existing lowercase section rather than add a second [Judge].
    QCOMPARE(text.count(QStringLiteral("[judge]"), Qt::CaseInsensitive), 1); // same section
    QVERIFY(text.contains(QStringLiteral("; a comment\r\n")));
    QVERIFY(text.contains(QStringLiteral("mykey=keep me\r\n")));
    // The changed key is written in the program's spelling, str_skr, and the old line and its
    // value disappear.
    QVERIFY(text.contains(QStringLiteral("str_skr=新\r\n")));
    QVERIFY(!text.contains(QStringLiteral("old")));
    QVERIFY(text.endsWith(QStringLiteral("[Tail]\r\nz=1\r\n")));
    // All twelve keys now sit inside the judge section, before [Tail].
    const int tail = text.indexOf(QStringLiteral("[Tail]"));
    // Keys missing from the file are added inside the judge section, before [Tail], not appended
    // at the end of the file.
    for (const QString &k : kKeys)
        QVERIFY2(text.indexOf(k + u'=', 0, Qt::CaseInsensitive) < tail, qPrintable(k));
    // A fresh object reading the saved file sees the new value.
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
        // A path whose parent folder does not exist.
        path = dir.filePath(QStringLiteral("gone/p.ini"));
    } else {
        writeAll(path, before);
        // The existing file is made read-only, so save must fail and leave its bytes as they were.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    }
    TGlobal g(path);
    g.str_skr = QStringLiteral("乙");
    QString message;
    // save reports failure by throwing TIniWriteError. If it returns normally, message stays empty
    // and the comparison below fails.
    try {
        g.save();
    } catch (const TIniWriteError &e) {
        message = e.message();
    }
    // The message names the full path, e.g. "Unable to write to <dir>/p.ini".
    QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
    if (how == QStringLiteral("readonly"))
        QCOMPARE(readAll(path), before); // nothing half-written
}

// A disk that takes only a few more bytes: the process may not grow any file beyond a limit
// (the write then fails as on a full disk).
void TestSettings::fullDiskKeepsOldFile()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a per-process file size limit");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    const QByteArray before = gbk(QStringLiteral("[Judge]\r\nstr_skr=甲\r\n[Mine]\r\nx=1\r\n"));
    writeAll(path, before);
    TGlobal g(path);
    g.str_skr = QStringLiteral("乙");
    QString message;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it makes
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 16 bytes is less than the file's new content, so the write breaks partway through.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        g.save();
    } catch (const TIniWriteError &e) {
        message = e.message();
    }
    // Limit and handler are restored before any comparison, because a failing QCOMPARE returns at
    // once and would leave them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
    // The old file must be unchanged, and no other file may be left beside it.
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.ini")});
    g.save(); // room again: the same object writes
    QCOMPARE(TGlobal(path).str_skr, QStringLiteral("乙"));
#endif
}

void TestSettings::lineBreakStaysInItsValue_data()
{
    QTest::addColumn<QString>("value");
    // A value holding CRLF followed by what looks like a key line; strptdy must keep its default
    // Y.
    QTest::newRow("pasted key") << QStringLiteral("项目\r\nstrptdy=N");
    QTest::newRow("LF only") << QStringLiteral("一\n[Other]\nstrdyf=Y");
    QTest::newRow("CR only") << QStringLiteral("一\rstr_skr=x");
    // Backslash sequences typed literally must come back unchanged, so the writer's own escapes
    // cannot collide with them.
    QTest::newRow("escapes typed") << QStringLiteral("a\\nb\\\\c\n");
    QTest::newRow("quoted") << QStringLiteral("\"引号\"");
    // Blanks at either end would be trimmed on reading, as the reading rows show, yet this value
    // must come back with them.
    QTest::newRow("blanks kept inside quotes") << QStringLiteral(" 前\n后 ");
}

// A value holding a line break reads back as it was set and sets no other key, in this
// program and for any reader that takes the file line by line.
void TestSettings::lineBreakStaysInItsValue()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    {
        TGlobal g(path);
        g.str_ydlx = value;
        g.save();
    }
    TGlobal again(path);
    QCOMPARE(again.str_ydlx, value);
    QCOMPARE(again.strptdy, QStringLiteral("Y"));
    QCOMPARE(again.strdyf, QStringLiteral("N"));
    QCOMPARE(again.str_skr, QString());
    // Splitting on LF gives 14 pieces: [Judge], twelve key lines and the empty piece after the
    // final break. Any LF left inside a value would add pieces.
    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.size(), 1 + 12 + 1); // [Judge], twelve keys, nothing after the last break
    for (int i = 1; i <= 12; ++i)
        QVERIFY2(lines.at(i).startsWith(kKeys.at(i - 1).toLatin1() + '='), lines.at(i));
    // 13 CRs means one for each CRLF line end, and none inside a value.
    QCOMPARE(readAll(path).count('\r'), 13); // no bare CR inside a value either
}

// Lines the program reads but does not change keep their bytes: a carried key with bytes no
// code page maps, a foreign section, each line's own line break, a last line without one.
void TestSettings::untouchedLinesKeepTheirBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    QByteArray judge = "[Judge]\r\n";
    for (const QString &k : kKeys) {
        QByteArray v;
        // str_zg and str_kj carry bytes no code page maps, str_bt has blanks around '=', and
        // str_qy ends in a bare LF. strptdy and strdyf hold their defaults, and the other keys
        // stay empty.
        if (k == QLatin1String("str_zg"))
            v = "\x81\x7f\xff\x80z";
        else if (k == QLatin1String("str_kj"))
            v = " \xfe\x30 ";
        else if (k == QLatin1String("strptdy"))
            v = "Y";
        else if (k == QLatin1String("strdyf"))
            v = "N";
        judge += k.toLatin1() + (k == QLatin1String("str_bt") ? " = " : "=") + v +
                 (k == QLatin1String("str_qy") ? "\n" : "\r\n");
    }
    // A foreign section with a bare-LF line end comes first, and the file ends on a last line
    // without any line break.
    const QByteArray before = "[Other]\nbad=\x81\x7f\r\n" + judge + "[Tail]\r\nz=\xff";
    writeAll(path, before);
    // Loading and saving with nothing changed must reproduce the file byte for byte.
    TGlobal(path).save();
    QCOMPARE(readAll(path), before);

    TGlobal g(path);
    g.str_skr = QStringLiteral("新");
    g.save();
    QByteArray expected = before;
    // After str_skr changes, only its line differs: the value is written in GBK and its CRLF line
    // end stays.
    expected.replace("str_skr=\r\n", "str_skr=" + gbk(QStringLiteral("新")) + "\r\n");
    QCOMPARE(readAll(path), expected);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
