/*
 * A Qt dialog for editing a receipt template on screen. TTemplateDesigner owns a TTemplateDocument
 * and rebuilds a QGraphicsScene of TDesignerItem objects from it on every changed signal. Items
 * and the view report drags, resizes, arrow steps and Delete back to the designer, which turns
 * them into document commands, so the scene only mirrors the document. The selection is kept as
 * item indexes in m_selection and restored on each rebuild. m_updating silences feedback while
 * widgets or the selection are set from code. A side panel edits the first selected item, the
 * background image is stored through TTemplateBackground, and TPrinterCalibration edits
 * per-printer offsets in the settings.
 */
#include "print/widgets/TTemplateDesigner.h"

#include "core/TGlobal.h"
#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "print/print_command.h"
#include "print/print_staging.h"
#include "print/printer_offset.h"
#include "print/template_document.h"
#include "print/widgets/report_preview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// 96 pixels per inch over 25.4 mm per inch, about 3.78 px per mm. The view's scale is the zoom
// times this, because scene units are millimetres.
constexpr double kScreenPxPerMm = 96 / 25.4; // 100 % zoom: the paper at its size on a usual screen
constexpr double kSnap = 0.5;                // millimetres

double snap(double mm)
{
    // Rounds to the nearest 0.5 mm: 3.26 / 0.5 = 6.52, which rounds to 7 and gives 3.5.
    return std::round(mm / kSnap) * kSnap;
}

// The designer draws text in hundredths of a millimetre so that integer pixel font sizes are
// fine enough.
constexpr double kTextUnit = 100;

} // namespace

void SpeedButton35Click(QWidget *parent, TDemoDM &dm, TGlobal &settings)
{
    // A missing template file ends with a message. Otherwise the designer opens modally, with the
    // staged rows as sample data.
    const QString path = templateFile(dm.programDir(), settings.strptdy);
    if (!QFileInfo(path).isFile()) {
        TUi::get().message(QStringLiteral("报表模板没有找到！"));
        return;
    }
    TTemplateDesigner designer(path, stagedRows(dm), &settings, parent);
    designer.exec();
}

// ---------------------------------------------------------------------------------------------

// One template item on the page. Its position is the item's corner in paper millimetres.
class TDesignerItem : public QGraphicsItem {
public:
    TDesignerItem(TTemplateDesigner *designer, int index, const TReportItem &item, QPointF at,
                  QString shown, TReportFont font)
        : m_designer(designer), m_index(index), m_item(item), m_shown(std::move(shown)),
          m_font(std::move(font))
    {
        // at is the corner in page coordinates, that is the margins plus the item's own x and y.
        setPos(at);
        setFlags(ItemIsSelectable | ItemIsMovable);
        // data(0) carries the document index, so a scene selection maps back to document items.
        setData(0, index);
        setAcceptHoverEvents(true);
    }
    int index() const { return m_index; }

    QRectF boundingRect() const override
    {
        // The rectangle runs from the line's start (0, 0) to its end relative to pos and is
        // normalised, so lines going up or left still have a positive size. The 1 mm of padding
        // covers the pen and the selection outline.
        if (m_item.kind == TReportItem::Kind::Line)
            return QRectF(QPointF(0, 0), QPointF(m_item.x2 - m_item.x, m_item.y2 - m_item.y))
                .normalized()
                .adjusted(-1, -1, 1, 1);
        // While resizing, m_size gives the live size, so the area repainted follows the handle.
        return QRectF(0, 0, m_size.width() > 0 ? m_size.width() : m_item.w,
                      m_size.height() > 0 ? m_size.height() : m_item.h)
            .adjusted(-0.5, -0.5, 0.5, 0.5);
    }

