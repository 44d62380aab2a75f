#include "app/StudioApplication.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QWidget>
#include <QWindow>
#include <algorithm>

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
}

StudioApplication::~StudioApplication() = default;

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
