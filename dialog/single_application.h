// An application object that tells whether another copy of the program already runs for this
// user. The program does not use it: several dialogs may be open at once.
#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;

namespace importer_dialog {

class SingleApplication : public QApplication {
    Q_OBJECT
public:
    SingleApplication(int& argc, char** argv);

    bool isRunning() const { return running_; }
    // "ImporterDialog-<user id>": one name per user, so that no other user's server is taken for ours.
    static QString serverName();

private slots:
    void newLocalConnection();

private:
    bool running_ = false;
    QLocalServer* server_ = nullptr;
};

}  // namespace importer_dialog
