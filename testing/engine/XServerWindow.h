#pragma once
//------------------------------------------------------------------------------
//  A program's top-level window seen through the X server, as a person would
//  reach it: found by its title, sent keys through XTest, grabbed as a picture.
//  Works on the display named by $DISPLAY, independent of any QApplication.
//------------------------------------------------------------------------------
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

namespace vel_testing {

class XServerWindow {
public:
    XServerWindow();
    ~XServerWindow();
    XServerWindow(const XServerWindow&) = delete;
    XServerWindow& operator=(const XServerWindow&) = delete;

    /// false without a display
    bool connected() const;
    /// waits until a viewable top-level window of that process with that title is mapped;
    /// pid 0 takes any process
    bool find(const QString& title, long pid, int timeoutMs = 20000);
    /// as find, for a second window of the same title (a message box over its main window)
    bool findBesides(const QString& title, long pid, const XServerWindow& besides, int timeoutMs = 20000);
    /// the window's frame in root coordinates
    QRect geometry() const;
    /// presses and releases a key such as "ctrl+q" or "Return" with the window focused
    bool sendKeys(const QString& combination);
    /// moves the pointer to a point of the window and clicks the left button there
    bool click(const QPoint& at);
    /// the window's contents as the screen shows them
    QImage grab() const;
    /// moves and resizes the window as a window manager would
    void moveResize(const QRect& rect);
    /// whether the window still exists
    bool exists() const;

private:
    bool findExcept(const QString& title, long pid, unsigned long besides, int timeoutMs);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vel_testing
