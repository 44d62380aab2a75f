/*
 * Fatal signals become small text reports here, which ordinary code later makes readable and posts
 * to a server. The signal side works only with fixed buffers and a folder name stored in advance,
 * because the heap may be unusable at that moment. The folder is the link between the two sides:
 * later passes find their work by listing its .txt files, and a report leaves it after a 2xx
 * answer. Uploads run on one background thread, whose handle a mutex guards, and a new start first
 * waits for the previous run.
 */
#include "utilities/CrashReporter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "llog/llog.h"

namespace studio {
namespace util {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;

// Filled before the handlers are installed, only read inside them.
char crashFolder[4096];

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// Bounded appends into a fixed buffer: no allocation, safe inside a signal handler.
struct Text {
    // Room for the longest report path: 4095 characters of folder, "/", 20 digits, "-", 20 digits
    // and ".txt" make 4141.
    char data[4400];
    size_t size = 0;
    // Text that does not fit is cut without notice; one byte is kept back for the terminator.
    void add(const char* text) {
        while (*text != '\0' && size + 1 < sizeof data) data[size++] = *text++;
        data[size] = '\0';
    }
    // Digits come out lowest first and are copied back to front: 305 is stored as 5, 0, 3. The do
    // loop makes 0 print as "0", and 24 places hold the 20 digits of the largest 64-bit value.
    void add(unsigned long long value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && size + 1 < sizeof data) data[size++] = digits[--n];
        data[size] = '\0';
    }
};

// A write may take only part of the data, so the rest is offered again; an error ends the loop and
// leaves the report short.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void onCrash(int signal, siginfo_t*, void*) {
    Text path;
    path.add(crashFolder);
    path.add("/");
    path.add(static_cast<unsigned long long>(::time(nullptr)));
    path.add("-");
    path.add(static_cast<unsigned long long>(::getpid()));
    path.add(".txt");
    // O_EXCL keeps an existing report of the same second and process from being overwritten. If
    // the file cannot be made, the report is skipped and the signal is still raised.
    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        Text head;
        head.add("Signal: ");
        head.add(static_cast<unsigned long long>(signal));
        head.add(" (");
        head.add(signalName(signal));
        head.add(")\nBacktrace:\n");
        writeAll(fd, head.data, head.size);
        void* frames[kMaxFrames];
        // This variant writes straight to the descriptor, where backtrace_symbols() would allocate
        // its result. The inner call fills the frames before the outer one starts.
        backtrace_symbols_fd(frames, backtrace(frames, kMaxFrames), fd);
        ::close(fd);
    }
    // The handler was reset on entry (SA_RESETHAND): the signal now ends the process as it would
    // have without us, once this handler returns.
    ::raise(signal);
}

// "binary(_ZN3foo3barEv+0x1c) [0x...]" -> "binary(foo::bar()+0x1c) [0x...]"
QByteArray demangledLine(const QByteArray& line) {
    // A frame without a symbol, such as "binary(+0x1c)", has its plus right after the parenthesis
    // and is returned as it came, as is a line without either sign.
    const int open = line.indexOf('(');
    const int plus = line.indexOf('+', open);
    if (open < 0 || plus < 0 || plus == open + 1) return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1);
    int status = 0;
    // The result is allocated with malloc, so each path below releases it with free. A plain C
    // name such as "main" is not a mangled one: the status is nonzero and the line stays
    // unchanged.
    char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status != 0 || name == nullptr) {
        std::free(name);
        return line;
    }
    QByteArray out = line.left(open + 1) + QByteArray(name) + line.mid(plus);
    std::free(name);
    return out;
}

// Names begin with the time in seconds, so sorting by name puts older reports first.
QStringList reportsIn(const QString& folder) { return QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name); }

std::mutex uploadMutex;
// Joined when the process ends. Made on first use, after the logger, so it is joined before the
// logger goes away.
struct UploadThread {
    std::thread thread;
    // Destroying a std::thread that is still joinable would terminate the process.
    ~UploadThread() {
        if (thread.joinable()) thread.join();
    }
};
UploadThread& uploadThread() {
    static UploadThread holder;
    return holder;
}

}  // namespace