    QPainterPath shape() const override
    {
        QPainterPath path;
        if (m_item.kind == TReportItem::Kind::Line) {
            // A line has no area, so its clickable shape is a 1.5 mm wide stroke along it.
            QPainterPathStroker stroker;
            stroker.setWidth(1.5);
            QPainterPath line;
            line.lineTo(m_item.x2 - m_item.x, m_item.y2 - m_item.y);
            return stroker.createStroke(line);
        }
        path.addRect(box().adjusted(-0.5, -0.5, 0.5, 0.5));
        return path;
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r = box();
        // The pen is at least 0.1 mm wide, so very thin or zero-width lines can still be seen and
        // picked.
        QPen pen(Qt::black, std::max(0.1, m_item.penWidth));
        if (m_item.lineStyle == TReportItem::LineStyle::Dash)
            pen.setStyle(Qt::DashLine);
        else if (m_item.lineStyle == TReportItem::LineStyle::Dot)
            pen.setStyle(Qt::DotLine);
        switch (m_item.kind) {
        case TReportItem::Kind::Line:
            p->setPen(pen);
            p->drawLine(QPointF(0, 0), QPointF(m_item.x2 - m_item.x, m_item.y2 - m_item.y));
            break;
        case TReportItem::Kind::Rect:
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            break;
        case TReportItem::Kind::Text:
        case TReportItem::Kind::Field: {
            // The box itself is not printed: a faint outline to find and grab it.
            p->setPen(QPen(m_item.kind == TReportItem::Kind::Field ? QColor(70, 130, 220, 160)
                                                                   : QColor(150, 150, 150, 160),
                           0, Qt::DotLine));
            p->setBrush(m_item.kind == TReportItem::Kind::Field ? QBrush(QColor(70, 130, 220, 25))
                                                                : QBrush(Qt::NoBrush));
            p->drawRect(r);
            p->save();
            // The painter is scaled down 100 times, so an integer pixel size counts hundredths of
            // a millimetre.
            p->scale(1 / kTextUnit, 1 / kTextUnit);
            QFont f(m_font.family);
            // Points become millimetres (× 25.4 / 72) and then hundredths: 10 pt is 3.528 mm,
            // which gives pixel size 353.
            f.setPixelSize(std::max(1, int(std::lround(m_font.size * 25.4 / 72 * kTextUnit))));
            f.setBold(m_font.bold);
            p->setFont(f);
            p->setPen(Qt::black);
            // The box is scaled up by the same factor to match the scaled painter.
            const QRectF tr(r.x() * kTextUnit, r.y() * kTextUnit, r.width() * kTextUnit,
                            r.height() * kTextUnit);
            // Clipping keeps text that is too long from showing beyond its box.
            p->setClipRect(tr);
            p->drawText(
                tr, int(m_item.align) | (m_item.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                m_shown);
            p->restore();
            break;
        }
        }
        if (isSelected()) {
            p->setPen(QPen(QColor(220, 60, 30), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            if (m_item.kind == TReportItem::Kind::Line) {
                p->drawRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
            } else {
                p->drawRect(r);
                p->setBrush(QColor(220, 60, 30));
                // Only boxes get the filled corner handle, because lines cannot be resized by
                // mouse.
                p->drawRect(handle());
            }
        }
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        // A press counts as a resize only on a selected box, inside the handle widened by 0.8 mm
        // on each side.
        m_resizing = isSelected() && m_item.kind != TReportItem::Kind::Line &&
                     handle().adjusted(-0.8, -0.8, 0.8, 0.8).contains(e->pos());
        // The position at press is kept for both cases, so release can report how far a drag went.
        m_pressPos = pos();
        if (m_resizing) {
            // Starting m_size from the item's size keeps the box unchanged until the mouse moves.
            m_size = QSizeF(m_item.w, m_item.h);
            e->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resizing) {
            prepareGeometryChange();
            // e->pos() is local to the item, so the cursor's offset from the corner is the new
            // size. It is snapped to 0.5 mm and never below 0.5 mm.
            m_size =
                QSizeF(std::max(kSnap, snap(e->pos().x())), std::max(kSnap, snap(e->pos().y())));
            update();
            return;
        }
        QGraphicsItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (m_resizing) {
            m_resizing = false;
            // The designer gets the change in size, not the new size, because resizeItems adds it.
            const QPointF by(m_size.width() - m_item.w, m_size.height() - m_item.h);
            if (!by.isNull())
                m_designer->itemResized(m_index, by);
            return;
        }
        QGraphicsItem::mouseReleaseEvent(e);
        // Qt has already moved the items visually. The distance is reported, and the designer
        // snaps it and turns it into a command.
        const QPointF by = pos() - m_pressPos;
        if (!by.isNull())
            m_designer->itemDragged(m_index, by);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        const bool onHandle = isSelected() && m_item.kind != TReportItem::Kind::Line &&
                              handle().adjusted(-0.8, -0.8, 0.8, 0.8).contains(e->pos());
        setCursor(onHandle ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

private:
    // m_size is non-positive whenever no resize is running, so the item's own size is used then.
    QRectF box() const
    {
        return QRectF(0, 0, m_size.width() > 0 ? m_size.width() : m_item.w,
                      m_size.height() > 0 ? m_size.height() : m_item.h);
    }
    QRectF handle() const
    {
        const QRectF r = box();
        // A 1.6 mm square centred on the bottom-right corner.
        return QRectF(r.right() - 0.8, r.bottom() - 0.8, 1.6, 1.6);
    }

    TTemplateDesigner *m_designer;
    int m_index;
    TReportItem m_item;
    QString m_shown;
    TReportFont m_font;
    bool m_resizing = false;
    QSizeF m_size; // while resizing
    QPointF m_pressPos;
};

// Millimetres along the top or left edge of the page view.
class TDesignerRuler : public QWidget {
public:
    TDesignerRuler(Qt::Orientation o, TDesignerView *view, QWidget *parent)
        : QWidget(parent), m_o(o), m_view(view)
    {
        // Fixed pixel sizes, enough room for the tick labels along each edge.
        if (o == Qt::Horizontal)
            setFixedHeight(22);
        else
            setFixedWidth(28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(245, 245, 240));
        p.setPen(QColor(90, 90, 90));
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const bool h = m_o == Qt::Horizontal;
        // px maps a scene millimetre into the viewport, then shifts it by the viewport's origin
        // minus the ruler's position in the shared parent, which yields ruler-local pixels.
        const QPoint viewAt = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0));
        const QPoint me = pos();
        const auto px = [&](double mm) {
            const QPointF v = m_view->mapFromScene(h ? QPointF(mm, 0) : QPointF(0, mm));
            return h ? v.x() + viewAt.x() - me.x() : v.y() + viewAt.y() - me.y();
        };
        // Pixels per millimetre at the current zoom. Below 2 px, ticks are drawn every 5 mm and
        // labels every 20 mm.
        const double perMm = std::abs(px(1) - px(0));
        const int limit = int(h ? m_view->paperMm.width() : m_view->paperMm.height());
        const int step = perMm < 2 ? 5 : 1;
        for (int mm = 0; mm <= limit; mm += step) {
            const double at = px(mm);
            // Tick lengths are 10 px every 10 mm, 6 px every 5 mm and 3 px otherwise.
            const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
            if (h)
                p.drawLine(QPointF(at, height() - len), QPointF(at, height()));
            else
                p.drawLine(QPointF(width() - len, at), QPointF(width(), at));
            if (mm % 10 == 0 && (perMm >= 2 || mm % 20 == 0)) {
                if (h)
                    p.drawText(QPointF(at + 2, 10), QString::number(mm));
                else
                    p.drawText(QPointF(1, at + 10), QString::number(mm));
            }
        }
    }

private:
    Qt::Orientation m_o;
    TDesignerView *m_view;
};

// ---------------------------------------------------------------------------------------------

void TDesignerView::keyPressEvent(QKeyEvent *e)
{
    // Shift chooses 5 mm over 0.5 mm. All modifiers are passed on, so the designer decides whether
    // the step moves, resizes or shifts the background.
    const double by = e->modifiers() & Qt::ShiftModifier ? 5 : 0.5;
    QPointF move;
    switch (e->key()) {
    case Qt::Key_Left:
        move = QPointF(-by, 0);
        break;
    case Qt::Key_Right:
        move = QPointF(by, 0);
        break;
    case Qt::Key_Up:
        move = QPointF(0, -by);
        break;
    case Qt::Key_Down:
        move = QPointF(0, by);
        break;
    case Qt::Key_Delete:
        emit deletePressed();
        return;
    default:
        // Other keys keep the view's default handling.
        QGraphicsView::keyPressEvent(e);
        return;
    }
    emit step(move, e->modifiers());
}

void TDesignerView::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // 0.8 is the inverse of 1.25, so one notch in and one notch out return to the same zoom.
        emit zoomBy(e->angleDelta().y() > 0 ? 1.25 : 0.8);
        return;
    }
    QGraphicsView::wheelEvent(e);
}

void TDesignerView::drawBackground(QPainter *p, const QRectF &rect)
{
    p->fillRect(rect, QColor(200, 200, 200));
    const QRectF paper(QPointF(0, 0), paperMm);
    p->fillRect(paper, Qt::white);
    // The image is stretched onto the paper rectangle and shifted by its offset.
    if (showBackground && !background.isNull())
        p->drawImage(paper.translated(backgroundOffsetMm), background);
    // Millimetre grid, finer where the zoom lets it be seen.
    const double perMm = transform().m11();
    const int step = perMm >= 6 ? 1 : 5;
    for (int x = 0; x <= int(paperMm.width()); x += step) {
        p->setPen(QPen(x % 10 == 0 ? QColor(150, 170, 200, 150) : QColor(190, 205, 225, 110), 0));
        p->drawLine(QPointF(x, 0), QPointF(x, paperMm.height()));
    }
    for (int y = 0; y <= int(paperMm.height()); y += step) {
        p->setPen(QPen(y % 10 == 0 ? QColor(150, 170, 200, 150) : QColor(190, 205, 225, 110), 0));
        p->drawLine(QPointF(0, y), QPointF(paperMm.width(), y));
    }
    // The margins and the receipt band(s).
    p->setPen(QPen(QColor(60, 140, 60), 0, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    // One rectangle per band, stacked down from the top margin, each bandHeightMm tall and
    // spanning the width between the margins.
    for (int b = 0; b < bands; ++b)
        p->drawRect(QRectF(marginsMm.left(), marginsMm.top() + b * bandHeightMm,
                           paperMm.width() - marginsMm.left() - marginsMm.right(), bandHeightMm));
    p->setPen(QPen(Qt::black, 0));
    p->drawRect(paper);
}

// ---------------------------------------------------------------------------------------------

TTemplateDesigner::TTemplateDesigner(const QString &templatePath, QList<TReportRow> sampleRows,
                                     TGlobal *settings, QWidget *parent)
    : QDialog(parent), m_doc(new TTemplateDocument(templatePath, this)),
      m_rows(std::move(sampleRows)), m_settings(settings),
      m_background(TTemplateBackground::load(templatePath))
{
    setObjectName(QStringLiteral("TTemplateDesigner"));
    // The [*] placeholder shows the modified mark whenever updateActions calls setWindowModified.
    setWindowTitle(QStringLiteral("修改单据模版 - %1[*]")
                       .arg(QDir::toNativeSeparators(QFileInfo(templatePath).fileName())));
    buildUi();
    // Every document change, including undo and redo, rebuilds the scene and refills the panel
    // from the document.
    connect(m_doc, &TTemplateDocument::changed, this, [this] {
        rebuildScene();
        updatePanel();
    });
    // A change in clean state or in undo position updates the enabled state of save, undo and
    // redo.
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, &TTemplateDesigner::updateActions);
    connect(m_doc->undoStack(), &QUndoStack::indexChanged, this, &TTemplateDesigner::updateActions);
    updateBackground();
    rebuildScene();
    updatePanel();
    updateActions();
    // This also rebuilds the scene, so field items show the first sample row.
    setSampleRow(0);
    resize(1200, 800);
    // Focus on the view, so arrow keys and Delete reach its keyPressEvent.
    m_view->setFocus();
}

TTemplateDesigner::~TTemplateDesigner()
{
    // The scene tells of its items' selection while it is torn down: nobody listens then.
    m_scene->disconnect(this);
    // m_doc and its undo stack are children of this dialog and are destroyed after this body.
    // Disconnecting keeps their signals from reaching a half-destroyed dialog.
    m_doc->disconnect(this);
    m_doc->undoStack()->disconnect(this);
}

void TTemplateDesigner::buildUi()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerToolBar"));
    // Each action is also added to the dialog, so its shortcut works wherever focus is in the
    // dialog. The tooltip shows the shortcut in the platform's notation.
    const auto action = [this, bar](const QString &text, const char *name, QKeySequence key) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                          u')');
        }
        addAction(a);
        return a;
    };
    m_save = action(QStringLiteral("保存"), "saveAction", QKeySequence::Save);
    connect(m_save, &QAction::triggered, this, &TTemplateDesigner::saveTemplate);
    bar->addSeparator();
    m_undo = action(QStringLiteral("撤销"), "undoAction", QKeySequence::Undo);
    connect(m_undo, &QAction::triggered, m_doc->undoStack(), &QUndoStack::undo);
    m_redo = action(QStringLiteral("重做"), "redoAction", QKeySequence(QStringLiteral("Ctrl+Y")));
    connect(m_redo, &QAction::triggered, m_doc->undoStack(), &QUndoStack::redo);
    bar->addSeparator();
    connect(action(QStringLiteral("添加文字"), "addTextAction", {}), &QAction::triggered, this,
            [this] { addKind(TReportItem::Kind::Text); });
    connect(action(QStringLiteral("添加线"), "addLineAction", {}), &QAction::triggered, this,
            [this] { addKind(TReportItem::Kind::Line); });
    connect(action(QStringLiteral("添加框"), "addRectAction", {}), &QAction::triggered, this,
            [this] { addKind(TReportItem::Kind::Rect); });
    m_copy = action(QStringLiteral("复制"), "copyAction", QKeySequence(QStringLiteral("Ctrl+D")));
    connect(m_copy, &QAction::triggered, this, [this] {
        // duplicateItems already triggered a rebuild through changed; selectItems then selects the
        // copies, offset 2 mm to the lower right.
        const QList<int> added = m_doc->duplicateItems(selectedItems());
        selectItems(added);
    });
    m_delete = action(QStringLiteral("删除"), "deleteAction", {});
    connect(m_delete, &QAction::triggered, this, [this] {
        const QList<int> sel = selectedItems();
        // The selection is cleared first, so the rebuild after removal does not reselect indexes
        // that now name other items.
        m_selection.clear();
        m_doc->removeItems(sel);
    });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 "), bar));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // The item data is the factor, for example 150 gives 1.5, which setZoom later looks up.
    for (int z : {50, 75, 100, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    connect(action(QStringLiteral("放大"), "zoomInAction", QKeySequence::ZoomIn),
            &QAction::triggered, this, [this] { setZoom(m_zoom * 1.25); });
    connect(action(QStringLiteral("缩小"), "zoomOutAction", QKeySequence::ZoomOut),
            &QAction::triggered, this, [this] { setZoom(m_zoom / 1.25); });
    bar->addSeparator();
    m_prevSample =
        action(QStringLiteral("◀"), "prevSampleAction", QKeySequence(QStringLiteral("Ctrl+PgUp")));
    connect(m_prevSample, &QAction::triggered, this, [this] { setSampleRow(m_sample - 1); });
    m_sampleLabel = new QLabel(bar);
    m_sampleLabel->setObjectName(QStringLiteral("sampleLabel"));
    bar->addWidget(m_sampleLabel);
    m_nextSample = action(QStringLiteral("▶"), "nextSampleAction",
                          QKeySequence(QStringLiteral("Ctrl+PgDown")));
    connect(m_nextSample, &QAction::triggered, this, [this] { setSampleRow(m_sample + 1); });
    bar->addSeparator();
    connect(action(QStringLiteral("背景图…"), "backgroundAction", {}), &QAction::triggered, this,
            &TTemplateDesigner::chooseBackground);
    connect(action(QStringLiteral("清除背景"), "clearBackgroundAction", {}), &QAction::triggered,
            this, &TTemplateDesigner::clearBackground);
    QAction *calibrate = action(QStringLiteral("打印机校准…"), "calibrationAction", {});
    // Without settings there is nowhere to store offsets, so calibration is unavailable.
    calibrate->setEnabled(m_settings != nullptr);
    connect(calibrate, &QAction::triggered, this, &TTemplateDesigner::openCalibration);

    // The page with its rulers.
    m_scene = new QGraphicsScene(this);
    m_view = new TDesignerView(m_scene, this);
    m_view->setObjectName(QStringLiteral("designerView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    connect(m_view, &TDesignerView::step, this, &TTemplateDesigner::onStep);
    connect(m_view, &TDesignerView::deletePressed, m_delete, &QAction::trigger);
    connect(m_view, &TDesignerView::zoomBy, this, [this](double f) { setZoom(m_zoom * f); });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // Selection changes made from code, during a rebuild or in selectItems, are ignored here;
        // m_selection is already correct then.
        if (m_updating)
            return;
        m_selection.clear();
        for (QGraphicsItem *g : m_scene->selectedItems())
            m_selection << g->data(0).toInt();
        // Sorted, so the panel always edits the lowest selected index.
        std::sort(m_selection.begin(), m_selection.end());
        updatePanel();
        updateActions();
    });
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_hruler = new TDesignerRuler(Qt::Horizontal, m_view, page);
    m_vruler = new TDesignerRuler(Qt::Vertical, m_view, page);
    grid->addWidget(m_hruler, 0, 1);
    grid->addWidget(m_vruler, 1, 0);
    grid->addWidget(m_view, 1, 1);
    // The rulers map through the view's scroll position, so they repaint on every scroll.
    for (QScrollBar *s : {m_view->horizontalScrollBar(), m_view->verticalScrollBar()})
        connect(s, &QScrollBar::valueChanged, this, [this] {
            m_hruler->update();
            m_vruler->update();
        });

    // Properties.
    auto *props = new QGroupBox(QStringLiteral("属性"), this);
    auto *form = new QFormLayout(props);
    m_kind = new QLabel(props);
    form->addRow(QStringLiteral("类型"), m_kind);
    const auto mmBox = [props](const char *name, double lo) {
        auto *b = new QDoubleSpinBox(props);
        b->setObjectName(QString::fromLatin1(name));
        b->setRange(lo, 1000);
        b->setDecimals(2);
        b->setSingleStep(0.5);
        b->setSuffix(QStringLiteral(" 毫米"));
        // With keyboard tracking off, a value is committed only when editing finishes, so typing
        // "12.5" makes one command and not one per keystroke.
        b->setKeyboardTracking(false);
        return b;
    };
    m_x = mmBox("propX", -1000);
    m_y = mmBox("propY", -1000);
    // Width and height go down to -1000 because for a line they hold the end point; applyPanel
    // clamps boxes to 0.5 mm.
    m_w = mmBox("propW", -1000);
    m_h = mmBox("propH", -1000);
    m_wLabel = new QLabel(QStringLiteral("宽"), props);
    m_hLabel = new QLabel(QStringLiteral("高"), props);
    form->addRow(QStringLiteral("左 X"), m_x);
    form->addRow(QStringLiteral("上 Y"), m_y);
    form->addRow(m_wLabel, m_w);
    form->addRow(m_hLabel, m_h);
    m_text = new QLineEdit(props);
    m_text->setObjectName(QStringLiteral("propText"));
    m_text->setPlaceholderText(QStringLiteral("文字，或 [字段名]"));
    form->addRow(QStringLiteral("内容"), m_text);
    m_family = new QComboBox(props);
    m_family->setObjectName(QStringLiteral("propFamily"));
    m_family->setEditable(true);
    m_family->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"),
                        QStringLiteral("仿宋"), QStringLiteral("微软雅黑")});
    form->addRow(QStringLiteral("字体"), m_family);
    m_size = new QDoubleSpinBox(props);
    m_size->setObjectName(QStringLiteral("propSize"));
    m_size->setRange(4, 96);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" 磅"));
    m_size->setKeyboardTracking(false);
    form->addRow(QStringLiteral("字号"), m_size);
    m_bold = new QCheckBox(QStringLiteral("粗体"), props);
    m_bold->setObjectName(QStringLiteral("propBold"));
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), props);
    m_wrap->setObjectName(QStringLiteral("propWrap"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_bold);
    checks->addWidget(m_wrap);
    form->addRow(QString(), checks);
    m_align = new QComboBox(props);
    m_align->setObjectName(QStringLiteral("propAlign"));
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    form->addRow(QStringLiteral("水平对齐"), m_align);
    m_valign = new QComboBox(props);
    m_valign->setObjectName(QStringLiteral("propVAlign"));
    m_valign->addItems({QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下")});
    form->addRow(QStringLiteral("垂直对齐"), m_valign);
    m_pen = new QDoubleSpinBox(props);
    m_pen->setObjectName(QStringLiteral("propPen"));
    m_pen->setRange(0.05, 5);
    m_pen->setDecimals(2);
    m_pen->setSingleStep(0.05);
    m_pen->setSuffix(QStringLiteral(" 毫米"));
    m_pen->setKeyboardTracking(false);
    form->addRow(QStringLiteral("边框线宽"), m_pen);
    m_style = new QComboBox(props);
    m_style->setObjectName(QStringLiteral("propStyle"));
    m_style->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线")});
    form->addRow(QStringLiteral("边框线型"), m_style);
    // Every property editor writes back through applyPanel, which rebuilds the whole item from the
    // panel.
    for (QDoubleSpinBox *b : {m_x, m_y, m_w, m_h, m_size, m_pen})
        connect(b, &QDoubleSpinBox::valueChanged, this, &TTemplateDesigner::applyPanel);
    connect(m_text, &QLineEdit::editingFinished, this, &TTemplateDesigner::applyPanel);
    connect(m_family, &QComboBox::currentTextChanged, this, &TTemplateDesigner::applyPanel);
    for (QCheckBox *c : {m_bold, m_wrap})
        connect(c, &QCheckBox::toggled, this, &TTemplateDesigner::applyPanel);
    for (QComboBox *c : {m_align, m_valign, m_style})
        connect(c, &QComboBox::activated, this, &TTemplateDesigner::applyPanel);

    auto *fields = new QGroupBox(QStringLiteral("收据字段（双击添加）"), this);
    auto *fl = new QVBoxLayout(fields);
    m_columns = new QListWidget(fields);
    m_columns->setObjectName(QStringLiteral("columnList"));
    // The receipt's caption first, the placeholder the field will hold beside it.
    for (const QString &column : stagingColumns()) {
        auto *it = new QListWidgetItem(
            QStringLiteral("%1  [%2]").arg(stagingCaption(column), column), m_columns);
        // The bare column name is stored, so addField gets it without parsing the display text.
        it->setData(Qt::UserRole, column);
    }
    fl->addWidget(m_columns);
    auto *addField = new QPushButton(QStringLiteral("添加字段"), fields);
    addField->setObjectName(QStringLiteral("addFieldButton"));
    fl->addWidget(addField);
    connect(m_columns, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *it) { this->addField(it->data(Qt::UserRole).toString()); });
    connect(addField, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *it = m_columns->currentItem())
            this->addField(it->data(Qt::UserRole).toString());
    });

    auto *bg = new QGroupBox(QStringLiteral("背景（空白收据，只显示不打印）"), this);
    auto *bgForm = new QFormLayout(bg);
    m_showBg = new QCheckBox(QStringLiteral("显示背景"), bg);
    m_showBg->setObjectName(QStringLiteral("showBackground"));
    bgForm->addRow(m_showBg);
    m_bgX = mmBox("backgroundX", -1000);
    m_bgY = mmBox("backgroundY", -1000);
    bgForm->addRow(QStringLiteral("背景偏移 X"), m_bgX);
    bgForm->addRow(QStringLiteral("背景偏移 Y"), m_bgY);
    bgForm->addRow(new QLabel(QStringLiteral("Alt+方向键移动背景"), bg));
    connect(m_showBg, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        // The background is saved at once and is not part of undo; it does not mark the template
        // modified.
        m_background.visible = on;
        saveBackground();
        updateBackground();
    });
    for (QDoubleSpinBox *b : {m_bgX, m_bgY})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!m_updating)
                setBackgroundOffset(QPointF(m_bgX->value(), m_bgY->value()));
        });

    auto *side = new QWidget(this);
    auto *sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(props);
    sl->addWidget(fields, 1);
    sl->addWidget(bg);
    side->setMinimumWidth(280);
    side->setMaximumWidth(360);

    auto *split = new QSplitter(this);
    split->addWidget(page);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    auto *hint =
        new QLabel(QStringLiteral("方向键移动 0.5 毫米，Shift+方向键 5 毫米，Ctrl+方向键改变大小；"
                                  "Ctrl+滚轮缩放；Delete 删除；Ctrl+D 复制"),
                   this);
    layout->addWidget(hint);

    const TReportTemplate &t = m_doc->reportTemplate();
    // Page geometry is read once. Document edits only ever replace items, so it stays valid.
    m_view->paperMm = t.orientedPageSize();
    m_view->marginsMm = t.margins;
    m_view->bandHeightMm = t.bandHeight;
    m_view->bands = t.bandsPerPage;
    // The scene reaches 5 mm past the paper on each side.
    m_scene->setSceneRect(QRectF(QPointF(-5, -5), m_view->paperMm + QSizeF(10, 10)));
    setZoom(1.5);
}

