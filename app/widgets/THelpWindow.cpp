/*
 * Non-modal help viewer. setHtml loads a page into the browser, and fillContents lists its level 2
 * and 3 headings, each item storing its position in the document. Picking an item moves the cursor
 * there and scrolls so the heading is at the top. Enter in the search field calls find, which
 * searches forward from the cursor and wraps to the top once.
 */
#include "app/widgets/THelpWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("禾启电费发票收据打印操作说明"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(false);

    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("helpSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入要查找的文字，按回车查找下一处"));
    m_search->setClearButtonEnabled(true);
    m_searchState = new QLabel(this);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("查找："), this));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchState);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(splitter, 1);
    resize(960, 680);

    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(m_search->text()); });
    connect(m_search, &QLineEdit::textChanged, m_searchState, &QLabel::clear);
    // The row is -1 when fillContents clears the list, and the cursor must not move then.
    connect(m_contents, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const int position = m_contents->item(row)->data(Qt::UserRole).toInt();
        QTextCursor c(m_browser->document());
        c.setPosition(position);
        m_browser->setTextCursor(c);
        // The heading at the top of the view, not just somewhere inside it.
        m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
        m_browser->ensureCursorVisible();
    });
}

bool THelpWindow::setHtml(const QString &html)
{
    // Whitespace-only HTML also counts as empty, so the caller can fall back to another viewer.
    if (html.trimmed().isEmpty())
        return false;
    m_browser->setHtml(html);
    fillContents();
    return true;
}

void THelpWindow::fillContents()
{
    m_contents->clear();
    for (QTextBlock b = m_browser->document()->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        // Only level 2 and 3 headings with text become entries; level 3 ones are indented by four
        // spaces to show nesting.
        if (level < 2 || level > 3 || b.text().trimmed().isEmpty())
            continue;
        auto *item = new QListWidgetItem(
            (level == 3 ? QStringLiteral("    ") : QString()) + b.text().trimmed(), m_contents);
        item->setData(Qt::UserRole, b.position());
    }
}

bool THelpWindow::find(const QString &text)
{
    if (text.isEmpty())
        return false;
    // find searches forward from the current cursor and selects the match, so each Enter steps to
    // the next place.
    if (m_browser->find(text)) {
        m_searchState->clear();
        return true;
    }
    // Past the last place: from the top again.
    QTextCursor top(m_browser->document());
    // Moving the cursor to the document start gives the search one more pass over the whole page.
    m_browser->setTextCursor(top);
    if (m_browser->find(text)) {
        m_searchState->setText(QStringLiteral("已从头查找"));
        return true;
    }
    m_searchState->setText(QStringLiteral("找不到“%1”").arg(text));
    return false;
}
