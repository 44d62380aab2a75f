/*
 * Reads ranges of an http or https URL through libcurl, with a new handle for every request. Open
 * sends a body-less request and takes the size from the reported content length. Read asks for an
 * exact byte range, while BodySink gathers body bytes and the Content-Range header during the
 * transfer. The result is then judged in order: transfer error, HTTP status, and finally whether
 * the bytes received are the ones asked for. Writing and truncating are refused.
 */
#include "extra_info/http_source.h"

#include <curl/curl.h>

#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace extra_info {
namespace {

constexpr int32_t kRefused = -1;

// One easy handle per request; the header list goes with it.
class Request {
public:
    Request() {
        static std::once_flag once;
        // libcurl's global setup is process-wide, so it runs once even when several threads make
        // their first request together.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        handle_ = curl_easy_init();
    }
    ~Request() {
        curl_slist_free_all(headers_);
        if (handle_) curl_easy_cleanup(handle_);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    CURL* handle() const { return handle_; }

    // Must succeed before AddHeader or a transfer, because it is the place where a null handle is
    // caught.
    CURLcode Configure(const std::string& url, const HttpSource::Timeouts& timeouts) {
        if (!handle_) return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        // After the first failing option the remaining calls do nothing, so rc holds the first
        // error. libcurl reads numeric options as long through varargs, hence the casts and L
        // suffixes below. The two low-speed options together abort a transfer that stays under 1
        // byte per second for stall_s seconds; there is no limit on total duration, so a slow but
        // moving download goes on.
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(handle_, option, value);
        };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect_ms));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stall_s));
        return rc;
    }

    CURLcode AddHeader(const std::string& line) {
        // When the append fails, the old list is still valid and still owned by headers_, so the
        // member is replaced after the check. libcurl keeps the pointer without copying the list,
        // which therefore has to live until the transfer is over.
        curl_slist* list = curl_slist_append(headers_, line.c_str());
        if (!list) return CURLE_OUT_OF_MEMORY;
        headers_ = list;
        return curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    }

private:
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
};

// Collects at most `want` body bytes; any byte beyond them stops the transfer.
struct BodySink {
    uint8_t* out = nullptr;
    int64_t want = 0;
    int64_t got = 0;
    bool overflow = false;
    std::string content_range;  // of the last response only

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* sink = static_cast<BodySink*>(user);
        const size_t n = size * count;
        // With want 10, got 8 and a chunk of 5, room is 2: two bytes are copied, overflow is set
        // and the transfer ends. A body of exactly 10 bytes leaves overflow false.
        const int64_t room = sink->want - sink->got;
        const size_t take = static_cast<int64_t>(n) < room ? n : static_cast<size_t>(room);
        std::memcpy(sink->out + sink->got, data, take);
        sink->got += static_cast<int64_t>(take);
        if (take < n) {
            sink->overflow = true;
            // Returning less than n makes curl_easy_perform report CURLE_WRITE_ERROR, which Read
            // tells apart from a real failure by the overflow flag.
            return 0;  // ends the transfer: whatever follows is not wanted
        }
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* sink = static_cast<BodySink*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        if (line.compare(0, 5, "HTTP/") == 0) sink->content_range.clear();  // a new response begins
        static const char kName[] = "content-range:";
        const size_t name_len = sizeof(kName) - 1;
        // Header names are case-insensitive. The stored value keeps its leading blank and line
        // ending, which RangeMatches copes with by skipping blanks and comparing a prefix.
        if (line.size() > name_len && strncasecmp(line.c_str(), kName, name_len) == 0) {
            sink->content_range = line.substr(name_len);
        }
        return n;
    }
};

// "bytes first-last/..." naming exactly the asked range.
bool RangeMatches(const std::string& header, int64_t first, int64_t last) {
    // For offset 100 and length 50 this is "bytes 100-149/". The closing slash keeps a last byte
    // of 1490 from passing as 149; the total size after it is not compared.
    const std::string expected = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/";
    size_t start = header.find_first_not_of(" \t");
    return start != std::string::npos && header.compare(start, expected.size(), expected) == 0;
}