void TTemplateDesigner::rebuildScene()
{
    // m_updating keeps the deselection caused by clear() from emptying m_selection.
    m_updating = true;
    m_scene->clear();
    m_items.clear();
    const TReportTemplate &t = m_doc->reportTemplate();
    for (qsizetype i = 0; i < t.items.size(); ++i) {
        const TReportItem &it = t.items.at(i);
        auto *g = new TDesignerItem(this, int(i), it,
                                    QPointF(t.margins.left() + it.x, t.margins.top() + it.y),
                                    shownText(int(i)), t.fontOf(it));
        m_scene->addItem(g);
        m_items << g;
    }
    QList<int> kept;
    // Indexes that no longer exist, for example after undoing an add, are dropped from the
    // selection.
    for (int i : std::as_const(m_selection))
        if (i >= 0 && i < m_items.size()) {
            m_items.at(i)->setSelected(true);
            kept << i;
        }
    m_selection = kept;
    m_updating = false;
    updateActions();
}

QList<int> TTemplateDesigner::selectedItems() const
{
    return m_selection;
}

void TTemplateDesigner::selectItems(const QList<int> &indexes)
{
    m_selection = indexes;
    m_updating = true;
    // Every item is set explicitly, so items outside indexes become deselected.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setSelected(indexes.contains(int(i)));
    m_updating = false;
    updatePanel();
    updateActions();
}

