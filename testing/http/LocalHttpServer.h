#pragma once

// An HTTP server on 127.0.0.1 (a free port) for tests. It serves byte buffers under paths,
// honours byte ranges, and can misbehave on purpose.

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

class LocalHttpServer {
 public:
  enum class Mode {
    kRanges,           // 206 with the asked range; HEAD reports the length
    kIgnoreRange,      // 200 with the whole body whatever the range
    kNotFound,         // 404 for everything
    kNoContentLength,  // ranges honoured, but no answer carries a Content-Length
    kStall,            // headers with a length, then no body byte until the server stops
  };

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void Serve(const std::string& path, std::vector<uint8_t> bytes);
  void SetMode(Mode mode);
  // "http://127.0.0.1:<port>" + path
  std::string Url(const std::string& path) const;
  int port() const { return port_; }
  // The Range header of every GET so far ("" when none), in order.
  std::vector<std::string> RangeHeaders() const;
  int requests() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable released_cv;
    bool released = false;
    Mode mode = Mode::kRanges;
    std::map<std::string, std::shared_ptr<const std::string>> files;
    std::vector<std::string> ranges;
    int requests = 0;
  };

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace vel_testing
