#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::OryolWidget
    @brief Qt OpenGL widget that shows the frames an App renders on its thread

    Every paint blits the App's latest finished frame (the bridge's front
    framebuffer) into the widget, scaled to its size in device pixels. Mouse
    and key events go to the App's input manager through the bridge.
    GUI thread only; attach with SetRenderer, detach with RemoveRenderer
    before stopping the App.
*/
#include <QOpenGLWidget>
#include "Core/private/qt/qtBridge.h"

class QOpenGLFunctions_3_3_Core;

namespace Oryol {

class App;

class OryolWidget : public QOpenGLWidget, public _priv::qtBridge::UpdateListener {
    Q_OBJECT
public:
    explicit OryolWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OryolWidget() override;

    /// attach an App (a second call while one is attached detaches instead)
    void SetRenderer(App* app);
    /// detach the App
    void RemoveRenderer();
    /// the attached App or null
    App* GetRenderer() const { return this->renderer; }

    /// called by the bridge on the render thread after a frame was presented
    void onContentUpdate() override;

signals:
    void contentUpdate();

public slots:
    void onScreenChanged();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    _priv::qtBridge* bridge() const;
    void attachBridge();
    double windowPixelRatio() const;
    static int toPixels(int logical, double ratio);

    App* renderer = nullptr;
    bool glReady = false;
    int viewWidth = 0;
    int viewHeight = 0;
    double pixelRatio = 1.0;
    GLuint readFramebuffers[2] = {0, 0};
    int readIndex = 0;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
};

} // namespace Oryol
