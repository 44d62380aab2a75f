// Splitting of http and https URLs.
#pragma once

#include <cstdint>
#include <string>

namespace knife {

struct Url {
    std::string host;
    uint16_t port = 0;
    std::string scheme;    // as written
    std::string userInfo;  // before "@"
    std::string path;
    std::string query;        // without "?"
    std::string fragment;     // without "#"
    std::string requestPath;  // path with query and fragment; "/" when the URL has no path
    std::string url;          // the whole text
    bool valid = false;
};

// Fields found before a defect stay filled; look at `valid` first. A port outside 0-65535 makes
// the URL invalid; without a port, http gives 80 and https 443.
Url ParseUrl(const std::string& text);

}  // namespace knife
