#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace db {
class Database;

// What one counter tells the others it changed, on the server (on the file there are no
// others: nothing is sent). Sent inside the writing transaction, it reaches the others only
// when that commits. The current receipts go by row id, anything else by table name.
namespace changes {
// Current receipts written (inserted or rewritten) and removed, by iid.
void receiptsWritten(Database &db, const QList<qint64> &iids);
void receiptsRemoved(Database &db, const QList<qint64> &iids);
// Every current receipt may have changed (archived, or too many to name).
void receiptsReplaced(Database &db);
// A master table changed: hhb (customers), cmcb (projects), zgxxb (operators), csszb (tiers).
void tableChanged(Database &db, const QString &table);

// What a batch of notices says, merged.
struct Batch {
    QList<qint64> written, removed;
    bool allReceipts = false; // read the whole current list again
    QSet<QString> tables;     // master tables changed
    bool isEmpty() const
    {
        return written.isEmpty() && removed.isEmpty() && !allReceipts && tables.isEmpty();
    }
};
// Adds one notice's payload to batch (unknown words are ignored).
void read(const QByteArray &payload, Batch *batch);
} // namespace changes

} // namespace db

// Follows, for a counter's screens, what the other counters change on the server: polls the
// connection's notices (at once when its socket has data, else a few times a second) and
// says what changed. When the server dropped the connection it connects again in the
// background; what was announced meanwhile is lost, so everything counts as changed then.
// On the file it stays silent.
class TChangeFeed : public QObject {
    Q_OBJECT
public:
    // database gives the open connection, or null while there is none.
    explicit TChangeFeed(std::function<db::Database *()> database, QObject *parent = nullptr);
    ~TChangeFeed() override;

    // Listens on the connection database() gives now (a server's) and starts polling.
    void start();
    void stop();
    // Handles what has arrived (the timer and the socket call it; tests too).
    void poll();

signals:
    void receiptsChanged(const QList<qint64> &written, const QList<qint64> &removed);
    void receiptsReplaced();
    void tableChanged(const QString &table);

private:
    void watchSocket(int fd);

    std::function<db::Database *()> m_database;
    QTimer *m_timer;
    QSocketNotifier *m_socket = nullptr;
    int m_socketFd = -1;
    QByteArray m_channel; // listened to
    quint64 m_session = 0;
    bool m_polling = false;
};
