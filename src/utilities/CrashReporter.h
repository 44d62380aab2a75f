// Local crash reports: signal handlers that write a report with the back trace into the crash
// folder, the later rewrite of those reports with readable names, and their upload to the crash
// service when one is configured.
#pragma once

#include <QString>

namespace studio {
namespace util {

class CrashReporter {
public:
    // Handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack. Each writes
    // "<time>-<pid>.txt" into `folder`, which must exist, then lets the signal end the process.
    static bool installHandlers(const QString& folder);
    // Rewrites the reports of `folder` whose back traces still hold mangled names.
    static void symbolizeReports(const QString& folder);

    struct UploadResult {
        int sent = 0;
        int kept = 0;
    };
    // Posts every report of `folder` to address + "/velmorastudio/" + token + "/minidump" over
    // https with the server's certificate checked against the trusted authorities; a report goes
    // after a 2xx answer and stays otherwise. Nothing is sent without an https address.
    static UploadResult uploadReports(const QString& folder, const QString& address, const QString& token);
    // The same on a background thread; waitForUploads() returns once it has ended.
    static void startUploads(const QString& folder, const QString& address, const QString& token);
    static void waitForUploads();
};

}  // namespace util
}  // namespace studio
