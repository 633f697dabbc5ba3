#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QListView;
class QPushButton;
class QStorageInfo;
class QTreeView;

// The folder picker "确定路径": drives, the folder tree of the chosen drive and the database
// files of the shown folder. "确定&Y" takes the shown folder only when a backup can be written
// there: it exists, its drive is ready and writable, it is not the program's own folder.
class Tqdljfm : public QDialog {
    Q_OBJECT
public:
    Tqdljfm(const QString &programDir, const QString &startFolder, QWidget *parent = nullptr);

    // The folder taken by "确定&Y" (native separators; a drive root as "D:").
    QString folder() const { return m_folder; }
    // The folder shown in the tree.
    QString shownFolder() const;
    void showFolder(const QString &path);

    QComboBox *DriveComboBox1;    // drives
    QTreeView *DirectoryListBox1; // folders
    QListView *FileListBox1;      // *.mdb of the shown folder
    QPushButton *BitBtn1;         // 新建文件夹
    QPushButton *BitBtn2;         // 确定&Y

    void BitBtn1Click();
    void BitBtn2Click();
    void DriveComboBox1Change(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The drive check's message for a drive a backup cannot be written to; empty when fine.
    QString driveProblem(const QStorageInfo &drive) const;
    void refuse(const QString &text);
    void selectDrive(const QString &rootPath);
    void folderShown();

    QString m_programDir;
    QString m_folder;
    QFileSystemModel *m_dirs;
    QFileSystemModel *m_files;
};
