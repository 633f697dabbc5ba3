/*
 * Dialog that backs up the books to the default folder or a chosen one and restores them from a
 * backup file. The path field takes only typed ASCII letters and digits, which the key and
 * input-method filter enforces, while the "..." picker fills it directly. Backup checks the folder
 * first, then dumps the server database or copies the local one with progress. Restore picks a
 * file, asks for confirmation and restores through the server or the local engine. While either
 * runs on the GUI thread, setBusy locks the controls and refuses closing, and keepPainting keeps
 * the window drawn; runExitBackup makes the automatic backup of local books at exit.
 */
#include "util/widgets/TFormxtbf.h"

#include "core/TUi.h"
#include "db/TDemoDM.h"
#include "util/backup_engine.h"
#include "util/server_backup.h"
#include "util/widgets/Tqdljfm.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Title of every message this dialog shows.
const QString kTitle = QStringLiteral("提示");

// Only ASCII digits and letters: separators, colons, dots and spaces are refused when typed.
bool allowedPathChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Typed text of a key press that the path field refuses. Keys without text, control
// characters (Backspace, Tab, Enter) and shortcuts always pass.
bool refusedTyping(const QKeyEvent *e)
{
    // Presses with Ctrl, Alt or Meta pass untouched, so pasting and other shortcuts reach the
    // field.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = e->text();
    if (text.isEmpty())
        return false;
    // A control character anywhere lets the whole press through, e.g. Backspace "\b", Tab "\t" or
    // Return "\r".
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    // One disallowed character refuses the whole press: "a" passes, "-" is refused.
    for (const QChar c : text)
        if (!allowedPathChar(c))
            return true;
    return false;
}

// Pumps paint events while a copy runs on this thread; clicks and keys wait.
void keepPainting()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TFormxtbf::TFormxtbf(TDemoDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Formxtbf"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RadioButton1 = new QRadioButton(QStringLiteral("备份到系统默认路径"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("备份到指定路径"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto *label = new QLabel(QStringLiteral("路径:"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    // The field and its "..." button start disabled because the default-folder choice starts
    // checked.
    Edit1->setEnabled(false);
    Edit1->installEventFilter(this);
    label->setBuddy(Edit1);
    BitBtn4 = new QPushButton(QStringLiteral("..."), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setEnabled(false);
    BitBtn4->setFixedWidth(32);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    BitBtn1 = new QPushButton(QStringLiteral("备份"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("恢复"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // No button becomes the dialog's default, so Enter in the path field clicks nothing.
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setAutoDefault(false);

    auto *path = new QHBoxLayout;
    path->addWidget(label);
    path->addWidget(Edit1, 1);
    path->addWidget(BitBtn4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addLayout(path);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // The field shows the default folder with native separators.
    Edit1->setText(QDir::toNativeSeparators(backup::defaultFolder(m_dm.programDir())));
    connect(RadioButton1, &QRadioButton::clicked, this, &TFormxtbf::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFormxtbf::RadioButton2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormxtbf::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormxtbf::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormxtbf::BitBtn2Click);
    // Escape and the title bar's close also end in the overridden reject, so all three are ignored
    // while busy.
    connect(BitBtn3, &QPushButton::clicked, this, &TFormxtbf::reject);
}

void TFormxtbf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the program shows the dialog, as opposed to the window system restoring it, the
    // field returns to the default folder; the radio buttons keep their state.
    if (!event->spontaneous())
        Edit1->setText(QDir::toNativeSeparators(backup::defaultFolder(m_dm.programDir())));
}

bool TFormxtbf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::KeyPress && refusedTyping(static_cast<QKeyEvent *>(event))) {
            QApplication::beep();
            return true;
        }
        // Input methods commit their text through InputMethod events, not key presses; a commit
        // with any disallowed character, such as Chinese text, is refused whole.
        if (event->type() == QEvent::InputMethod) {
            const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
            if (std::any_of(commit.begin(), commit.end(),
                            [](QChar c) { return !allowedPathChar(c); })) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormxtbf::reject()
{
    if (!m_busy) // a copy in progress finishes first
        QDialog::reject();
}

QString TFormxtbf::folder() const
{
    // The field's text is resolved against the program folder; backup, the folder picker and
    // restore all start from this result.
    return backup::resolveFolder(Edit1->text(), m_dm.programDir());
}

void TFormxtbf::tell(const QString &text, bool information)
{
    // true gives the information icon, false no icon.
    TUi::get().messageBox(kTitle, text, information ? TUi::Icon::Information : TUi::Icon::None);
}

void TFormxtbf::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2),
                       static_cast<QWidget *>(BitBtn3), static_cast<QWidget *>(RadioButton1),
                       static_cast<QWidget *>(RadioButton2)})
        w->setEnabled(!busy);
    // The path field and picker come back only when the chosen-folder option is checked, so
    // leaving busy restores the state the radio buttons set.
    Edit1->setEnabled(!busy && RadioButton2->isChecked());
    BitBtn4->setEnabled(!busy && RadioButton2->isChecked());
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(busy);
    // Painted once before the work blocks, so the disabled buttons and the bar appear at once.
    if (busy)
        keepPainting();
}

void TFormxtbf::progress(int done, int total)
{
    // With total 0 the range becomes 0..1 rather than 0..0, which QProgressBar would show as a
    // busy indicator.
    ProgressBar1->setMaximum(qMax(total, 1));
    ProgressBar1->setValue(done);
    keepPainting();
}

