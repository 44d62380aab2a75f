// What the start-up log says about the machine: video adapters with their outputs, the operating system,
// the processor and the memory. The readers take their root folders, so any tree of made-up
// "/sys" and "/proc" files can stand in for the machine's own.
#pragma once

#include <QRect>
#include <QString>
#include <vector>

namespace studio {

class SystemTool {
public:
    struct Sources {
        QString sysRoot = "/sys";
        QString procRoot = "/proc";
        // GL_RENDERER of the adapter the program draws with; empty when there is no GL.
        QString renderer;
        // Desktop rectangles of the screens that adapter drives.
        std::vector<QRect> outputs;
    };

    // This machine: the renderer of a throw-away offscreen GL context and the screens Qt reports.
    SystemTool();
    explicit SystemTool(Sources sources);

    void logAll() const;
    void logAdapters() const;
    void logMonitors() const;
    void logOSVersion() const;
    void logProcessors() const;
    void logMemory() const;

    // The renderer string of a new offscreen context, empty when none can be made.
    static QString glRenderer();
    static bool isSoftwareRenderer(const QString& renderer);

private:
    Sources sources_;
};

}  // namespace studio
