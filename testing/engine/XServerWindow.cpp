/*
 * Drives another program's window over an X connection of its own. A successful find stores the
 * window's id, and the remaining methods act on that id; before that they return false or an empty
 * value, or do nothing. Calls that change something end with XSync, so the server has handled the
 * requests when they return, though the other program may still have to react.
 */
#include "XServerWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <vector>

namespace vel_testing {

namespace {

// Xlib's default handler ends the process on a protocol error. The observed window can vanish
// between two requests, so errors are dropped here and show up as failed return values instead.
// The handler applies to the whole process, not just this connection.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct XServerWindow::Impl {
    Display* display = nullptr;
    // Stays 0 until a search succeeds, and every method that uses the window checks for that.
    Window window = 0;

    QString title(Window w) const {
        Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        QString result;
        // Tries the UTF-8 title first and falls back on the older WM_NAME through XFetchName. The
        // length counts 32-bit units, so up to 4096 bytes of title are read. Xlib allocates the
        // buffer, which must be released with XFree.
        if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            result = QString::fromUtf8(reinterpret_cast<char*>(data), int(count));
            XFree(data);
        }
        if (result.isEmpty()) {
            char* name = nullptr;
            if (XFetchName(display, w, &name) && name) {
                result = QString::fromLocal8Bit(name);
                XFree(name);
            }
        }
        return result;
    }

    long pid(Window w) const {
        Atom atom = XInternAtom(display, "_NET_WM_PID", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long result = 0;
        if (XGetWindowProperty(display, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            // Xlib hands out 32-bit property items as longs, 8 bytes each on 64-bit Linux, so the
            // value is read as unsigned long. A window without the property gives 0 and does not
            // match a wanted process.
            if (count == 1) result = long(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return result;
    }

    bool viewable(Window w) const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable;
    }

    // Looks at the direct children of the root window, not at windows nested deeper. XQueryTree
    // lists them from bottom to top, so of several matches the lowest in the stack is taken. A
    // besides of 0 excludes nothing, as no window has that id.
    Window search(const QString& wanted, long wantedPid, Window besides = 0) const {
        Window root = DefaultRootWindow(display), parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (children[i] != besides && title(children[i]) == wanted &&
                (wantedPid == 0 || pid(children[i]) == wantedPid) && viewable(children[i]))
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
};

XServerWindow::XServerWindow() : d(new Impl) {
    d->display = XOpenDisplay(nullptr);
    if (d->display) XSetErrorHandler(ignoreErrors);
}

XServerWindow::~XServerWindow() {
    if (d->display) XCloseDisplay(d->display);
}

bool XServerWindow::connected() const { return d->display != nullptr; }

bool XServerWindow::find(const QString& title, long pid, int timeoutMs) { return findExcept(title, pid, 0, timeoutMs); }

// If besides has found no window yet, its id is 0 and this behaves like find().
bool XServerWindow::findBesides(const QString& title, long pid, const XServerWindow& besides, int timeoutMs) {
    return findExcept(title, pid, besides.d->window, timeoutMs);
}

bool XServerWindow::findExcept(const QString& title, long pid, unsigned long besides, int timeoutMs) {
    if (!d->display) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The search runs at least once, even with a timeout of 0.
    do {
        XSync(d->display, False);
        // Each round overwrites the stored id, so a find that fails also forgets the window found
        // earlier.
        d->window = d->search(title, pid, Window(besides));
        if (d->window) return true;
        // Wait for the server's next news (or a short while) instead of spinning.
        XSelectInput(d->display, DefaultRootWindow(d->display), SubstructureNotifyMask | PropertyChangeMask);
        // A new title on a child window sends no event for this selection, so the 20 ms limit is
        // what gets it noticed.
        pollfd fd{ConnectionNumber(d->display), POLLIN, 0};
        ::poll(&fd, 1, 20);
        // The events serve as a wake-up and their content is not used. Left unread, they would
        // pile up.
        while (XPending(d->display)) {
            XEvent ignored;
            XNextEvent(d->display, &ignored);
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

QRect XServerWindow::geometry() const {
    if (!d->window) return QRect();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d->display, d->window, &attributes)) return QRect();
    int x = 0, y = 0;
    Window child;
    // The position in the attributes is relative to the parent window, so the origin is translated
    // to root coordinates instead.
    XTranslateCoordinates(d->display, d->window, DefaultRootWindow(d->display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

bool XServerWindow::sendKeys(const QString& combination) {
    if (!d->window) return false;
    int event, error, major, minor;
    if (!XTestQueryExtension(d->display, &event, &error, &major, &minor)) return false;
    XRaiseWindow(d->display, d->window);
    // XTest keys go to whichever window has the focus, so the focus is set and synced before the
    // first key.
    XSetInputFocus(d->display, d->window, RevertToParent, CurrentTime);
    XSync(d->display, False);
    // All names are resolved before any key is pressed, so an unknown name returns false without
    // leaving a modifier held down.
    std::vector<KeyCode> codes;
    for (const QString& part : combination.split('+')) {
        QString name = part;
        if (name.compare("ctrl", Qt::CaseInsensitive) == 0)
            name = "Control_L";
        else if (name.compare("shift", Qt::CaseInsensitive) == 0)
            name = "Shift_L";
        else if (name.compare("alt", Qt::CaseInsensitive) == 0)
            name = "Alt_L";
        // Apart from the three modifiers above, names are X keysym names and case matters:
        // "Return" works, "return" does not. A capital letter stands for its key without Shift;
        // use "shift+q" for that.
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        if (sym == NoSymbol) return false;
        const KeyCode code = XKeysymToKeycode(d->display, sym);
        if (!code) return false;
        codes.push_back(code);
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(d->display, code, True, CurrentTime);
    // Released in reverse, so "ctrl+q" gives Control down, q down, q up, Control up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(d->display, *it, False, CurrentTime);
    XSync(d->display, False);
    return true;
}

bool XServerWindow::click(const QPoint& at) {
    if (!d->window) return false;
    int event, error, major, minor;
    if (!XTestQueryExtension(d->display, &event, &error, &major, &minor)) return false;
    XRaiseWindow(d->display, d->window);
    int x = 0, y = 0;
    Window child;
    // The point is relative to the window, while XTest moves the pointer in root coordinates. The
    // -1 below means the screen the pointer is on.
    XTranslateCoordinates(d->display, d->window, DefaultRootWindow(d->display), at.x(), at.y(), &x, &y, &child);
    XTestFakeMotionEvent(d->display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d->display, 1, True, CurrentTime);
    XTestFakeButtonEvent(d->display, 1, False, CurrentTime);
    XSync(d->display, False);
    return true;
}

QImage XServerWindow::grab() const {
    if (!d->window) return QImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d->display, d->window, &attributes)) return QImage();
    // The server refuses this when the window is not viewable or reaches beyond the screen; the
    // caller then gets a null picture.
    XImage* image = XGetImage(d->display, d->window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return QImage();
    QImage result(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Expects red, green and blue in bits 16–23, 8–15 and 0–7: 0x336699 becomes 0x33,
            // 0x66, 0x99.
            line[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        }
    }
    XDestroyImage(image);
    return result;
}

void XServerWindow::moveResize(const QRect& rect) {
    if (!d->window) return;
    XMoveResizeWindow(d->display, d->window, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XSync(d->display, False);
}

bool XServerWindow::exists() const {
    if (!d->window) return false;
    XWindowAttributes attributes;
    // For a destroyed window the request fails and gives 0. A window that is merely hidden still
    // counts as existing.
    return XGetWindowAttributes(d->display, d->window, &attributes) != 0;
}

}  // namespace vel_testing