void TTemplateDesigner::setZoom(double zoom)
{
    // Zoom is clamped to 25 %–800 %.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    m_view->setTransform(QTransform::fromScale(m_zoom * kScreenPxPerMm, m_zoom * kScreenPxPerMm));
    // findData needs an exact match. 1.5 finds its preset, while 1.5 × 1.25 = 1.875 finds none and
    // leaves the index at -1.
    const int at = m_zoomBox->findData(m_zoom);
    m_zoomBox->setCurrentIndex(at);
    if (at < 0)
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    m_hruler->update();
    m_vruler->update();
}

void TTemplateDesigner::setSampleRow(int row)
{
    // Clamped into the row range, with 0 when there are no rows. The prev and next actions are
    // disabled at the ends.
    m_sample = m_rows.isEmpty() ? 0 : std::clamp(row, 0, int(m_rows.size() - 1));
    m_sampleLabel->setText(
        m_rows.isEmpty() ? QStringLiteral(" 无样例数据 ")
                         : QStringLiteral(" 样例 %1/%2 ").arg(m_sample + 1).arg(m_rows.size()));
    m_prevSample->setEnabled(m_sample > 0);
    m_nextSample->setEnabled(m_sample + 1 < m_rows.size());
    rebuildScene();
}

QString TTemplateDesigner::shownText(int index) const
{
    const TReportItem &it = m_doc->item(index);
    // Only field items are expanded with the current sample row. Text items, and everything when
    // there are no rows, show the raw text.
    if (it.kind != TReportItem::Kind::Field || m_rows.isEmpty())
        return it.text;
    return TReportTemplate::expand(it.text, m_rows.at(m_sample));
}

