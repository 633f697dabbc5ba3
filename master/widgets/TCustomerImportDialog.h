#pragma once

#include "master/customer_import.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class TImportRowModel;

// "导入客户": the preview of a customer sheet. The clerk sees which column feeds which field
// (and may change it), every row's verdict, and confirms; only then are the customers stored.
// The rows left out can be saved with their reasons.
class TCustomerImportDialog : public QDialog {
    Q_OBJECT
public:
    // sheet: the file at path as read in encoding used (a .csv; ignored for workbooks).
    TCustomerImportDialog(db::Database &db, const QString &path, TSheet sheet, TCsvEncoding used,
                          QWidget *parent = nullptr);
    ~TCustomerImportDialog() override;

    const TCustomerImport &import() const { return m_import; }
    // What store() stored once the clerk confirmed.
    TCustomerStore::Imported stored() const { return m_stored; }

    QLabel *lbFile;         // the file
    QComboBox *cbEncoding;  // 文字编码 (.csv only)
    QLabel *lbEncodingHint; // what detection found
    QCheckBox *cbHeading;   // 第一行是表头（不导入）, when no headings were recognised
    QList<QComboBox *> cbField; // per sheet column: the field it feeds
    QComboBox *cbShow;          // 显示: 全部行 / 导入的行 / 不导入的行
    QTableView *gridPreview;    // the rows with their verdicts
    QLabel *lbSummary;          // the counts
    QPushButton *btnExport;     // 导出未导入的行…
    QPushButton *btnImport;     // 确定导入
    QPushButton *btnCancel;     // 取消

    void cbEncodingChange();
    void cbHeadingClick();
    void cbFieldChange(int column);
    void btnExportClick();
    void btnImportClick();

private:
    void offerHeading();
    void buildMapping();
    void refresh();

    db::Database &m_db;
    QString m_path;
    TCustomerImport m_import;
    TCustomerStore::Imported m_stored;
    TImportRowModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QWidget *m_mapping = nullptr;
};
