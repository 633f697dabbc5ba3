#pragma once

#include "print/report_template.h"
#include "print/template_background.h"

#include <QDialog>
#include <QGraphicsView>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QListWidget;
class TDemoDM;
class TGlobal;
class TTemplateDocument;
class TDesignerItem;
class TDesignerRuler;

// "修改单据模版": opens the designer on the template of the current print mode, with the rows
// now staged as sample data; "报表模板没有找到！" when the file is missing. A template that
// cannot be read throws TReportTemplateError (the default error display shows it).
void SpeedButton35Click(QWidget *parent, TDemoDM &dm, TGlobal &settings);

// The page of the designer: millimetre scene units, keys for stepping items.
class TDesignerView : public QGraphicsView {
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;

signals:
    // Arrow keys: move (plain), resize (Ctrl) or move the background (Alt), in millimetres.
    void step(QPointF byMm, Qt::KeyboardModifiers how);
    void deletePressed();
    void zoomBy(double factor);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void drawBackground(QPainter *p, const QRectF &rect) override;

public:
    // Set by the designer: what lies under the items.
    QSizeF paperMm;
    QMarginsF marginsMm;
    double bandHeightMm = 0;
    int bands = 1;
    QImage background;
    QPointF backgroundOffsetMm;
    bool showBackground = true;
};

// The visual template designer (modal): the page at scale with rulers and grid, the items to
// select, move and resize with mouse or arrow keys (0.5 mm, Shift 5 mm; Ctrl resizes), a
// property panel, staging columns to add as fields, copy, delete, undo/redo, zoom, save, the
// staged rows as sample data, the blank form as a background image, and the printer
// calibration.
class TTemplateDesigner : public QDialog {
    Q_OBJECT
public:
    // Throws TReportTemplateError when the file cannot be read. settings may be null (no
    // printer calibration then).
    TTemplateDesigner(const QString &templatePath, QList<TReportRow> sampleRows, TGlobal *settings,
                      QWidget *parent = nullptr);
    ~TTemplateDesigner() override;

    TTemplateDocument *document() const { return m_doc; }
    TDesignerView *view() const { return m_view; }
    QList<int> selectedItems() const;
    void selectItems(const QList<int> &indexes);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int sampleRow() const { return m_sample; }
    void setSampleRow(int row);
    // The text an item shows with the current sample row.
    QString shownText(int index) const;
    const TTemplateBackground &background() const { return m_background; }
    // Sets and remembers the background (beside the template); a file that is no image is
    // refused with a message. False when refused.
    bool setBackgroundImage(const QString &file);
    void setBackgroundOffset(QPointF mm);
    void clearBackground();

    // Writes the template; errors are shown. True when saved.
    bool saveTemplate();

    // Called by the scene's items.
    void itemDragged(int index, QPointF byMm);
    void itemResized(int index, QPointF byMm);

protected:
    void reject() override;

private:
    void buildUi();
    void rebuildScene();
    void updatePanel();
    void applyPanel();
    void addField(const QString &column);
    void addKind(TReportItem::Kind kind);
    void onStep(QPointF byMm, Qt::KeyboardModifiers how);
    void updateActions();
    void updateBackground();
    void saveBackground();
    void chooseBackground();
    void openCalibration();

    TTemplateDocument *m_doc;
    QList<TReportRow> m_rows;
    TGlobal *m_settings;
    TTemplateBackground m_background;
    int m_sample = 0;
    double m_zoom = 1.0;
    bool m_updating = false;
    QList<int> m_selection;

    TDesignerView *m_view;
    QGraphicsScene *m_scene;
    TDesignerRuler *m_hruler;
    TDesignerRuler *m_vruler;
    QList<TDesignerItem *> m_items;

    QAction *m_save, *m_undo, *m_redo, *m_copy, *m_delete;
    QComboBox *m_zoomBox;
    QLabel *m_sampleLabel;
    QAction *m_prevSample, *m_nextSample;

    // property panel
    QLabel *m_kind;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h;
    QLabel *m_wLabel, *m_hLabel;
    QLineEdit *m_text;
    QComboBox *m_family;
    QDoubleSpinBox *m_size;
    QCheckBox *m_bold, *m_wrap;
    QComboBox *m_align, *m_valign, *m_style;
    QDoubleSpinBox *m_pen;
    QListWidget *m_columns;
    QCheckBox *m_showBg;
    QDoubleSpinBox *m_bgX, *m_bgY;
};

// Per-printer feed offset: choose the printer, set x/y in millimetres, print the calibration
// page on the template's paper, save into the settings.
class TPrinterCalibration : public QDialog {
    Q_OBJECT
public:
    TPrinterCalibration(TGlobal &settings, TReportTemplate paper, QWidget *parent = nullptr);

    QComboBox *printer;
    QDoubleSpinBox *offsetX, *offsetY;
    void loadOffset();
    void saveOffset();

private:
    TGlobal &m_settings;
    TReportTemplate m_paper;
};
