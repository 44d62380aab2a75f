#pragma once

// An HTTP or HTTPS server on 127.0.0.1 (a free port) for tests. It serves byte buffers under
// paths, honours byte ranges, and can misbehave on purpose. It records every POST.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace vel_testing {

// A self-signed certificate for 127.0.0.1, made by the openssl command at test time. A client
// trusts it the way it trusts a system authority when SSL_CERT_FILE names `certificate`.
struct TestCertificate {
    std::string certificate;  // PEM file
    std::string key;          // PEM file, unencrypted
};
// Writes "<name>.crt" and "<name>.key" into `folder`; throws when openssl fails.
TestCertificate MakeTestCertificate(const std::string& folder, const std::string& name = "localhost");

// One POST as the server received it.
struct PostedRequest {
    std::string path;
    // Multipart fields by name: the text of each field or the content of each file.
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> fileNames;
};

class LocalHttpServer {
public:
    enum class Mode {
        kRanges,           // 206 with the asked range; HEAD reports the length
        kIgnoreRange,      // 200 with the whole body whatever the range
        kNotFound,         // 404 for everything
        kNoContentLength,  // ranges honoured, but no answer carries a Content-Length
        kStall,            // headers with a length, then no body byte until the server stops
        kServerError,      // 500 for every GET
    };

    // One GET or HEAD as the server received it.
    struct ReceivedRequest {
        std::string method;
        std::string target;  // path with its query, as sent
        size_t bodySize = 0;
    };

    LocalHttpServer();
    // HTTPS with the given certificate and key.
    explicit LocalHttpServer(const TestCertificate& tls);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void Serve(const std::string& path, std::vector<uint8_t> bytes);
    void SetMode(Mode mode);
    // The status every POST is answered with (200 at first).
    void SetPostStatus(int status);
    std::vector<PostedRequest> Posts() const;
    // "http://127.0.0.1:<port>" + path, or "https://..." for a server with a certificate
    std::string Url(const std::string& path) const;
    int port() const { return port_; }
    // The Range header of every GET so far ("" when none), in order.
    std::vector<std::string> RangeHeaders() const;
    int requests() const;
    std::vector<ReceivedRequest> Received() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable released_cv;
        bool released = false;
        Mode mode = Mode::kRanges;
        std::map<std::string, std::shared_ptr<const std::string>> files;
        std::vector<std::string> ranges;
        std::vector<ReceivedRequest> received;
        int requests = 0;
        int postStatus = 200;
        std::vector<PostedRequest> posts;
    };

    void Start();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace vel_testing
