/*
 * Qt Test cases that drive TTemplateDesigner and its calibration dialog the way a user would, and
 * check the results in the document, its undo stack and the files on disk. Most tests copy a
 * shipped template into a temporary folder and open a designer on it. A FakeUi records messages,
 * questions and previews and supplies queued answers. The tests then press keys, drag the mouse,
 * trigger named actions or set property widgets, and compare item geometry, selection, undo
 * entries and the saved bytes. Two of the tests are data-driven: one for the print mode's template
 * and one for the answers on close.
 */
#include "core/TGlobal.h"
#include "db/TDemoDM.h"
#include "print/print_staging.h"
#include "print/report_renderer.h"
#include "print/template_background.h"
#include "print/template_document.h"
#include "print/widgets/TTemplateDesigner.h"
#include "support/fake_ui.h"
#include "support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The designer as the clerk uses it: opening on the print mode's template, keys that move and
// size items, the property panel, fields from the staging columns, sample rows, the background.
class TestTemplateDesigner : public QObject {
    Q_OBJECT

private:
    // Copies the named template from the source tree's report folder into dir/report and gives the
    // owner read and write rights, so the designer's save can overwrite the copy. The target path
    // is returned whether or not the copy succeeded.
    static QString copyTemplate(const QString &dir, const QString &file)
    {
        QDir(dir).mkpath(QStringLiteral("report"));
        const QString target = QDir(dir).filePath(QStringLiteral("report/") + file);
        QFile::copy(QFINDTESTDATA(QStringLiteral("../../report/") + file), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    // Returns an empty array when the file cannot be opened, so a missing file compares unequal to
    // any non-empty content.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w, k, m);
    }

    // Two staged sample rows keyed by column name; the designer shows the first one and switches
    // to the second with the next-sample action, as fieldsAndSamples checks.
    static QList<TReportRow> rows()
    {
        return {TReportRow{{QStringLiteral("bhmc"), QStringLiteral("张国华")},
                           {QStringLiteral("sjxh"), QStringLiteral("00000042")}},
                TReportRow{{QStringLiteral("bhmc"), QStringLiteral("李丽")},
                           {QStringLiteral("sjxh"), QStringLiteral("00000043")}}};
    }

    // Finds the first item whose text equals the given string exactly, e.g. "[bhmc]", by scanning
    // the items in order; it returns -1 when no item matches.
    static int indexOfText(const TTemplateDocument &doc, const QString &text)
    {
        for (qsizetype i = 0; i < doc.itemCount(); ++i)
            if (doc.item(i).text == text)
                return int(i);
        return -1;
    }

private slots:
    // Installs the report fonts once, before any test lays out text.
    void initTestCase() { installReportFonts(); }

    // Print mode "N" expects st.rmf and "Y" expects stpt.rmf; in the missing rows only the other
    // mode's file is copied, and an empty "opened" means the missing-template message is expected.
    void opensTemplateOfPrintMode_data()
    {
        QTest::addColumn<QString>("strptdy");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("opened");
        QTest::newRow("overlay") << QStringLiteral("N") << QStringLiteral("st.rmf")
                                 << QStringLiteral("st.rmf");
        QTest::newRow("table") << QStringLiteral("Y") << QStringLiteral("stpt.rmf")
                               << QStringLiteral("stpt.rmf");
        QTest::newRow("overlay missing")
            << QStringLiteral("N") << QStringLiteral("stpt.rmf") << QString();
        QTest::newRow("table missing")
            << QStringLiteral("Y") << QStringLiteral("st.rmf") << QString();
    }

    // "修改单据模版" opens the template of the current print mode, or says it is missing.
    void opensTemplateOfPrintMode()
    {
        QFETCH(QString, strptdy);
        QFETCH(QString, present);
        QFETCH(QString, opened);
        TestProgramDir dir;
        TDemoDM dm(dir.path());
        dm.open();
        TGlobal settings(QDir(dir.path()).filePath(QStringLiteral("heqi.ini")));
        settings.strptdy = strptdy;
        FakeUi ui;
        copyTemplate(dir.path(), present);
        QString title;
        // Runs once the modal dialog's own event loop starts; it records the title and rejects the
        // dialog so that SpeedButton35Click returns. If no modal dialog appears, the title stays
        // empty.
        QTimer::singleShot(0, [&title] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                title = d->windowTitle();
                d->reject();
            }
        });
        SpeedButton35Click(nullptr, dm, settings);
        if (opened.isEmpty()) {
            QCOMPARE(ui.messages, QStringList{QStringLiteral("报表模板没有找到！")});
            QVERIFY(title.isEmpty());
        } else {
            QVERIFY(ui.messages.isEmpty());
            // The "[*]" modified marker is stripped first; the rest must end in a space and the
            // file name, e.g. "… st.rmf".
            QVERIFY2(title.remove(QStringLiteral("[*]")).endsWith(u' ' + opened),
                     qPrintable(title));
        }
    }

    // Arrow keys move the selection by 0.5 mm, with Shift by 5 mm, with Ctrl they resize; undo
    // takes the key walk back; the save writes it.
    void keysMoveAndResize()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        FakeUi ui;
        TTemplateDesigner d(path, rows(), nullptr);
        d.show();
        TTemplateDocument *doc = d.document();
        const int i = indexOfText(*doc, QStringLiteral("[bhmc]"));
        const TReportItem was = doc->item(i);
        d.selectItems({i});
        QWidget *view = d.view();
        // Trace: two plain Right steps of 0.5 mm give +1, Shift+Down gives y +5 and Shift+Left
        // gives x −5, so x ends at was.x − 4 and y at was.y + 5.
        key(view, Qt::Key_Right);
        key(view, Qt::Key_Right);
        key(view, Qt::Key_Down, Qt::ShiftModifier);
        key(view, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(doc->item(i).x, was.x + 1 - 5);
        QCOMPARE(doc->item(i).y, was.y + 5);
        // Ctrl+Right widens the item by 0.5 mm and Ctrl+Up reduces its height by 0.5 mm; the
        // selection stays on the same item.
        key(view, Qt::Key_Right, Qt::ControlModifier);
        key(view, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(doc->item(i).w, was.w + 0.5);
        QCOMPARE(doc->item(i).h, was.h - 0.5);
        QCOMPARE(d.selectedItems(), QList<int>{i});

        // One undo restores the width while x keeps its −4, so the resize steps form an undo entry
        // apart from the moves.
        d.findChild<QAction *>(QStringLiteral("undoAction"))->trigger();
        QCOMPARE(doc->item(i).w, was.w);
        QCOMPARE(doc->item(i).x, was.x - 4);
        // The save writes x = was.x − 4 and clears the modified flag; undo still works after the
        // save, and the one further undo restores the whole item, so the four arrow moves formed a
        // single entry.
        d.findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
        QCOMPARE(TReportTemplate::load(path).items.at(i).x, was.x - 4);
        QVERIFY(!doc->isModified());
        d.findChild<QAction *>(QStringLiteral("undoAction"))->trigger();
        QCOMPARE(doc->item(i), was);
    }

    // Dragging an item with the mouse moves it, snapped to half millimetres; dragging its corner
    // handle resizes it.
    void mouseMovesAndResizes()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        FakeUi ui;
        TTemplateDesigner d(path, {}, nullptr);
        d.resize(1200, 800);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // At zoom 2 each millimetre covers more pixels. at() adds the template margins to the
        // given position, so item coordinates are taken from inside the margins before mapping to
        // viewport pixels.
        d.setZoom(2);
        TTemplateDocument *doc = d.document();
        const int i = indexOfText(*doc, QStringLiteral("[bhmc]"));
        const TReportItem was = doc->item(i);
        const QMarginsF m = doc->reportTemplate().margins;
        QGraphicsView *view = d.view();
        const auto at = [&](double xMm, double yMm) {
            return view->mapFromScene(QPointF(m.left() + xMm, m.top() + yMm));
        };
        // Scrolls the item and 20 mm beyond it into view so that every mapped point lies inside
        // the viewport.
        view->ensureVisible(QRectF(m.left() + was.x, m.top() + was.y, was.w + 20, was.h + 20));
        // The press lands 2 mm inside the left edge at mid height, away from the corner handle, so
        // the drag moves the item. The intermediate mouse move starts the drag before the target
        // of +10, +3 mm is reached.
        const QPoint from = at(was.x + 2, was.y + was.h / 2);
        const QPoint to = at(was.x + 12, was.y + was.h / 2 + 3);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), (from + to) / 2);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
        // QTRY_COMPARE retries because the move may reach the document only after further events;
        // exact equality relies on the half-millimetre snapping.
        QTRY_COMPARE(doc->item(i).x, was.x + 10);
        QCOMPARE(doc->item(i).y, was.y + 3);
        QCOMPARE(d.selectedItems(), QList<int>{i});

        const TReportItem moved = doc->item(i);
        // A press 0.2 mm inside the bottom-right corner hits the resize handle. Dragging by +6, +2
        // mm grows the width and height while x stays put.
        const QPoint corner = at(moved.x + moved.w - 0.2, moved.y + moved.h - 0.2);
        const QPoint wider = at(moved.x + moved.w + 6, moved.y + moved.h + 2);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, corner);
        QTest::mouseMove(view->viewport(), wider);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, wider);
        QTRY_COMPARE(doc->item(i).w, moved.w + 6);
        QCOMPARE(doc->item(i).h, moved.h + 2);
        QCOMPARE(doc->item(i).x, moved.x);
    }

    // The property panel edits the selected item; a field must name a staging column.
    void propertiesEditItem()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        FakeUi ui;
        TTemplateDesigner d(path, rows(), nullptr);
        d.show();
        TTemplateDocument *doc = d.document();
        const int i = indexOfText(*doc, QStringLiteral("[bhmc]"));
        d.selectItems({i});
        // Each property widget writes into the document at once; fontOf resolves the item's font
        // through the template, which is where the bold flag shows up.
        d.findChild<QCheckBox *>(QStringLiteral("propWrap"))->setChecked(true);
        QVERIFY(doc->item(i).wordWrap);
        d.findChild<QDoubleSpinBox *>(QStringLiteral("propX"))->setValue(33.5);
        QCOMPARE(doc->item(i).x, 33.5);
        d.findChild<QCheckBox *>(QStringLiteral("propBold"))->setChecked(true);
        QVERIFY(doc->reportTemplate().fontOf(doc->item(i)).bold);
        auto *text = d.findChild<QLineEdit *>(QStringLiteral("propText"));
        // A placeholder that names no staging column is refused: the text is unchanged and one
        // message is shown. Plain text without brackets is accepted and makes the item a Text
        // item.
        text->setText(QStringLiteral("[nosuch]"));
        emit text->editingFinished();
        QCOMPARE(doc->item(i).text, QStringLiteral("[bhmc]"));
        QCOMPARE(ui.messages.size(), 1);
        text->setText(QStringLiteral("户名"));
        emit text->editingFinished();
        QCOMPARE(doc->item(i).kind, TReportItem::Kind::Text);
        // Four undo entries result, one each for wrap, x, bold and text; the refused edit adds
        // none.
        QCOMPARE(doc->undoStack()->count(), 4);
    }

    // A staging column becomes a field; the sample switch shows the next staged row.
    void fieldsAndSamples()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        FakeUi ui;
        TTemplateDesigner d(path, rows(), nullptr);
        TTemplateDocument *doc = d.document();
        const qsizetype before = doc->itemCount();
        auto *list = d.findChild<QListWidget *>(QStringLiteral("columnList"));
        // The list has one row per staging column, in stagingColumns() order, which is why indexOf
        // picks the row for a column.
        QCOMPARE(list->count(), stagingColumns().size());
        // Activating the bhmc row appends a "[bhmc]" item at index `before`, selects it and shows
        // the first sample row's value.
        emit list->itemActivated(list->item(int(stagingColumns().indexOf(QStringLiteral("bhmc")))));
        QCOMPARE(doc->itemCount(), before + 1);
        QCOMPARE(doc->item(before).text, QStringLiteral("[bhmc]"));
        QCOMPARE(d.selectedItems(), QList<int>{int(before)});
        QCOMPARE(d.shownText(int(before)), QStringLiteral("张国华"));
        d.findChild<QAction *>(QStringLiteral("nextSampleAction"))->trigger();
        QCOMPARE(d.shownText(int(before)), QStringLiteral("李丽"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("sampleLabel"))->text().trimmed(),
                 QStringLiteral("样例 2/2"));
        // Copy appends a duplicate of the selected field and delete removes it again, so the count
        // goes to before + 2 and then back to before + 1.
        d.findChild<QAction *>(QStringLiteral("copyAction"))->trigger();
        QCOMPARE(doc->itemCount(), before + 2);
        d.findChild<QAction *>(QStringLiteral("deleteAction"))->trigger();
        QCOMPARE(doc->itemCount(), before + 1);

        // Without sample rows, a field shows its own placeholder text.
        TTemplateDesigner empty(path, {}, nullptr);
        QCOMPARE(empty.shownText(indexOfText(*empty.document(), QStringLiteral("[bhmc]"))),
                 QStringLiteral("[bhmc]"));
    }

    // The background image is shown, moved with Alt+arrows, remembered beside the template,
    // and a file that is no PNG or JPEG is refused.
    void background()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        const QByteArray tpl = readFile(path);
        const QString jpg = dir.filePath(QStringLiteral("report/blank.jpg"));
        // A plain yellow JPEG written into the template's folder serves as the scanned form.
        QImage scan(300, 120, QImage::Format_RGB32);
        scan.fill(Qt::yellow);
        QVERIFY(scan.save(jpg));
        FakeUi ui;
        {
            TTemplateDesigner d(path, {}, nullptr);
            d.show();
            QVERIFY(d.setBackgroundImage(jpg));
            QVERIFY(!d.view()->background.isNull());
            // Alt with arrows moves the background instead of the items, using the same steps: 0.5
            // mm plain and 5 mm with Shift, which gives (0.5, 5).
            key(d.view(), Qt::Key_Right, Qt::AltModifier);
            key(d.view(), Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
            QCOMPARE(d.background().offsetMm, QPointF(0.5, 5));
            // The template file is neither PNG nor JPEG, so it is refused with one message;
            // background changes never mark the template document modified.
            QVERIFY(!d.setBackgroundImage(path));
            QCOMPARE(ui.messages.size(), 1);
            QVERIFY(!d.document()->isModified());
        }
        // The designer has been destroyed by now. Its background, an absolute image path plus
        // offset, was kept in a separate settings file, the template bytes are unchanged, and a
        // new designer shows the image again.
        const TTemplateBackground kept = TTemplateBackground::load(path);
        QCOMPARE(kept.image, QFileInfo(jpg).absoluteFilePath());
        QCOMPARE(kept.offsetMm, QPointF(0.5, 5));
        QCOMPARE(readFile(path), tpl);
        TTemplateDesigner again(path, {}, nullptr);
        QVERIFY(!again.view()->background.isNull());
    }

    // The calibration dialog keeps each printer's offset in the settings and prints its page.
    void calibrationDialog()
    {
        QTemporaryDir dir;
        TGlobal settings(dir.filePath(QStringLiteral("heqi.ini")));
        FakeUi ui;
        ui.previewPdf = dir.filePath(QStringLiteral("calibration.pdf"));
        const TReportTemplate paper =
            TReportTemplate::load(QFINDTESTDATA(QStringLiteral("../../report/st.rmf")));
        // The dialog takes its page from st.rmf; the print button produces one preview PDF and
        // stores the offset under the selected printer's name.
        TPrinterCalibration dlg(settings, paper);
        dlg.printer->setCurrentText(QStringLiteral("柜台打印机"));
        dlg.offsetX->setValue(-1.5);
        dlg.offsetY->setValue(2);
        dlg.findChild<QPushButton *>(QStringLiteral("printCalibration"))->click();
        QCOMPARE(ui.previews, 1);
        QVERIFY(QFileInfo(ui.previewPdf).size() > 0);
        QCOMPARE(settings.printerOffset(QStringLiteral("柜台打印机")), QPointF(-1.5, 2));
        // Switching to a printer with no stored offset shows 0; switching back shows the stored
        // −1.5 again.
        dlg.printer->setCurrentText(QStringLiteral("另一台"));
        QCOMPARE(dlg.offsetX->value(), 0.0);
        dlg.printer->setCurrentText(QStringLiteral("柜台打印机"));
        QCOMPARE(dlg.offsetX->value(), -1.5);
    }

    // Closing with unsaved changes asks; Yes saves, No leaves the file as it was, Cancel
    // keeps the designer open with the edits.
    void closeAsksToSave_data()
    {
        QTest::addColumn<TUi::Answer>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("closed");
        QTest::newRow("yes: saved") << TUi::Answer::Yes << true << true;
        QTest::newRow("no: discarded") << TUi::Answer::No << false << true;
        QTest::newRow("cancel: still open") << TUi::Answer::Cancel << false << false;
    }

    void closeAsksToSave()
    {
        QFETCH(TUi::Answer, answer);
        QFETCH(bool, saved);
        QFETCH(bool, closed);
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        const QByteArray before = readFile(path);
        FakeUi ui;
        // FakeUi answers the single save question with the queued choice.
        ui.choices.enqueue(answer);
        TTemplateDesigner d(path, {}, nullptr);
        d.show();
        // One Down step on item 0 is enough to mark the document modified.
        d.selectItems({0});
        key(d.view(), Qt::Key_Down);
        QCOMPARE(d.close(), closed); // the window's close asks as Esc does
        QCOMPARE(ui.questions, QStringList{QStringLiteral("单据模版已修改，是否保存？")});
        // Yes writes new bytes and clears the modified flag. No leaves the file as it was but
        // still closes. Cancel keeps the designer visible with its edits unsaved.
        QCOMPARE(readFile(path) != before, saved);
        QCOMPARE(d.isVisible(), !closed);
        QCOMPARE(d.document()->isModified(), !saved);
    }

    // The field list names each field by its caption on the receipt, its column beside it.
    void fieldCaptions()
    {
        QTemporaryDir dir;
        const QString path = copyTemplate(dir.path(), QStringLiteral("st.rmf"));
        FakeUi ui;
        TTemplateDesigner d(path, {}, nullptr);
        auto *list = d.findChild<QListWidget *>(QStringLiteral("columnList"));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // Each entry reads as the caption, two spaces and then the bracketed column.
        QVERIFY2(shown.contains(QStringLiteral("户名  [bhmc]")), qPrintable(shown.join(u' ')));
        QVERIFY(shown.contains(QStringLiteral("第二档电量  [cjdl2]")));
        QVERIFY(shown.contains(QStringLiteral("合计金额（大写）  [jedx]")));
        // Every field has a caption of its own.
        QSet<QString> captions;
        // Every caption must be non-empty and differ from its column name. The set's size equal to
        // the column count shows that no two columns share a caption.
        for (const QString &column : stagingColumns()) {
            const QString caption = stagingCaption(column);
            QVERIFY2(!caption.isEmpty() && caption != column, qPrintable(column));
            captions.insert(caption);
        }
        QCOMPARE(captions.size(), stagingColumns().size());
        // Adding by caption still adds the column's placeholder.
        const qsizetype before = d.document()->itemCount();
        // The add button inserts the selected row's column placeholder, not the caption text.
        list->setCurrentRow(int(stagingColumns().indexOf(QStringLiteral("cjdl2"))));
        d.findChild<QPushButton *>(QStringLiteral("addFieldButton"))->click();
        QCOMPARE(d.document()->item(before).text, QStringLiteral("[cjdl2]"));
    }
};

// Creates the application object that the widgets need and runs each private slot as a test; the
// moc include is required because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestTemplateDesigner)
#include "tst_template_designer.moc"