void TTemplateDesigner::updateActions()
{
    m_undo->setEnabled(m_doc->undoStack()->canUndo());
    m_redo->setEnabled(m_doc->undoStack()->canRedo());
    m_save->setEnabled(m_doc->isModified());
    m_copy->setEnabled(!m_selection.isEmpty());
    m_delete->setEnabled(!m_selection.isEmpty());
    setWindowModified(m_doc->isModified());
}

void TTemplateDesigner::updatePanel()
{
    // m_updating keeps the setValue and setChecked calls below from running applyPanel.
    m_updating = true;
    const bool one = !m_selection.isEmpty();
    // With nothing selected, a default item fills the widgets, which are then disabled.
    const TReportItem it = one ? m_doc->item(m_selection.first()) : TReportItem();
    const bool text =
        one && (it.kind == TReportItem::Kind::Text || it.kind == TReportItem::Kind::Field);
    const bool line = one && it.kind == TReportItem::Kind::Line;
    static const QStringList kinds = {QStringLiteral("文字"), QStringLiteral("字段"),
                                      QStringLiteral("线"), QStringLiteral("框")};
    // Kind names are indexed by the kind's enum value.
    m_kind->setText(
        !one ? QStringLiteral("（未选中）")
             : kinds.at(int(it.kind)) +
                   (m_selection.size() > 1
                        ? QStringLiteral("（共选中 %1 项，修改第一项）").arg(m_selection.size())
                        : QString()));
    for (QWidget *w : {static_cast<QWidget *>(m_x), static_cast<QWidget *>(m_y),
                       static_cast<QWidget *>(m_w), static_cast<QWidget *>(m_h)})
        w->setEnabled(one);
    for (QWidget *w : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_family),
                       static_cast<QWidget *>(m_size), static_cast<QWidget *>(m_bold),
                       static_cast<QWidget *>(m_wrap), static_cast<QWidget *>(m_align),
                       static_cast<QWidget *>(m_valign)})
        w->setEnabled(text);
    // Pen width and style apply to lines and boxes only.
    m_pen->setEnabled(one && !text);
    m_style->setEnabled(one && !text);
    m_wLabel->setText(line ? QStringLiteral("终点 X") : QStringLiteral("宽"));
    m_hLabel->setText(line ? QStringLiteral("终点 Y") : QStringLiteral("高"));
    m_x->setValue(it.x);
    m_y->setValue(it.y);
    m_w->setValue(line ? it.x2 : it.w);
    m_h->setValue(line ? it.y2 : it.h);
    m_text->setText(it.text);
    const TReportFont f = m_doc->reportTemplate().fontOf(it);
    m_family->setCurrentText(f.family);
    m_size->setValue(f.size);
    m_bold->setChecked(f.bold);
    m_wrap->setChecked(it.wordWrap);
    // Horizontal centre is tested first, then right; anything else shows as left. Vertically,
    // neither top nor bottom shows as centre.
    m_align->setCurrentIndex(it.align & Qt::AlignHCenter ? 1 : it.align & Qt::AlignRight ? 2 : 0);
    m_valign->setCurrentIndex(it.align & Qt::AlignTop ? 0 : it.align & Qt::AlignBottom ? 2 : 1);
    m_pen->setValue(it.penWidth);
    m_style->setCurrentIndex(int(it.lineStyle));
    m_showBg->setChecked(m_background.visible);
    m_showBg->setEnabled(!m_background.image.isEmpty());
    m_bgX->setValue(m_background.offsetMm.x());
    m_bgY->setValue(m_background.offsetMm.y());
    m_bgX->setEnabled(!m_background.image.isEmpty());
    m_bgY->setEnabled(!m_background.image.isEmpty());
    m_updating = false;
}