// The steps are ordered: folder name, unwinder and alternate stack must be ready before the first
// handler is set, since a signal may arrive right after. False can also mean that only some of the
// handlers were set.
bool CrashReporter::installHandlers(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof crashFolder) return false;
    // The extra byte copies the terminator; the length check above guarantees room for it.
    std::memcpy(crashFolder, path.constData(), static_cast<size_t>(path.size()) + 1);

    // The first back trace loads the unwinder, which allocates: done here, not in a handler.
    void* frames[4];
    backtrace(frames, 4);

    // Static, because the kernel keeps using this memory after the function returns. A separate
    // stack lets the handler run even when the normal one has overflowed.
    static std::vector<char> alternateStack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    if (sigaltstack(&stack, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

void CrashReporter::symbolizeReports(const QString& folder) {
    for (const QString& name : reportsIn(folder)) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray original = file.readAll();
        file.close();
        QByteArray rewritten;
        // Splitting "a\n" gives "a" and an empty piece, so adding a newline to each yields one too
        // many; chop(1) takes it off and unchanged reports compare equal.
        for (const QByteArray& line : original.split('\n')) rewritten += demangledLine(line) + '\n';
        rewritten.chop(1);
        if (rewritten == original) continue;
        // QSaveFile replaces the report only on commit, so a failed write leaves the old one
        // whole.
        QSaveFile out(file.fileName());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(rewritten);
            out.commit();
        }
    }
}

CrashReporter::UploadResult CrashReporter::uploadReports(const QString& folder, const QString& address,
                                                         const QString& token) {
    UploadResult result;
    const QStringList reports = reportsIn(folder);
    if (reports.isEmpty() || address.isEmpty()) return result;
    const QUrl url(address);
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty()) {
        LLOG(WARNING) << "Crash reports are sent over https only; nothing sent";
        result.kept = reports.size();
        return result;
    }
    QString prefix = url.path();
    while (prefix.endsWith('/')) prefix.chop(1);
    // The token is percent-encoded so that a slash in it cannot add a path segment. A prefix of
    // "/api/" has already become "/api", which avoids a double slash.
    const std::string path =
        (prefix + "/velmorastudio/").toStdString() + QUrl::toPercentEncoding(token).toStdString() + "/minidump";

    httplib::SSLClient client(url.host().toStdString(), url.port(443));
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    client.set_write_timeout(30);
    for (const QString& name : reports) {
        QFile file(folder + "/" + name);
        // A report that cannot be read counts neither as sent nor as kept.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray report = file.readAll();
        file.close();
        const httplib::MultipartFormDataItems items = {
            {"token", token.toStdString(), "", ""},
            {"format", "minidump", "", ""},
            {"upload_file_minidump", report.toStdString(), name.toStdString(), "text/plain"},
        };
        const httplib::Result answer = client.Post(path.c_str(), items);
        // The answer tests false when no response came at all, so the status may be read only
        // after that test.
        if (answer && answer->status >= 200 && answer->status < 300) {
            QFile::remove(file.fileName());
            ++result.sent;
            LLOG(INFO) << "Crash report sent: " << name.toLocal8Bit().constData();
        } else {
            ++result.kept;
            if (answer) {
                LLOG(WARNING) << "Crash report kept: " << name.toLocal8Bit().constData() << ", answer "
                              << answer->status;
            } else {
                LLOG(WARNING) << "Crash report kept: " << name.toLocal8Bit().constData() << ", "
                              << httplib::to_string(answer.error());
            }
        }
    }
    return result;
}

void CrashReporter::startUploads(const QString& folder, const QString& address, const QString& token) {
    std::lock_guard<std::mutex> lock(uploadMutex);
    UploadThread& upload = uploadThread();
    // Assigning to a joinable thread would terminate the process, so the earlier run is waited
    // for, which can block the caller. The upload itself does not take uploadMutex, so joining
    // under the lock cannot deadlock.
    if (upload.thread.joinable()) upload.thread.join();
    // The strings are captured by value because the thread may outlive the caller's.
    upload.thread = std::thread([folder, address, token] { uploadReports(folder, address, token); });
}

void CrashReporter::waitForUploads() {
    std::lock_guard<std::mutex> lock(uploadMutex);
    UploadThread& upload = uploadThread();
    if (upload.thread.joinable()) upload.thread.join();
}

}  // namespace util
}  // namespace studio
