#include "ui/unitSingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>

namespace {

// A later start sends at most this much; more ends the connection.
constexpr qsizetype MaxHandOverBytes = 64 * 1024;
// A start that connects and then says nothing is dropped after this.
constexpr int IdleConnectionMs = 10000;
const QByteArray Answer = QByteArrayLiteral("ok\n");

// The directory by any path (a link, "..", no final '/') is one directory.
QString SocketPathFor(const std::string& dataDir)
{
    std::error_code error;
    std::string canonical = std::filesystem::weakly_canonical(dataDir, error).string();
    if (error) canonical = dataDir;
    while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/halbrek-tidora-") +
           QString::fromLatin1(hash.toHex().left(16));
}

int Remaining(const QDeadlineTimer& deadline) { return int(qMax<qint64>(0, deadline.remainingTime())); }

}  // namespace

cSingleInstance::cSingleInstance(const std::string& dataDir, QObject* parent)
    : QObject(parent), Path(SocketPathFor(dataDir))
{
}

eInstanceStart cSingleInstance::Start(const QStringList& links, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLockFile lock(Path + QStringLiteral(".lock"));
    if (!lock.tryLock(Remaining(deadline))) {
        Error = QStringLiteral("Another start holds \"%1\".").arg(lock.fileName());
        return eInstanceStart::NoAnswer;
    }
    const eInstanceStart handed = HandOver(links, Remaining(deadline));
    if (handed != eInstanceStart::Alone) return handed;
    return Listen() ? eInstanceStart::First : eInstanceStart::Alone;
}

eInstanceStart cSingleInstance::HandOver(const QStringList& links, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(Path);
    if (!socket.waitForConnected(Remaining(deadline))) return eInstanceStart::Alone;
    QByteArray message;
    for (const QString& link : links) message += link.toUtf8() + '\n';
    socket.write(message + '\n');
    QByteArray reply;
    while (!reply.endsWith('\n') && socket.waitForReadyRead(Remaining(deadline))) reply += socket.readAll();
    if (reply == Answer) return eInstanceStart::HandedOver;
    Error = QStringLiteral("The program running on this data directory did not answer.");
    return eInstanceStart::NoAnswer;
}

// Nobody answered, so a socket file left there belongs to a program that
// ended without removing it.
bool cSingleInstance::Listen()
{
    QLocalServer::removeServer(Path);
    Server = new QLocalServer(this);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server->listen(Path)) {
        Error = QStringLiteral("Cannot listen on \"%1\": %2").arg(Path, Server->errorString());
        delete Server;
        Server = nullptr;
        return false;
    }
    connect(Server, &QLocalServer::newConnection, this, &cSingleInstance::Accept);
    return true;
}

void cSingleInstance::Accept()
{
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadLinks(socket); });
        QTimer::singleShot(IdleConnectionMs, socket, [socket] { socket->abort(); });
    }
}

// The links are complete at the first empty line.
void cSingleInstance::ReadLinks(QLocalSocket* socket)
{
    if (socket->property("answered").toBool()) return;
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    if (received.size() > MaxHandOverBytes) return socket->abort();
    socket->setProperty("received", received);
    const qsizetype end = received.startsWith('\n') ? 0 : received.indexOf("\n\n");
    if (end < 0) return;
    QStringList links;
    for (const QByteArray& line : received.left(end).split('\n'))
        if (!line.isEmpty()) links << QString::fromUtf8(line);
    socket->setProperty("answered", true);
    socket->write(Answer);
    socket->disconnectFromServer();
    // Opening a link may show a modal box: its event loop runs after the
    // socket's notification has returned, not inside it.
    QMetaObject::invokeMethod(this, [this, links] { emit LinksReceived(links); }, Qt::QueuedConnection);
}
