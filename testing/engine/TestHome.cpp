/*
 * Creating the object redirects the whole process's environment into its temporary folder, which
 * QTemporaryDir removes on destruction.
 */
#include "TestHome.h"

#include <QStandardPaths>
#include <cstdlib>

namespace vel_testing {

namespace {
// The final 1 replaces a value inherited from the caller's environment.
void setFolder(const char* name, const QString& path) { setenv(name, path.toLocal8Bit().constData(), 1); }
}  // namespace

TestHome::TestHome() {
    setFolder("HOME", dir_.path());
    setFolder("XDG_DATA_HOME", dir_.path() + "/.local/share");
    setFolder("XDG_CONFIG_HOME", dir_.path() + "/.config");
    setFolder("XDG_DOCUMENTS_DIR", dir_.path() + "/Documents");
    QStandardPaths::setTestModeEnabled(true);
}

}  // namespace vel_testing
