// The reference of the start-up benchmark: a bare Qt main window of the program's size and
// title, started the same way, with nothing of the program behind it.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Velmora Studio for ARC X");
    window.menuBar()->addMenu("File");
    window.setStyleSheet("QMenuBar { background: rgb(12, 12, 12); }");
    window.resize(1280, 800);
    new QShortcut(QKeySequence("Ctrl+Q"), &window, [] { QCoreApplication::exit(0); });
    window.show();
    return app.exec();
}
