#pragma once
// One program per data directory. The first start listens on a local socket
// in the user's runtime directory, named after the data directory so two
// data directories run side by side; a later start hands its links to it
// and ends instead of opening a second window on the same stores. The
// socket is the user's alone (and so is the runtime directory).
//
// The exchange: the later start sends each link as a UTF-8 line and then an
// empty line; the running program answers "ok" once it has them.

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

class QLocalServer;
class QLocalSocket;

enum class eInstanceStart {
    // A program running on the data directory took the links: end now.
    HandedOver,
    // This is the first: it listens, and LinksReceived brings later links.
    First,
    // A program runs but did not take the links in time: end without a window.
    NoAnswer,
    // The socket cannot be made: run alone (ErrorText says why).
    Alone,
};

class cSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit cSingleInstance(const std::string& dataDir, QObject* parent = nullptr);

    // Hands links to a running program or becomes the one that listens.
    // Two starts at once agree through a lock file; no wait is longer than
    // timeoutMs.
    eInstanceStart Start(const QStringList& links, int timeoutMs = 10000);
    QString SocketPath() const { return Path; }
    QString ErrorText() const { return Error; }

signals:
    // Links a later start handed over; an empty list asks for the window.
    void LinksReceived(const QStringList& links);

private:
    // Connects and sends; NoAnswer when connected but not answered.
    eInstanceStart HandOver(const QStringList& links, int timeoutMs);
    bool Listen();
    void Accept();
    void ReadLinks(QLocalSocket* socket);

    QString Path;
    QString Error;
    QLocalServer* Server = nullptr;
};