void TTemplateDesigner::applyPanel()
{
    // Nothing is applied while the panel is being filled or when no item is selected.
    if (m_updating || m_selection.isEmpty())
        return;
    const int index = m_selection.first();
    TReportItem it = m_doc->item(index);
    it.x = m_x->value();
    it.y = m_y->value();
    if (it.kind == TReportItem::Kind::Line) {
        it.x2 = m_w->value();
        it.y2 = m_h->value();
    } else {
        // Boxes keep at least 0.5 mm, while line end points are taken as typed.
        it.w = std::max(kSnap, m_w->value());
        it.h = std::max(kSnap, m_h->value());
    }
    if (it.kind == TReportItem::Kind::Text || it.kind == TReportItem::Kind::Field) {
        it.text = m_text->text();
        // A text naming a column is a field; anything else is printed as written.
        it.kind = TReportTemplate::placeholders(it.text).isEmpty() ? TReportItem::Kind::Text
                                                                   : TReportItem::Kind::Field;
        // An empty family falls back to the template's default family.
        const TReportFont f{m_family->currentText().trimmed().isEmpty()
                                ? m_doc->reportTemplate().defaultFont.family
                                : m_family->currentText().trimmed(),
                            m_size->value(), m_bold->isChecked()};
        const TReportFont was = m_doc->reportTemplate().fontOf(m_doc->item(index));
        // it.font is set only when the panel differs from the font the item resolves to now. An
        // item still showing its inherited font keeps inheriting.
        if (f != was)
            it.font = f;
        it.wordWrap = m_wrap->isChecked();
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        // max(0, …) turns a combo with no current entry (-1) into the first entry.
        it.align =
            h[std::max(0, m_align->currentIndex())] | v[std::max(0, m_valign->currentIndex())];
    } else {
        it.penWidth = m_pen->value();
        it.lineStyle = TReportItem::LineStyle(std::max(0, m_style->currentIndex()));
    }
    // A field whose column does not exist would make the template unprintable.
    if (it.kind == TReportItem::Kind::Field)
        for (const QString &c : TReportTemplate::placeholders(it.text))
            if (!stagingColumns().contains(c, Qt::CaseInsensitive)) {
                TUi::get().message(
                    QStringLiteral("字段 [%1] 不存在，请从右边的收据字段中选择。").arg(c));
                updatePanel();
                return;
            }
    // An item that comes out unchanged pushes nothing, because push ignores no-op states.
    m_doc->changeItems({index}, {it}, QStringLiteral("修改属性"));
}

