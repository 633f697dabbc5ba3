#include "db/change_feed.h"

#include "db/database.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {

// Followed by the books' schema (see Database::listen).
const QByteArray kChannel = QByteArrayLiteral("heqi_changes:");
const QString kReceipts = QStringLiteral("p_orderd");
// A server notice carries at most 8000 bytes; more rows than this go as "everything".
constexpr int kMaxRowsNamed = 500;

void sendRows(db::Database &db, const QList<qint64> &iids, QChar sign)
{
    if (iids.isEmpty())
        return;
    if (iids.size() > kMaxRowsNamed) {
        db::changes::receiptsReplaced(db);
        return;
    }
    QString payload = kReceipts;
    for (qint64 iid : iids)
        payload += u' ' + QString(sign) + QString::number(iid);
    db.announce(kChannel, payload);
}

} // namespace

namespace db::changes {

void receiptsWritten(Database &db, const QList<qint64> &iids)
{
    sendRows(db, iids, u'+');
}

void receiptsRemoved(Database &db, const QList<qint64> &iids)
{
    sendRows(db, iids, u'-');
}

void receiptsReplaced(Database &db)
{
    db.announce(kChannel, kReceipts + QStringLiteral(" *"));
}

void tableChanged(Database &db, const QString &table)
{
    db.announce(kChannel, table);
}

void read(const QByteArray &payload, Batch *batch)
{
    const QList<QByteArray> words = payload.split(' ');
    const QString table = QString::fromLatin1(words.value(0)).toLower();
    if (table.isEmpty())
        return;
    if (table != kReceipts) {
        batch->tables.insert(table);
        return;
    }
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray &w = words[i];
        if (w == "*") {
            batch->allReceipts = true;
            continue;
        }
        bool ok = false;
        const qint64 iid = w.mid(1).toLongLong(&ok);
        if (!ok || w.size() < 2)
            continue;
        if (w[0] == '+') {
            batch->removed.removeAll(iid);
            if (!batch->written.contains(iid))
                batch->written << iid;
        } else if (w[0] == '-') {
            batch->written.removeAll(iid);
            if (!batch->removed.contains(iid))
                batch->removed << iid;
        }
    }
}

} // namespace db::changes

TChangeFeed::TChangeFeed(std::function<db::Database *()> database, QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_timer(new QTimer(this))
{
    // Often enough that another counter's receipt shows well within a second (the socket
    // wakes it sooner; notices read by a running statement wait for this).
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TChangeFeed::poll);
}

TChangeFeed::~TChangeFeed() = default;

void TChangeFeed::start()
{
    db::Database *d = m_database();
    if (!d || d->engine() != db::Engine::Server) {
        stop();
        return;
    }
    m_channel = d->listen(kChannel);
    m_session = d->session();
    watchSocket(d->noticeSocket());
    m_timer->start();
}

void TChangeFeed::stop()
{
    m_timer->stop();
    watchSocket(-1);
}

void TChangeFeed::watchSocket(int fd)
{
    if (fd == m_socketFd && (fd < 0 || m_socket))
        return;
    delete m_socket;
    m_socket = nullptr;
    m_socketFd = fd;
    if (fd >= 0) {
        m_socket = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(m_socket, &QSocketNotifier::activated, this, &TChangeFeed::poll);
    }
}

void TChangeFeed::poll()
{
    db::Database *d = m_database();
    // Not while an operation has its transaction open (a question asked mid-save): the
    // connection is its. Not again from a slot of our own signals either.
    if (!d || m_polling || d->inTransaction()) {
        if (m_socket)
            m_socket->setEnabled(false); // the timer looks again
        return;
    }
    m_polling = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_polling};

    if (!d->keepConnected()) {
        // The server is away: try again now and then, not ten times a second.
        watchSocket(-1);
        m_timer->setInterval(500);
        return;
    }
    m_timer->setInterval(100);
    db::changes::Batch batch;
    if (d->session() != m_session) {
        // Connected again: whatever was announced while the connection was down is lost.
        m_session = d->session();
        batch.allReceipts = true;
        for (const char *t : {"hhb", "cmcb", "zgxxb", "csszb"})
            batch.tables.insert(QString::fromLatin1(t));
    }
    for (const db::Notice &n : d->takeNotices())
        if (n.channel == m_channel)
            db::changes::read(n.payload, &batch);
    watchSocket(d->noticeSocket());
    if (m_socket)
        m_socket->setEnabled(true);
    if (batch.isEmpty())
        return;
    if (batch.allReceipts)
        emit receiptsReplaced();
    else if (!batch.written.isEmpty() || !batch.removed.isEmpty())
        emit receiptsChanged(batch.written, batch.removed);
    for (const QString &t : std::as_const(batch.tables))
        emit tableChanged(t);
}
