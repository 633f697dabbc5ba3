/*
 * Previews a customer sheet before import and lets the clerk adjust how it is read. m_import, a
 * TCustomerImport, holds the sheet, the column-to-field mapping and each row's verdict;
 * TImportRowModel shows its rows through a reference, and TVerdictFilter hides rows by verdict.
 * Every change (encoding, heading row, a column's field) goes to m_import first; then
 * buildMapping(), when the columns may differ, and refresh() bring the combos, grid, counts and
 * buttons in line. Confirming stores through m_import.store() and accepts the dialog; the rows not
 * imported can be written to a .csv with their reasons.
 */
#include "master/widgets/TCustomerImportDialog.h"

#include "core/TUi.h"
#include "core/safe_file.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Grid columns: row number, verdict, one per import field in TImportField order, then the reason;
// Columns is their count, and the widths array in the constructor holds one width per column.
enum Column { RowNumber, Verdict, FirstField, Reason = FirstField + kImportFieldCount, Columns };

// Cells are shown cut short: a sheet may hold megabytes in one cell, which no grid should lay
// out.
constexpr int kShownLength = 120;

// A 300-character cell shows its first 120 characters and an ellipsis; 120 or fewer show
// unchanged.
QString shown(const QString &text)
{
    return text.size() > kShownLength ? text.left(kShownLength) + QStringLiteral("…") : text;
}

// Colours the verdict and reason text: green for new, blue for update, grey for unchanged, red for
// every other verdict.
QColor verdictColor(TImportVerdict v)
{
    switch (v) {
    case TImportVerdict::New:
        return QColor(0x00, 0x70, 0x20);
    case TImportVerdict::Update:
        return QColor(0x00, 0x40, 0xC0);
    case TImportVerdict::Same:
        return QColor(0x70, 0x70, 0x70);
    default:
        return QColor(0xC0, 0x00, 0x00);
    }
}

// In the item order of cbShow, so the combo's index casts straight to Show.
enum class Show { All, Imported, Rejected };

} // namespace

// The rows of an import with their verdicts, as the preview grid shows them.
class TImportRowModel : public QAbstractTableModel {
public:
    // Keeps only a reference, so the import must outlive the model, as the dialog's m_import does;
    // after the import changes, reload() must be called.
    TImportRowModel(const TCustomerImport &import, QObject *parent)
        : QAbstractTableModel(parent), m_import(import)
    {
    }
    // A full reset is the only notification, since the row count, values and verdicts may all
    // change with any setting of the import.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_import.rows().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == RowNumber)
            return QStringLiteral("行号");
        if (section == Verdict)
            return QStringLiteral("结果");
        if (section == Reason)
            return QStringLiteral("说明");
        // Columns from FirstField up to Reason map to the import fields in order.
        return importFieldCaption(TImportField(section - FirstField));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const TImportRow &row = m_import.rows().at(index.row());
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            if (c == RowNumber)
                return row.sheetRow;
            if (c == Verdict)
                return importVerdictText(row.verdict);
            if (c == Reason)
                return shown(row.reason);
            // Any other column is a field column; its value index is the column minus FirstField.
            return shown(row.values[size_t(c - FirstField)]);
        case Qt::ToolTipRole:
            // The full reason, at most 2000 characters; a cut-short field value shows only its
            // length in characters, never its whole text.
            if (c == Reason && !row.reason.isEmpty())
                return row.reason.size() > 2000 ? row.reason.left(2000) : row.reason;
            if (c >= FirstField && c < Reason &&
                row.values[size_t(c - FirstField)].size() > kShownLength)
                return QStringLiteral("共%1个字").arg(row.values[size_t(c - FirstField)].size());
            return {};
        case Qt::ForegroundRole:
            if (c == Verdict || c == Reason)
                return verdictColor(row.verdict);
            return {};
        case Qt::UserRole:
            // The verdict as a number, read by TVerdictFilter so filtering does not depend on the
            // shown text.
            return int(row.verdict);
        default:
            return {};
        }
    }

private:
    const TCustomerImport &m_import;
};

