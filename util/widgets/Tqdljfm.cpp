/*
 * A folder picker built on two QFileSystemModel views: the tree shows folders of the drive chosen
 * in the combo box, and the list shows the *.mdb files of the tree's current folder, following it
 * through folderShown(). showFolder() is the single path that keeps combo, tree root, current
 * folder and file list in step. "确定&Y" runs its checks in a fixed order (folder exists, drive
 * ready and writable, not the program folder, folder writable), stores the folder and accepts; the
 * caller reads folder() after the dialog ends.
 */
#include "util/widgets/Tqdljfm.h"

#include "core/TUi.h"
#include "util/backup_engine.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTreeView>

namespace {
// Title of the error boxes raised by refuse() for drive and write problems.
const QString kDriveTitle = QStringLiteral("澄远软件提示");

// Chooses between the two read-only messages in driveProblem(); the type is lowercased so "UDF"
// and "udf" match alike.
bool isOpticalFileSystem(const QByteArray &type)
{
    const QByteArray t = type.toLower();
    return t == "iso9660" || t == "udf" || t == "cdfs";
}
} // namespace

Tqdljfm::Tqdljfm(const QString &programDir, const QString &startFolder, QWidget *parent)
    : QDialog(parent), m_programDir(programDir)
{
    setObjectName(QStringLiteral("qdljfm"));
    setWindowTitle(QStringLiteral("确定路径"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // Item data keeps the unconverted rootPath(), because showFolder() finds the drive again with
    // findData() on QStorageInfo::rootPath().
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid())
            continue;
        const QString root = QDir::toNativeSeparators(v.rootPath());
        const QString name = v.displayName() == v.rootPath()
                                 ? root
                                 : QStringLiteral("%1  [%2]").arg(root, v.displayName());
        DriveComboBox1->addItem(name, v.rootPath());
    }

    m_dirs = new QFileSystemModel(this);
    // Folders only; QDir::Drives lets drive roots appear as entries too.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path makes the model cover every drive, so index() resolves any path
    // showFolder() is given.
    m_dirs->setRootPath(QString());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_dirs);
    // Only the name column stays; size, type and date columns are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();

    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files);
    m_files->setNameFilters({QStringLiteral("*.mdb")});
    // Files not matching *.mdb are hidden rather than shown greyed out.
    m_files->setNameFilterDisables(false);
    FileListBox1 = new QListView(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setModel(m_files);
    FileListBox1->setFocusPolicy(Qt::NoFocus); // for information only
    FileListBox1->setSelectionMode(QAbstractItemView::NoSelection);

    BitBtn1 = new QPushButton(QStringLiteral("新建文件夹"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Keeps Enter on the default button "确定&Y" even while this button has focus.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("确定&Y"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(DriveComboBox1, 0, 0);
    grid->addWidget(DirectoryListBox1, 1, 0);
    grid->addWidget(FileListBox1, 0, 1, 2, 1);
    grid->addWidget(BitBtn1, 2, 0);
    grid->addWidget(BitBtn2, 2, 1);
    grid->setRowStretch(1, 1);
    DirectoryListBox1->setMinimumSize(260, 280);
    FileListBox1->setMinimumWidth(180);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The selection model exists only after setModel(), so this connection must follow it.
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { folderShown(); });
    connect(DriveComboBox1, &QComboBox::activated, this, &Tqdljfm::DriveComboBox1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &Tqdljfm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tqdljfm::BitBtn2Click);

    QString start = startFolder;
    // A start folder that is missing or not a directory falls back to the program folder.
    if (!QFileInfo(start).isDir())
        start = QFileInfo(programDir).absoluteFilePath();
    showFolder(start);
}

void Tqdljfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

QString Tqdljfm::shownFolder() const
{
    // With no current item this returns an empty string, which BitBtn2Click() then refuses as a
    // missing path.
    return m_dirs->filePath(DirectoryListBox1->currentIndex());
}

void Tqdljfm::showFolder(const QString &path)
{
    // The tree root becomes the path's drive root, so the tree only ever shows one drive; the
    // combo keeps its item if that drive is not listed.
    const QString clean = QFileInfo(path).absoluteFilePath();
    const QStorageInfo drive(clean);
    const int i = DriveComboBox1->findData(drive.rootPath());
    if (i >= 0)
        DriveComboBox1->setCurrentIndex(i);
    DirectoryListBox1->setRootIndex(m_dirs->index(drive.rootPath()));
    const QModelIndex index = m_dirs->index(clean);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
    DirectoryListBox1->expand(index);
    folderShown();
}

void Tqdljfm::folderShown()
{
    const QString shown = shownFolder();
    // The list's root must be the index returned for the new root path, otherwise the list keeps
    // showing the old folder.
    FileListBox1->setRootIndex(m_files->setRootPath(shown));
}

QString Tqdljfm::driveProblem(const QStorageInfo &drive) const
{
    // Checks run in order: a missing or unready medium wins over read-only, so an empty drive
    // never gets a read-only message.
    if (!drive.isValid() || !drive.isReady())
        return QStringLiteral("驱动器内没有磁盘!");
    if (drive.isReadOnly())
        return isOpticalFileSystem(drive.fileSystemType())
                   ? QStringLiteral("光盘是只读的存储器，不能保存!")
                   : QStringLiteral("软盘不可写，请检查软盘是否写保护!");
    return {};
}

void Tqdljfm::refuse(const QString &text)
{
    TUi::get().messageBox(kDriveTitle, text, TUi::Icon::Error);
}

void Tqdljfm::selectDrive(const QString &rootPath)
{
    showFolder(rootPath);
}

void Tqdljfm::DriveComboBox1Change(int index)
{
    const QString root = DriveComboBox1->itemData(index).toString();
    const QString problem = driveProblem(QStorageInfo(root));
    if (!problem.isEmpty()) {
        // Back to the system drive, as a drive without medium or write access is no choice.
        selectDrive(QDir::rootPath());
        refuse(problem);
        return;
    }
    selectDrive(root);
}

void Tqdljfm::BitBtn1Click()
{
    const QString name =
        TUi::get().inputText(QStringLiteral("新建文件夹"), QStringLiteral("新文件夹名称："));
    // Cancel gives an empty name; separators and dot names are refused so the new folder is always
    // a direct child of the shown folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." ||
        name == u"..")
        return;
    QDir shown(shownFolder());
    if (shown.mkdir(name)) // a failure is not reported; the tree shows what is there
        showFolder(shown.filePath(name));
}

void Tqdljfm::BitBtn2Click()
{
    const QString shown = shownFolder();
    if (!QFileInfo(shown).isDir()) {
        TUi::get().messageBox(QStringLiteral("提示"), QStringLiteral("路径不存在，不能备份！"),
                              TUi::Icon::None);
        return;
    }
    const QString problem = driveProblem(QStorageInfo(shown));
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    // Only the ProgramFolder state is refused here; any other state goes on to the write check.
    if (backup::prepareFolder(shown, m_programDir) == backup::FolderState::ProgramFolder) {
        TUi::get().messageBox(QStringLiteral("提示"), QStringLiteral("备份路径不对，不能备份！"),
                              TUi::Icon::None);
        return;
    }
    if (!backup::isWritableFolder(shown)) {
        refuse(QStringLiteral("路径不可写，不能备份！"));
        return;
    }
    QString result = QDir::toNativeSeparators(shown);
    // A drive root keeps its letter only ("D:"); the backup file is then D:\vyqDemo.mdb.
    if (result.size() > 1 && result.endsWith(QDir::separator()))
        result = result.left(2);
    m_folder = result;
    accept();
}
