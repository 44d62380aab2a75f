#include "app/StudioApplication.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Core/GLTurn.h"
#include "models/ProjectManager.h"
#include "widgets/common/TextFit.h"

namespace studio {

namespace {

bool isGLWidget(const QObject* object) { return object->inherits("QOpenGLWidget") || object->inherits("QQuickWidget"); }

// The top-level widget behind a receiver of window events.
const QWidget* topLevelOf(QObject* receiver) {
    if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window();
    if (!receiver->isWindowType()) return nullptr;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == receiver) return top;
    }
    return nullptr;
}

// An event in which Qt draws with GL: a GL widget's painting, sizing and render timer, and the
// repaint of a window that holds GL widgets, which Qt composes with GL.
bool drawsWithGL(QObject* receiver, const QEvent* event) {
    switch (event->type()) {
        case QEvent::Timer:
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: return isGLWidget(receiver);
        case QEvent::UpdateRequest:
        case QEvent::Expose: {
            const QWidget* top = topLevelOf(receiver);
            if (top == nullptr) return false;
            if (isGLWidget(top)) return true;
            const QList<QWidget*> children = top->findChildren<QWidget*>();
            return std::any_of(children.begin(), children.end(), isGLWidget);
        }
        default: return false;
    }
}

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kPollMs = 100;

// Written by the handlers, read on the GUI thread. The pipe's ends, -1 without one.
volatile std::sig_atomic_t pendingQuitSignal = 0;
int quitPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signal) {
    const int saved = errno;
    pendingQuitSignal = signal;
#ifdef Q_OS_UNIX
    const int out = quitPipe[1];
    if (out >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal to act on.
        [[maybe_unused]] const ssize_t written = ::write(out, &number, 1);
    }
#endif
    errno = saved;
}

void closeQuitPipe() {
#ifdef Q_OS_UNIX
    for (int& end : quitPipe) {
        const int fd = end;
        end = -1;
        if (fd >= 0) ::close(fd);
    }
#endif
}

// A hang-up ignored from the start (nohup) stays ignored.
void handleQuitSignals(bool portable) {
    for (const int signal : kQuitSignals) {
#ifdef Q_OS_UNIX
        if (!portable) {
            struct sigaction action {};
            struct sigaction before {};
            action.sa_handler = onQuitSignal;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            if (sigaction(signal, nullptr, &before) == 0 && signal == SIGHUP && before.sa_handler == SIG_IGN) continue;
            sigaction(signal, &action, nullptr);
            continue;
        }
#endif
        if (std::signal(signal, onQuitSignal) == SIG_IGN && signal == SIGHUP) std::signal(signal, SIG_IGN);
    }
}

}  // namespace

StudioApplication::StudioApplication(int& argc, char** argv)
    : QApplication(argc, argv), projectManager_(std::make_shared<ProjectManager>()) {
#ifdef __GLIBC__
    // glibc's sliding threshold keeps a freed picture in its thread's arena, where the other
    // threads never reuse it: a decoder let go would keep its hundreds of megabytes. Buffers from
    // a megabyte up are mapped and go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    TextFit::centreDialogs(this, [this] { return mainWindow_; });
#ifdef Q_OS_UNIX
    watchQuitSignals(false);
#else
    watchQuitSignals(true);
#endif
}

StudioApplication::~StudioApplication() {
    for (const int signal : kQuitSignals) {
        if (std::signal(signal, SIG_DFL) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
    delete quitSignalWatch_;
    closeQuitPipe();
}

void StudioApplication::watchQuitSignals(bool portable) {
    delete quitSignalWatch_;
    quitSignalWatch_ = nullptr;
    closeQuitPipe();
    pendingQuitSignal = 0;
#ifdef Q_OS_UNIX
    int ends[2];
    if (!portable && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        quitPipe[0] = ends[0];
        quitPipe[1] = ends[1];
        auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            unsigned char numbers[16];
            ssize_t got;
            while ((got = ::read(quitPipe[0], numbers, sizeof numbers)) > 0) {
                for (ssize_t i = 0; i < got; ++i) takeQuitSignal(numbers[i]);
            }
        });
        quitSignalWatch_ = notifier;
        handleQuitSignals(false);
        return;
    }
#endif
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        const int signal = pendingQuitSignal;
        if (signal == 0) return;
        pendingQuitSignal = 0;
        takeQuitSignal(signal);
    });
    timer->start(kPollMs);
    quitSignalWatch_ = timer;
    handleQuitSignals(true);
}

void StudioApplication::takeQuitSignal(int signal) {
    if (quitSignal_ == 0) quitSignal_ = signal;
    if (quitSignalObserver_) {
        quitSignalObserver_(signal);
        return;
    }
    // Nothing here keeps edits: the signal does what it would have done.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void StudioApplication::giveBackFreedMemory() {
#ifdef __GLIBC__
    // Walks every arena under its lock: only at the program's own quiet moments.
    malloc_trim(0);
#endif
}

void StudioApplication::setCurrentFile(const QString& path) {
    if (path == currentFile_) return;
    currentFile_ = path;
    setCopiedKeyframe(QString());
    selectedKeyframe_.clear();
}

void StudioApplication::setCopiedKeyframe(const QString& name) {
    copiedKeyframe_ = name;
    if (copiedKeyframeObserver_) copiedKeyframeObserver_();
}

bool StudioApplication::notify(QObject* receiver, QEvent* event) {
    if (!drawsWithGL(receiver, event)) return QApplication::notify(receiver, event);
    const Oryol::GLTurn turn;
    return QApplication::notify(receiver, event);
}

std::shared_ptr<ProjectSettings> StudioApplication::currentProject() const {
    if (currentFile_.isEmpty()) return nullptr;
    return projectManager_->getProject(currentFile_);
}

}  // namespace studio