void TTemplateDesigner::addField(const QString &column)
{
    TReportItem it;
    it.kind = TReportItem::Kind::Field;
    // The field text is the column name in brackets, in a 30 × 6 mm box 5 mm inside the margins.
    it.text = u'[' + column + u']';
    it.x = 5;
    it.y = 5;
    it.w = 30;
    it.h = 6;
    // addItem returns the new index after the rebuild, so the new item becomes the selection.
    selectItems({m_doc->addItem(it, QStringLiteral("添加字段"))});
    m_view->setFocus();
}

void TTemplateDesigner::addKind(TReportItem::Kind kind)
{
    TReportItem it;
    it.kind = kind;
    it.x = 5;
    it.y = 5;
    if (kind == TReportItem::Kind::Line) {
        // The default line is a 50 mm horizontal line; the default box is 50 × 20 mm and the
        // default text 30 × 6 mm.
        it.x2 = 55;
        it.y2 = 5;
    } else {
        it.w = kind == TReportItem::Kind::Rect ? 50 : 30;
        it.h = kind == TReportItem::Kind::Rect ? 20 : 6;
    }
    if (kind == TReportItem::Kind::Text)
        it.text = QStringLiteral("文字");
    selectItems({m_doc->addItem(it, QStringLiteral("添加"))});
    m_view->setFocus();
}

void TTemplateDesigner::onStep(QPointF byMm, Qt::KeyboardModifiers how)
{
    // Alt shifts the background and is saved at once, not undoable. Without an image the step is
    // dropped.
    if (how & Qt::AltModifier) {
        if (!m_background.image.isEmpty())
            setBackgroundOffset(m_background.offsetMm + byMm);
        return;
    }
    if (m_selection.isEmpty())
        return;
    // step = true lets repeated arrow presses on the same items merge into one undo step.
    if (how & Qt::ControlModifier)
        m_doc->resizeItems(m_selection, byMm, true);
    else
        m_doc->moveItems(m_selection, byMm, true);
}

void TTemplateDesigner::itemDragged(int index, QPointF byMm)
{
    // Dragging an unselected item moves only that item.
    QList<int> moved = m_selection;
    if (!moved.contains(index))
        moved = {index};
    // The drag is snapped to 0.5 mm. A drag that snaps to nothing still rebuilds, so the item
    // returns to where the document has it.
    const QPointF by(snap(byMm.x()), snap(byMm.y()));
    // The scene is rebuilt from the document: not inside the item's own mouse handler.
    QTimer::singleShot(0, this, [this, moved, by] {
        if (by.isNull())
            rebuildScene();
        else
            m_doc->moveItems(moved, by);
    });
}

