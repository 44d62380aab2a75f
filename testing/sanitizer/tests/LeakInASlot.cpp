// Leaks one block from a slot that Qt's event loop runs, then quits. Under the address sanitizer
// the leak check must report it at exit, naming the slot: every slot, timer and queued call of
// the studio runs this way, under glib's dispatch.
#include <QCoreApplication>
#include <QTimer>
#include <cstring>

namespace {

__attribute__((noinline)) void LeakFromASlot() {
    char* block = new char[48];
    std::memset(block, 1, 48);
    // The block's only pointer ends here; the optimiser must not drop the allocation.
    asm volatile("" : : "r"(block) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &app, [] {
        LeakFromASlot();
        QCoreApplication::quit();
    });
    timer.start(0);
    return app.exec();
}