namespace {

class TVerdictFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setShow(Show s)
    {
        m_show = s;
        // Re-runs filterAcceptsRow for the source rows so the grid follows the new choice.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        if (m_show == Show::All)
            return true;
        // Reads the verdict from the source model's Verdict column; Imported keeps New and Update
        // rows, Rejected keeps the rows importRejected() accepts.
        const auto v =
            TImportVerdict(sourceModel()->index(row, Verdict).data(Qt::UserRole).toInt());
        const bool imported = v == TImportVerdict::New || v == TImportVerdict::Update;
        return m_show == Show::Imported ? imported : importRejected(v);
    }

private:
    Show m_show = Show::All;
};

} // namespace

TCustomerImportDialog::TCustomerImportDialog(db::Database &db, const QString &path, TSheet sheet,
                                             TCsvEncoding used, QWidget *parent)
    : QDialog(parent), m_db(db), m_path(path), m_import(db)
{
    setObjectName(QStringLiteral("TCustomerImportDialog"));
    setWindowTitle(QStringLiteral("导入客户"));
    m_import.setSheet(std::move(sheet));

    lbFile = new QLabel(QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(path)), this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    cbEncoding = new QComboBox(this);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItem(QStringLiteral("UTF-8"), int(TCsvEncoding::Utf8));
    cbEncoding->addItem(QStringLiteral("GBK/GB18030"), int(TCsvEncoding::Gb18030));
    // UTF-16 gets an item only when detection found it, since readCsv never takes it as a choice.
    if (used == TCsvEncoding::Utf16)
        cbEncoding->addItem(QStringLiteral("UTF-16"), int(TCsvEncoding::Utf16));
    // Unknown selects GBK/GB18030, the encoding the text was read in; an encoding with no item
    // gives index -1, an empty selection.
    cbEncoding->setCurrentIndex(
        cbEncoding->findData(int(used == TCsvEncoding::Unknown ? TCsvEncoding::Gb18030 : used)));
    lbEncodingHint = new QLabel(this);
    lbEncodingHint->setObjectName(QStringLiteral("lbEncodingHint"));
    lbEncodingHint->setWordWrap(true);
    if (used == TCsvEncoding::Unknown) {
        lbEncodingHint->setText(QStringLiteral("无法识别文件的文字编码（既不是 UTF-8，也不是 "
                                               "GBK）。现按 GBK 读取，有乱码的行不会导入；"
                                               "可在左边换一种编码。"));
        lbEncodingHint->setStyleSheet(QStringLiteral("color: #c00000;"));
    } else {
        lbEncodingHint->setText(QStringLiteral("已自动识别为 %1，如有乱码可在左边换一种编码。")
                                    .arg(cbEncoding->currentText()));
    }
    // Decided by the suffix, ignoring case; for a workbook the whole encoding row stays hidden.
    const bool csv =
        QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
    auto *encodingRow = new QHBoxLayout;
    auto *encodingLabel = new QLabel(QStringLiteral("文字编码："), this);
    encodingLabel->setBuddy(cbEncoding);
    encodingRow->addWidget(encodingLabel);
    encodingRow->addWidget(cbEncoding);
    encodingRow->addWidget(lbEncodingHint, 1);
    for (QWidget *w : {static_cast<QWidget *>(encodingLabel), static_cast<QWidget *>(cbEncoding),
                       static_cast<QWidget *>(lbEncodingHint)})
        w->setVisible(csv);

    auto *mappingBox = new QGroupBox(QStringLiteral("列对应（表格中的列 → 客户资料）"), this);
    auto *scroll = new QScrollArea(mappingBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(110);
    // The widget whose children buildMapping() deletes and rebuilds.
    m_mapping = new QWidget(scroll);
    scroll->setWidget(m_mapping);
    cbHeading = new QCheckBox(QStringLiteral("第一行是表头（不导入）"), mappingBox);
    cbHeading->setObjectName(QStringLiteral("cbHeading"));
    auto *mappingLayout = new QVBoxLayout(mappingBox);
    mappingLayout->addWidget(cbHeading);
    mappingLayout->addWidget(scroll);

    cbShow = new QComboBox(this);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    cbShow->addItems(
        {QStringLiteral("全部行"), QStringLiteral("导入的行"), QStringLiteral("不导入的行")});
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    auto *showRow = new QHBoxLayout;
    auto *showLabel = new QLabel(QStringLiteral("显示："), this);
    showLabel->setBuddy(cbShow);
    showRow->addWidget(showLabel);
    showRow->addWidget(cbShow);
    showRow->addWidget(lbSummary, 1);

    m_model = new TImportRowModel(m_import, this);
    auto *filter = new TVerdictFilter(this);
    m_filter = filter;
    m_filter->setSourceModel(m_model);
    gridPreview = new QTableView(this);
    gridPreview->setObjectName(QStringLiteral("gridPreview"));
    gridPreview->setModel(m_filter);
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->setWordWrap(false);
    gridPreview->verticalHeader()->hide();
    gridPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridPreview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    gridPreview->horizontalHeader()->setStretchLastSection(true);
    const int widths[Columns] = {48, 64, 100, 80, 100, 150, 100, 100, 140, 120};
    for (int c = 0; c < Columns; ++c)
        gridPreview->setColumnWidth(c, widths[c]);

    btnExport = new QPushButton(QStringLiteral("导出未导入的行…"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnImport = new QPushButton(QStringLiteral("确定导入"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnImport->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnExport);
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFile);
    layout->addLayout(encodingRow);
    layout->addWidget(mappingBox);
    layout->addLayout(showRow);
    layout->addWidget(gridPreview, 1);
    layout->addLayout(buttons);
    resize(1040, 640);

    // Connected after the initial setCurrentIndex, so building the dialog does not re-read the
    // file.
    connect(cbEncoding, &QComboBox::currentIndexChanged, this,
            &TCustomerImportDialog::cbEncodingChange);
    connect(cbHeading, &QCheckBox::clicked, this, &TCustomerImportDialog::cbHeadingClick);
    // The lambda holds the TVerdictFilter pointer, because m_filter is typed as the base class and
    // has no setShow.
    connect(cbShow, &QComboBox::currentIndexChanged, this,
            [filter](int i) { filter->setShow(Show(i)); });
    connect(btnExport, &QPushButton::clicked, this, &TCustomerImportDialog::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &TCustomerImportDialog::btnImportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The mapping reads the columns and headings of m_import, and refresh() sets the combos that
    // buildMapping() made, so this order is needed.
    offerHeading();
    buildMapping();
    refresh();
}

TCustomerImportDialog::~TCustomerImportDialog() = default;

void TCustomerImportDialog::offerHeading()
{
    // Only where no headings were recognised: a sheet of bare rows, or headings the program
    // does not know, which must not be imported as a customer.
    cbHeading->setChecked(false);
    // setChecked gives no clicked signal, so the import's heading row is left as it is; the box
    // shows only when rows exist and no heading row was found.
    cbHeading->setVisible(m_import.headingRow() < 0 && !m_import.rows().isEmpty());
}

void TCustomerImportDialog::buildMapping()
{
    // Deletes every child of m_mapping, the previous grid layout included, so a new QGridLayout
    // can be set on it; the old pointers in cbField are then dangling and cleared.
    const QObjectList old = m_mapping->children();
    qDeleteAll(old);
    cbField.clear();
    auto *grid = new QGridLayout(m_mapping);
    grid->setContentsMargins(0, 0, 0, 0);
    // Four label and combo pairs per grid row: column c goes to grid row c/4, grid columns 2(c%4)
    // and 2(c%4)+1; column 5 lands in row 1, grid columns 2 and 3.
    constexpr int kPerRow = 4;
    for (int c = 0; c < m_import.columnCount(); ++c) {
        auto *combo = new QComboBox(m_mapping);
        combo->setObjectName(QStringLiteral("cbField%1").arg(c));
        combo->addItem(QStringLiteral("（不导入）"), -1);
        for (int f = 0; f < kImportFieldCount; ++f)
            combo->addItem(importFieldCaption(TImportField(f)), f);
        // Selects the item whose data equals the column's field; the item with data -1 stands for
        // 不导入.
        combo->setCurrentIndex(combo->findData(m_import.fieldOfColumn(c)));
        auto *label = new QLabel(shown(m_import.heading(c)) + QStringLiteral(" →"), m_mapping);
        label->setBuddy(combo);
        grid->addWidget(label, c / kPerRow, 2 * (c % kPerRow), Qt::AlignRight);
        grid->addWidget(combo, c / kPerRow, 2 * (c % kPerRow) + 1);
        // activated fires only on the clerk's choice, not on the setCurrentIndex calls in
        // refresh(); c is captured by value.
        connect(combo, &QComboBox::activated, this, [this, c] { cbFieldChange(c); });
        cbField << combo;
    }
    grid->setColumnStretch(2 * kPerRow, 1); // the pairs stay together on the left
    if (m_import.columnCount() == 0)
        grid->addWidget(new QLabel(QStringLiteral("文件中没有数据。"), m_mapping), 0, 0);
}

void TCustomerImportDialog::refresh()
{
    // A field taken by another column leaves the column that had it.
    for (int c = 0; c < cbField.size(); ++c) {
        // Keeps the combo quiet while it is set back to what m_import holds.
        QSignalBlocker block(cbField[c]);
        cbField[c]->setCurrentIndex(cbField[c]->findData(m_import.fieldOfColumn(c)));
    }
    m_model->reload();
    const int added = m_import.count(TImportVerdict::New);
    const int updated = m_import.count(TImportVerdict::Update);
    const int rejected = m_import.rejectedCount();
    QString summary = QStringLiteral("共%1行：新增%2户，更新%3户，无变化%4户，不导入%5行")
                          .arg(m_import.rows().size())
                          .arg(added)
                          .arg(updated)
                          .arg(m_import.count(TImportVerdict::Same))
                          .arg(rejected);
    // Without a column mapped to Hh the summary asks for a 户号 column, unless the sheet has no
    // columns at all.
    bool hasHh = false;
    for (int c = 0; c < m_import.columnCount(); ++c)
        hasHh = hasHh || m_import.fieldOfColumn(c) == int(TImportField::Hh);
    if (m_import.columnCount() > 0 && !hasHh)
        summary += QStringLiteral("。请为“户号”选择一列");
    lbSummary->setText(summary + QStringLiteral("。"));
    // Import needs at least one New or Update row; export needs at least one rejected row.
    btnImport->setEnabled(added + updated > 0);
    btnExport->setEnabled(rejected > 0);
}

void TCustomerImportDialog::cbEncodingChange()
{
    const auto encoding = TCsvEncoding(cbEncoding->currentData().toInt());
    // Re-reads the whole file in the chosen encoding and replaces the sheet in m_import; its
    // columns and headings may differ, so the heading offer and the mapping are rebuilt.
    m_import.setSheet(readSheet(m_path, encoding));
    offerHeading();
    // Clears the red style that an undetected encoding set.
    lbEncodingHint->setStyleSheet(QString());
    lbEncodingHint->setText(QStringLiteral("按 %1 读取。").arg(cbEncoding->currentText()));
    buildMapping();
    refresh();
}

void TCustomerImportDialog::cbHeadingClick()
{
    // Checked makes index 0, the first row, the heading; unchecked gives -1, no heading. The
    // headings label the mapping, so it is rebuilt.
    m_import.setHeadingRow(cbHeading->isChecked() ? 0 : -1);
    buildMapping();
    refresh();
}

void TCustomerImportDialog::cbFieldChange(int column)
{
    // Takes the field from the item's data, -1 for 不导入; refresh() then resets any other combo
    // whose column lost this field.
    m_import.setFieldOfColumn(column, cbField.at(column)->currentData().toInt());
    refresh();
}

void TCustomerImportDialog::btnExportClick()
{
    // Proposes 未导入的客户_ plus the base name in the documents folder; completeBaseName drops only the
    // last suffix, so a.b.xlsx gives a.b.
    const QString proposal =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(
                QStringLiteral("未导入的客户_%1.csv").arg(QFileInfo(m_path).completeBaseName()));
    QString file = TUi::get().saveFileName(QStringLiteral("导出未导入的行"), proposal,
                                           QStringLiteral("CSV 文件 (*.csv)"));
    if (file.isEmpty())
        return;
    // A name without a suffix gets .csv; any suffix the clerk typed is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    QString error;
    // A failed write only shows a message; the dialog stays open.
    if (!writeFileWhole(file, m_import.rejectedCsv(), &error))
        TUi::get().message(
            QStringLiteral("无法保存“%1”：%2").arg(QDir::toNativeSeparators(file), error));
}

void TCustomerImportDialog::btnImportClick()
{
    // Stored before accept(), so stored() already holds the result when the caller reads it.
    m_stored = m_import.store();
    accept();
}
