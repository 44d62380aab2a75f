#pragma once

// An HTTP server on 127.0.0.1 (a free port) that serves one file with byte ranges but never
// sends a byte at or past `cutAt`: every answer promises the full length and then closes the
// connection early, so a reader meets a read error in the middle of the media data.

#include <atomic>
#include <string>
#include <thread>

namespace vel_testing {

class CutOffHttpServer {
public:
    CutOffHttpServer(const std::string& filePath, size_t cutAt);
    ~CutOffHttpServer();
    CutOffHttpServer(const CutOffHttpServer&) = delete;
    CutOffHttpServer& operator=(const CutOffHttpServer&) = delete;

    // "http://127.0.0.1:<port>/<name>"
    std::string Url(const std::string& name = "media.mp4") const;

private:
    void Loop();
    void Answer(int fd);

    std::string body_;
    size_t cutAt_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vel_testing
