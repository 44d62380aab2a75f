/*
 * Tests the driver's OpenGL version while constructing, and uses its own context only on the
 * failing path, to log two features before exiting.
 */
#include "app/gl_test_widget.h"

#include <QApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdlib>

#include "llog/llog.h"

namespace studio {

GLTestWidget::GLTestWidget(QWidget* parent) : QGLWidget(parent) {
    hide();
    LLOG(INFO) << "OpenGL context version " << format().majorVersion() << "." << format().minorVersion();
    // The flags accumulate, so a 4.x driver also has the 3.3 bit set.
    if (QGLFormat::openGLVersionFlags() & QGLFormat::OpenGL_Version_3_3) return;

    // Resolving the functions and querying features both need a current context.
    makeCurrent();
    initializeOpenGLFunctions();
    LLOG(WARNING) << "OpenGL has Shaders: " << (hasOpenGLFeature(QOpenGLFunctions::Shaders) ? 1 : 0);
    LLOG(WARNING) << "OpenGL has Framebuffers: " << (hasOpenGLFeature(QOpenGLFunctions::Framebuffers) ? 1 : 0);
    doneCurrent();
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          tr("This program requires OpenGL version 3.3\nwith the framebuffer object extension.\n"
                             "Please upgrade your graphic card driver!"),
                          QMessageBox::Ok);
    // Stack objects are not destroyed on this path.
    std::exit(1);
}

}  // namespace studio