int32_t Status(CURL* handle, long* status) {
    CURLcode rc = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, status);
    return rc == CURLE_OK ? 0 : static_cast<int32_t>(rc);
}

}  // namespace

HttpSource::HttpSource(std::string url) : HttpSource(std::move(url), Timeouts()) {}

HttpSource::HttpSource(std::string url, Timeouts timeouts) : url_(std::move(url)), timeouts_(timeouts) {}

int32_t HttpSource::Open(uint64_t* size) {
    Request request;
    CURLcode rc = request.Configure(url_, timeouts_);
    if (rc == CURLE_OK) rc = curl_easy_setopt(request.handle(), CURLOPT_NOBODY, 1L);
    if (rc == CURLE_OK) rc = curl_easy_perform(request.handle());
    if (rc != CURLE_OK) return static_cast<int32_t>(rc);
    long status = 0;
    if (int32_t info = Status(request.handle(), &status)) return info;
    // Redirects are not followed, since libcurl does so only on request, so a 3xx answer is
    // returned as its status.
    if (status < 200 || status > 299) return static_cast<int32_t>(status);
    curl_off_t length = -1;
    // libcurl reports -1 when the server sent no length.
    rc = curl_easy_getinfo(request.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (rc != CURLE_OK) return static_cast<int32_t>(rc);
    // Without a length no trailer can be found.
    if (length < 0) return kRefused;
    if (size) *size = static_cast<uint64_t>(length);
    return 0;
}

int32_t HttpSource::Read(void* buffer, int32_t length, int64_t offset) {
    if (length < 0 || offset < 0 || (length > 0 && !buffer)) return kRefused;
    if (length == 0) return 0;  // no byte range names zero bytes
    // Checked by subtraction, because offset + length could itself overflow.
    if (offset > INT64_MAX - length) return kRefused;
    const int64_t last = offset + length - 1;

    Request request;
    BodySink sink;
    sink.out = static_cast<uint8_t*>(buffer);
    sink.want = length;
    CURLcode rc = request.Configure(url_, timeouts_);
    if (rc == CURLE_OK) rc = request.AddHeader("Range: bytes=" + std::to_string(offset) + "-" + std::to_string(last));
    if (rc == CURLE_OK) rc = curl_easy_setopt(request.handle(), CURLOPT_WRITEFUNCTION, &BodySink::OnBody);
    if (rc == CURLE_OK) rc = curl_easy_setopt(request.handle(), CURLOPT_WRITEDATA, &sink);
    if (rc == CURLE_OK) rc = curl_easy_setopt(request.handle(), CURLOPT_HEADERFUNCTION, &BodySink::OnHeader);
    if (rc == CURLE_OK) rc = curl_easy_setopt(request.handle(), CURLOPT_HEADERDATA, &sink);
    if (rc != CURLE_OK) return static_cast<int32_t>(rc);
    rc = curl_easy_perform(request.handle());
    // A stop forced by surplus bytes is not yet a failure. The status still has to be looked at: a
    // 404 page longer than the buffer should yield 404, not a write error.
    const bool stopped_by_us = rc == CURLE_WRITE_ERROR && sink.overflow;
    if (rc != CURLE_OK && !stopped_by_us) return static_cast<int32_t>(rc);
    long status = 0;
    if (int32_t info = Status(request.handle(), &status)) return info;
    if (status < 200 || status > 299) return static_cast<int32_t>(status);
    if (status == 206) {
        // A 206 answer must match in byte count and in the range it names, so a server that
        // returns a different range of the same length is refused.
        const bool exact = !sink.overflow && sink.got == length && RangeMatches(sink.content_range, offset, last);
        return exact ? 0 : kRefused;
    }
    // A server that ignores the range sends the whole body: its start is only right at offset 0.
    if (status == 200 && offset == 0 && sink.got == length) return 0;
    return kRefused;
}

int32_t HttpSource::Write(const void*, int32_t, int64_t) { return kRefused; }

int32_t HttpSource::Truncate(int64_t) { return kRefused; }

}  // namespace extra_info