void TFormxtbf::RadioButton1Click()
{
    // Acts only once the button is checked.
    if (!RadioButton1->isChecked())
        return;
    Edit1->setText(QDir::toNativeSeparators(backup::defaultFolder(m_dm.programDir())));
    Edit1->setEnabled(false);
    BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click()
{
    if (!RadioButton2->isChecked())
        return;
    Edit1->setEnabled(true);
    BitBtn4->setEnabled(true);
    Edit1->setFocus();
}

void TFormxtbf::BitBtn4Click()
{
    // The picker starts at the currently resolved folder; its result replaces the field text only
    // when accepted.
    Tqdljfm picker(m_dm.programDir(), folder(), this);
    if (picker.exec() == QDialog::Accepted)
        Edit1->setText(picker.folder());
}

void TFormxtbf::BitBtn1Click()
{
    const QString target = folder();
    // Missing and program-folder targets are refused with a message before anything is written.
    switch (backup::prepareFolder(target, m_dm.programDir())) {
    case backup::FolderState::Missing:
        tell(QStringLiteral("路径不存在，不能备份！"), false);
        return;
    case backup::FolderState::ProgramFolder:
        tell(QStringLiteral("备份路径不对，不能备份！"), false);
        return;
    case backup::FolderState::Ok:
        break;
    }
    setBusy(true);
    try {
        // The server dump reports no progress, so the bar stays at 0 until it ends.
        if (m_dm.onServer())
            serverbackup::dump(m_dm.db(), serverbackup::backupFile(target));
        else
            backup::copyDatabase(m_dm.db(), backup::backupFile(target),
                                 [this](int done, int total) { progress(done, total); });
    } catch (const std::exception &e) {
        setBusy(false);
        // A TUserError shows its own message, any other exception its what() text.
        const auto *u = dynamic_cast<const TUserError *>(&e);
        tell(QStringLiteral("数据备份出错，请确定退出了所有应用程序！\n") +
                 (u ? u->message() : QString::fromUtf8(e.what())),
             true);
        return;
    }
    setBusy(false);
    tell(QStringLiteral("数据备份完毕"), true);
    accept();
}

void TFormxtbf::BitBtn2Click()
{
    QString dir = folder();
    // A field that does not name an existing folder falls back to the default folder for the file
    // dialog.
    if (!QFileInfo(dir).isDir())
        dir = backup::defaultFolder(m_dm.programDir());
    const QString file =
        TUi::get().openFileName(QStringLiteral("选择要恢复的备份文件"), dir,
                                m_dm.onServer() ? QStringLiteral("服务器数据备份 (*.dump)")
                                                : QStringLiteral("数据库备份 (*.mdb)"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    if (m_dm.onServer()) {
        if (!TUi::get().question(
                QStringLiteral(
                    "恢复将用备份文件\n%1\n替换服务器上的全部数据，正在录入的单据会被清空。\n"
                    "您确定要恢复吗？")
                    .arg(QDir::toNativeSeparators(file))))
            return;
        setBusy(true);
        try {
            serverbackup::restore(m_dm, file);
        } catch (const std::exception &e) {
            setBusy(false);
            const auto *u = dynamic_cast<const TUserError *>(&e);
            tell(QStringLiteral("数据恢复出错！\n") +
                     (u ? u->message() : QString::fromUtf8(e.what())),
                 true);
            return;
        }
        setBusy(false);
        // Set only after a successful restore.
        m_restored = true;
        tell(QStringLiteral("数据恢复完毕。"), true);
        accept();
        return;
    }
    if (!TUi::get().question(
            QStringLiteral("恢复将用备份文件\n%1\n替换当前数据库，正在录入的单据会被清空。\n"
                           "当前数据库会先另存一份在程序文件夹中。\n您确定要恢复吗？")
                .arg(QDir::toNativeSeparators(file))))
        return;
    setBusy(true);
    QString kept;
    try {
        // Returns the path of the copy kept of the database as it was before the restore.
        kept = backup::restoreDatabase(m_dm, file, QDateTime::currentDateTime(),
                                       [this](int done, int total) { progress(done, total); });
    } catch (const std::exception &e) {
        setBusy(false); // the database is the one before (the switch is the last step)
        const auto *u = dynamic_cast<const TUserError *>(&e);
        tell(QStringLiteral("数据恢复出错！\n") + (u ? u->message() : QString::fromUtf8(e.what())),
             true);
        return;
    }
    setBusy(false);
    m_restored = true;
    tell(QStringLiteral("数据恢复完毕。恢复前的数据库已另存为：\n%1")
             .arg(QDir::toNativeSeparators(kept)),
         true);
    accept();
}

// Returns at once for books that are not open or that live on a server; any error is shown rather
// than thrown, so the exit goes on.
void runExitBackup(TDemoDM &dm)
{
    // Books on a server are backed up there, not by each counter at its exit.
    if (!dm.isOpen() || dm.onServer())
        return;
    // A null cancel text gives the progress window no cancel button.
    QProgressDialog window(QStringLiteral("正在自动备份数据……"), QString(), 0, 1);
    window.setWindowTitle(applicationTitle());
    // The window appears only if the backup is still running after half a second.
    window.setMinimumDuration(500);
    window.setWindowModality(Qt::ApplicationModal);
    // Setting the first value starts the timer behind the minimum duration.
    window.setValue(0);
    try {
        backup::autoBackup(dm.db(), backup::defaultFolder(dm.programDir()),
                           QDateTime::currentDateTime(), [&window](int done, int total) {
                               window.setMaximum(qMax(total, 1));
                               window.setValue(done);
                               keepPainting();
                           });
    } catch (const std::exception &e) {
        // Closed first so the progress window does not stay over the error message.
        window.close();
        const auto *u = dynamic_cast<const TUserError *>(&e);
        TUi::get().messageBox(applicationTitle(),
                              QStringLiteral("自动备份出错！\n") +
                                  (u ? u->message() : QString::fromUtf8(e.what())),
                              TUi::Icon::Error);
    }
}
