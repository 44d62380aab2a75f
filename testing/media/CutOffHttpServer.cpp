/*
 * Holds a file in memory and serves it over loopback from one background thread, stopping short of
 * a fixed byte offset. The constructor binds and listens before it starts the thread, so the
 * address can be used as soon as the object exists. The thread polls for connections and answers
 * them one after another, one request per connection. The destructor raises a flag, waits for the
 * thread and then closes the listening socket.
 */
#include "CutOffHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vel_testing {

CutOffHttpServer::CutOffHttpServer(const std::string& filePath, size_t cutAt) : cutAt_(cutAt) {
    std::ifstream in(filePath, std::ios::binary);
    body_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below writes the chosen one back into
    // addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::fprintf(stderr, "cut-off server: cannot listen\n");
        std::abort();
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread reads the body and the listening descriptor without a lock.
    thread_ = std::thread([this] { Loop(); });
}

CutOffHttpServer::~CutOffHttpServer() {
    // The join comes before the close, so the loop cannot poll a closed descriptor. It may have to
    // wait for an answer in progress.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::string CutOffHttpServer::Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void CutOffHttpServer::Loop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit is what lets an idle loop notice stop_.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
        ::close(fd);
    }
}

void CutOffHttpServer::Answer(int fd) {
    std::string request;
    char buffer[4096];
    // A request may arrive in pieces, so reading goes on until the blank line that ends the
    // headers. Two seconds of silence or a closed peer drop the connection without an answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
    }
    const size_t total = body_.size();
    size_t first = 0;
    // Inclusive. With an empty body this wraps around, but first >= total then answers 416 before
    // the value is used.
    size_t last = total - 1;
    bool ranged = false;
    // Header names are case-insensitive. Lowering keeps the length, so a position found here is
    // valid in request too.
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t at = lower.find("range: bytes=");
    if (at != std::string::npos) {
        ranged = true;
        // 13 is the length of "range: bytes=". For "bytes=100-199" first becomes 100 and last 199;
        // for "bytes=100-" last stays at the final byte.
        first = std::strtoull(request.c_str() + at + 13, nullptr, 10);
        const size_t dash = request.find('-', at + 13);
        if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(request[dash + 1]))) {
            last = std::min<size_t>(last, std::strtoull(request.c_str() + dash + 1, nullptr, 10));
        }
    }
    std::string head;
    if (first >= total) {
        head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        return;
    }
    const size_t length = last - first + 1;
    head = std::string(ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
           "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nConnection: close\r\nContent-Length: " +
           std::to_string(length) + "\r\n";
    if (ranged) {
        head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(total) + "\r\n";
    }
    head += "\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The promised length ignores the cut. With 1000 bytes, a cut at 600 and "bytes=500-", the
    // header promises 500 bytes and 100 are sent. A range starting at or past the cut gets headers
    // alone.
    const size_t end = std::min(last + 1, cutAt_);
    for (size_t off = first; off < end;) {
        // send may accept fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a reader
        // that has gone away into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = ::send(fd, body_.data() + off, std::min<size_t>(end - off, 65536), MSG_NOSIGNAL);
        if (n <= 0) return;
        off += size_t(n);
    }
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace vel_testing
