#include "entry/widgets/TOrvoExComboBox.h"

#include "db/widgets/TDBGrid.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

TOrvoExComboBox::TOrvoExComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);

    m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setObjectName(QStringLiteral("DataGridForm"));
    m_popup->setFrameShape(QFrame::Box); // a thin line, so the grid stands out from the form
    m_grid = new TDBGrid(m_popup);
    m_grid->setObjectName(QStringLiteral("DataGrid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->verticalHeader()->hide(); // no row indicator
    m_grid->setShowGrid(true);
    m_grid->setTabKeyNavigation(true);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_grid);
    m_popup->resize(m_gridWidth, m_gridHeight);

    m_popup->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { select(); });
}

void TOrvoExComboBox::setDataSource(TQueryModel *source)
{
    m_source = source;
    m_grid->setModel(source);
}

void TOrvoExComboBox::setDataGridWidth(int width)
{
    m_gridWidth = width;
    m_popup->resize(m_gridWidth, m_gridHeight);
}

void TOrvoExComboBox::setDataGridHeight(int height)
{
    m_gridHeight = height;
    m_popup->resize(m_gridWidth, m_gridHeight);
}

bool TOrvoExComboBox::isDroppedDown() const
{
    return m_popup->isVisible();
}

void TOrvoExComboBox::showPopup()
{
    emit aboutToDropDown();
    if (m_source && !m_columns.isEmpty())
        m_source->setDisplayColumns(m_columns);
    // Under the combo, its left edge on the combo's left edge.
    const QPoint at = parentWidget() ? parentWidget()->mapToGlobal(QPoint(x(), y() + height()))
                                     : mapToGlobal(QPoint(0, height()));
    m_popup->setGeometry(QRect(at, QSize(m_gridWidth, m_gridHeight)));
    m_popup->show();
    if (m_source && m_source->rowCount() > 0)
        m_grid->setCurrentIndex(m_source->index(0, 0));
    m_grid->setFocus(Qt::PopupFocusReason);
}

void TOrvoExComboBox::hidePopup()
{
    if (m_popup->isVisible())
        closeAndMoveOn();
}

void TOrvoExComboBox::select()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        emit rowSelected(current.row());
    closeAndMoveOn();
}

void TOrvoExComboBox::closeAndMoveOn()
{
    m_closing = true;
    m_popup->hide();
    m_closing = false;
    moveOn();
}

void TOrvoExComboBox::moveOn()
{
    // The keyboard belongs to the form again, whatever the platform made of the pop-up.
    window()->activateWindow();
    emit closedUp();
}

bool TOrvoExComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::Hide && !m_closing) {
        // Closed by a click elsewhere (or the application losing the pop-up): move on as if
        // a row had been chosen.
        moveOn();
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            select();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false; // the grid moves its current row or cell
        default:
            break;
        }
        if (!key->text().isEmpty()) {
            // Any other character ends the lookup; the typed key goes nowhere.
            closeAndMoveOn();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
