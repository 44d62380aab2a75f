#include "LocalHttpServer.h"

#include <httplib.h>

#include "RunProcess.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace vel_testing {
namespace {

constexpr char kType[] = "application/octet-stream";

// One "bytes=a-b" range within a body of `size` bytes.
bool ParseRange(const std::string& header, size_t size, size_t* first, size_t* last) {
    unsigned long long a = 0, b = 0;
    // For 10 bytes, "bytes=2-100" gives 2 to 9. An empty header, an open range such as "bytes=5-",
    // a reversed one or a start past the end is refused, and the caller then sends the whole body.
    // An empty body refuses every range.
    if (std::sscanf(header.c_str(), "bytes=%llu-%llu", &a, &b) != 2 || a > b || a >= size) return false;
    *first = a;
    *last = b < size ? b : size - 1;
    return true;
}

void SendChunked(httplib::Response& res, std::shared_ptr<const std::string> body, size_t from, size_t count) {
    // The provider runs after the handler has returned, so it holds the body itself; Serve may
    // replace the file meanwhile. Chunked sending states no Content-Length, which is what the
    // callers want.
    res.set_chunked_content_provider(kType, [body, from, count](size_t, httplib::DataSink& sink) {
        if (count > 0) sink.write(body->data() + from, count);
        sink.done();
        return true;
    });
}

}  // namespace

LocalHttpServer::LocalHttpServer() : shared_(std::make_shared<Shared>()), server_(std::make_unique<httplib::Server>()) {
    Start();
}

LocalHttpServer::LocalHttpServer(const TestCertificate& tls)
    : shared_(std::make_shared<Shared>()),
      server_(std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.key.c_str())),
      tls_(true) {
    // Must come before Start, so that a certificate or key that did not load is reported as such
    // and not as a failure to listen.
    if (!server_->is_valid()) throw std::runtime_error("cannot load the certificate " + tls.certificate);
    Start();
}

