// The text that names an asset split into scheme, host, port, path and query.
#pragma once

#include <cstdint>
#include <string>

namespace kelrender {

class Uri {
public:
    Uri() = default;
    explicit Uri(const std::string& text);

    bool IsHttp() const { return scheme == "http" || scheme == "https"; }
    std::string GetPath() const { return path; }

    std::string text;
    std::string scheme;  // lower-cased; empty for plain paths
    std::string host;
    uint16_t port = 0;
    std::string path;
    std::string query;
    char separator = '/';  // '\\' for Windows drive and UNC paths
};

}  // namespace kelrender