void TTemplateDesigner::itemResized(int index, QPointF byMm)
{
    // Deferred like drags, because the rebuild would delete the item whose handler is still
    // running.
    QTimer::singleShot(0, this, [this, index, byMm] { m_doc->resizeItems({index}, byMm); });
}

bool TTemplateDesigner::saveTemplate()
{
    try {
        m_doc->save();
    } catch (const TReportTemplateError &e) {
        TUi::get().message(e.message());
        // On failure the document stays modified and reject() keeps the dialog open.
        return false;
    }
    updateActions();
    return true;
}

void TTemplateDesigner::reject()
{
    if (m_doc->isModified()) {
        // Reached from Escape or the close button. Cancel and a failed save both keep the dialog
        // open; No closes and discards the edits.
        switch (TUi::get().questionOrCancel(QStringLiteral("单据模版已修改，是否保存？"))) {
        case TUi::Answer::Cancel: // back to the designer, the edits kept
            return;
        case TUi::Answer::Yes:
            if (!saveTemplate())
                return;
            break;
        case TUi::Answer::No:
            break;
        }
    }
    QDialog::reject();
}

void TTemplateDesigner::updateBackground()
{
    m_view->background = QImage();
    if (!m_background.image.isEmpty()) {
        // The image is read from its file each time. An unreadable file leaves a null image, and
        // nothing is drawn.
        QImageReader reader(m_background.image);
        reader.setAutoTransform(true);
        m_view->background = reader.read();
    }
    m_view->backgroundOffsetMm = m_background.offsetMm;
    m_view->showBackground = m_background.visible;
    m_scene->update();
    m_view->viewport()->update();
    // The background widgets in the panel are refilled as well.
    updatePanel();
}

void TTemplateDesigner::saveBackground()
{
    try {
        // Errors are shown and not thrown, so background changes stay in effect on screen even if
        // storing them failed.
        m_background.save(m_doc->path());
    } catch (const TReportTemplateError &e) {
        TUi::get().message(e.message());
    }
}

bool TTemplateDesigner::setBackgroundImage(const QString &file)
{
    QImageReader reader(file);
    const QByteArray format = reader.format();
    // Only what QImageReader reports as PNG or JPEG is accepted.
    if (!reader.canRead() || (format != "png" && format != "jpeg")) {
        TUi::get().message(
            QStringLiteral("“%1”不是 PNG 或 JPEG 图片。").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // The absolute path is stored, and the image is shown at once.
    m_background.image = QFileInfo(file).absoluteFilePath();
    m_background.visible = true;
    saveBackground();
    updateBackground();
    return true;
}

void TTemplateDesigner::setBackgroundOffset(QPointF mm)
{
    m_background.offsetMm = mm;
    saveBackground();
    updateBackground();
}

void TTemplateDesigner::clearBackground()
{
    // Image, offset and visibility are all reset to their defaults.
    m_background = TTemplateBackground();
    saveBackground();
    updateBackground();
}

void TTemplateDesigner::chooseBackground()
{
    // The file dialog starts in the template's folder.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择空白收据的扫描图或照片"), QFileInfo(m_doc->path()).absolutePath(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
    if (!file.isEmpty())
        setBackgroundImage(file);
}

void TTemplateDesigner::openCalibration()
{
    if (!m_settings)
        return;
    TPrinterCalibration dlg(*m_settings, m_doc->reportTemplate(), this);
    dlg.exec();
}

// ---------------------------------------------------------------------------------------------

TPrinterCalibration::TPrinterCalibration(TGlobal &settings, TReportTemplate paper, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_paper(std::move(paper))
{
    setObjectName(QStringLiteral("TPrinterCalibration"));
    setWindowTitle(QStringLiteral("打印机校准"));
    printer = new QComboBox(this);
    printer->setObjectName(QStringLiteral("printer"));
    // Editable, so a printer name not in the list can be typed.
    printer->setEditable(true);
    printer->addItems(QPrinterInfo::availablePrinterNames());
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty())
        printer->setCurrentText(def);
    const auto box = [this](const char *name) {
        auto *b = new QDoubleSpinBox(this);
        b->setObjectName(QString::fromLatin1(name));
        // Offsets are limited to ±30 mm in 0.5 mm steps.
        b->setRange(-30, 30);
        b->setDecimals(1);
        b->setSingleStep(0.5);
        b->setSuffix(QStringLiteral(" 毫米"));
        return b;
    };
    offsetX = box("offsetX");
    offsetY = box("offsetY");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("打印机"), printer);
    form->addRow(QStringLiteral("向右偏移 X"), offsetX);
    form->addRow(QStringLiteral("向下偏移 Y"), offsetY);
    auto *hint = new QLabel(
        QStringLiteral(
            "打印校准页，量出各十字中心到纸边的实际距离；\n"
            "偏移 = 十字旁标注的位置 − 量得的位置（例如标注 X=20，量得 21.5，则 X 填 -1.5）。\n"
            "偏移只在打印时使用，单据模版不会改变。"),
        this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print =
        buttons->addButton(QStringLiteral("打印校准页"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("printCalibration"));
    QPushButton *save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveOffset"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // Choosing another printer loads that printer's stored offset into the boxes. Values typed for
    // the previous printer are kept only if they were saved.
    connect(printer, &QComboBox::currentTextChanged, this, &TPrinterCalibration::loadOffset);
    connect(print, &QPushButton::clicked, this, [this] {
        // The offset is saved before printing, so the calibration page uses the values now in the
        // boxes.
        saveOffset();
        installPrinterNames();
        previewCalibrationPage(m_paper, &m_settings);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        saveOffset();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    loadOffset();
}

void TPrinterCalibration::loadOffset()
{
    const QPointF o = m_settings.printerOffset(printer->currentText());
    offsetX->setValue(o.x());
    offsetY->setValue(o.y());
}

void TPrinterCalibration::saveOffset()
{
    // A blank printer name is never stored.
    if (printer->currentText().trimmed().isEmpty())
        return;
    m_settings.setPrinterOffset(printer->currentText(),
                                QPointF(offsetX->value(), offsetY->value()));
}