void LocalHttpServer::Start() {
    // The handlers capture this pointer rather than the server object, so the state lives as long
    // as any of them needs it.
    auto shared = shared_;
    server_->Post(R"(/.*)", [shared](const httplib::Request& req, httplib::Response& res) {
        PostedRequest posted;
        posted.path = req.path;
        for (const auto& file : req.files) {
            // Of two parts with the same name the later one wins. Text parts and files both land
            // in fields; only those with a file name get an entry in fileNames.
            posted.fields[file.first] = file.second.content;
            if (!file.second.filename.empty()) posted.fileNames[file.first] = file.second.filename;
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->requests;
        shared->posts.push_back(std::move(posted));
        res.status = shared->postStatus;
        res.set_content("", "text/plain");
    });
    // httplib sends HEAD requests to this handler too, which is why the method is checked below.
    server_->Get(R"(/.*)", [shared](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<const std::string> body;
        Mode mode;
        {
            // Mode and body are taken under one lock, so a request sees a single consistent state,
            // and the answer is then built without holding the mutex.
            std::lock_guard<std::mutex> lock(shared->mutex);
            ++shared->requests;
            // A GET without a Range header adds an empty string, so the list has one entry per
            // GET, failed ones included. HEAD requests are left out.
            if (req.method == "GET") shared->ranges.push_back(req.get_header_value("Range"));
            shared->received.push_back({req.method, req.target, req.body.size()});
            mode = shared->mode;
            auto it = shared->files.find(req.path);
            if (it != shared->files.end()) body = it->second;
        }
        // Tested before the body, so this mode answers 500 even for a path that was never served.
        if (mode == Mode::kServerError) {
            res.status = 500;
            res.set_content("server error", "text/plain");
            return;
        }
        if (!body || mode == Mode::kNotFound) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const bool head = req.method == "HEAD";
        const std::string range = req.get_header_value("Range");
        switch (mode) {
            // Both modes were answered above; they are listed so that the switch covers them.
            case Mode::kNotFound:
            case Mode::kServerError: return;
            case Mode::kRanges:
                res.set_content(*body, kType);  // the server cuts the asked range itself
                return;
            case Mode::kIgnoreRange:
                res.status = 200;
                if (head) {
                    // A HEAD answer still states the length, although the GET below is sent in
                    // chunks without one.
                    res.set_content(*body, kType);
                } else {
                    SendChunked(res, body, 0, body->size());  // sent whole, so no range is applied
                }
                return;
            case Mode::kNoContentLength: {
                size_t first = 0, last = 0;
                // "bytes=2-5" of a 10-byte body gives status 206, "bytes 2-5/10" and 5 - 2 + 1 = 4
                // bytes. The client can learn the full size from Content-Range alone.
                if (!head && ParseRange(range, body->size(), &first, &last)) {
                    res.status = 206;
                    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                        "/" + std::to_string(body->size()));
                    SendChunked(res, body, first, last - first + 1);
                } else {
                    res.status = 200;
                    SendChunked(res, body, 0, head ? 0 : body->size());
                }
                return;
            }
            case Mode::kStall:
                // The headers promise the whole body, then nothing follows until the client leaves
                // or the server is destroyed.
                res.set_content_provider(body->size(), kType, [shared](size_t, size_t, httplib::DataSink& sink) {
                    std::unique_lock<std::mutex> lock(shared->mutex);
                    while (!shared->released && sink.is_writable()) {
                        // Waiting releases the mutex, so other requests and the test's calls go
                        // on. The 20 ms limit is there because nothing signals a client that hung
                        // up; is_writable has to be asked again.
                        shared->released_cv.wait_for(lock, std::chrono::milliseconds(20));
                    }
                    return false;  // gives up without a byte
                });
                return;
        }
    });
    // The system picks a free port, so several servers can run at the same time.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a port on 127.0.0.1");
    // The listening thread says when listen returns: a server that fails to start must not leave the
    // test waiting for it forever.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // The thread uses this, so it has to be joined before the object goes away.
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (*ended || std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, and destroying a joinable
            // std::thread ends the process, so the thread is stopped and joined here first.
            server_->stop();
            thread_.join();
            throw std::runtime_error("the server on 127.0.0.1 did not start listening");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalHttpServer::~LocalHttpServer() {
    {
        // Order matters: a stalled handler has to see released and return, or the join below could
        // wait on it for as long as its client stays connected.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->released = true;
    }
    shared_->released_cv.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LocalHttpServer::Serve(const std::string& path, std::vector<uint8_t> bytes) {
    // A new string is made for each call instead of changing the old one, so an answer under way
    // keeps the bytes it started with. The path is compared whole, leading slash included.
    auto body = std::make_shared<const std::string>(bytes.begin(), bytes.end());
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->files[path] = std::move(body);
}

// Applies to requests that take their copy of the mode after this; one already being answered
// keeps the old mode.
void LocalHttpServer::SetMode(Mode mode) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->mode = mode;
}

void LocalHttpServer::SetPostStatus(int status) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->postStatus = status;
}

// Returns a copy, as the handlers may add posts while the caller reads.
std::vector<PostedRequest> LocalHttpServer::Posts() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->posts;
}

std::string LocalHttpServer::Url(const std::string& path) const {
    // The path follows the port directly, so it must bring its own leading slash.
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

TestCertificate MakeTestCertificate(const std::string& folder, const std::string& name) {
    TestCertificate made{folder + "/" + name + ".crt", folder + "/" + name + ".key"};
    // The key is left without a passphrase so that the server can load it unattended. The address
    // is also given as a subjectAltName, where clients look when they connect to an IP address.
    // Being self-signed, the certificate has to be handed to the client as one to accept.
    const ProcessResult openssl =
        RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", made.key, "-out", made.certificate});
    if (!openssl.ok())
        throw std::runtime_error("openssl could not make " + made.certificate + ": " + openssl.describe());
    return made;
}

std::vector<std::string> LocalHttpServer::RangeHeaders() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->ranges;
}

// Counts POST, GET and HEAD together, while Received lists only GET and HEAD.
int LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->requests;
}

std::vector<LocalHttpServer::ReceivedRequest> LocalHttpServer::Received() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->received;
}

}  // namespace vel_testing
