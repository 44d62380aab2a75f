/*
 * Tells a first copy from a later one by trying to reach a local server under a per-user name: a
 * connection means another copy holds it, otherwise this copy listens there itself.
 */
#include "single_application.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace importer_dialog {

QString SingleApplication::serverName() {
    return QStringLiteral("ImporterDialog-") + QString::number(static_cast<qulonglong>(getuid()));
}

SingleApplication::SingleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    QLocalSocket socket;
    socket.connectToServer(serverName(), QIODevice::ReadWrite);
    if (socket.waitForConnected(3000)) {
        running_ = true;
        return;
    }
    server_ = new QLocalServer(this);
    // Only this user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleApplication::newLocalConnection);
    // A copy that crashed can leave its socket file behind, so the name is taken though nobody
    // answered above.
    if (!server_->listen(serverName()) && server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(serverName());
        server_->listen(serverName());
    }
}

void SingleApplication::newLocalConnection() {}

}  // namespace importer_dialog
