// The hidden widget with which the main window refuses to start without OpenGL 3.3.
#pragma once

#include <QGLWidget>
#include <QOpenGLFunctions>

namespace studio {

class GLTestWidget : public QGLWidget, public QOpenGLFunctions {
    Q_OBJECT
public:
    // Returns with OpenGL 3.3 available; otherwise tells the user and ends the process with 1.
    explicit GLTestWidget(QWidget* parent);
};

}  // namespace studio
