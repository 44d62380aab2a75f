#include "Source/Uri.h"

#include <cctype>

namespace kelrender {

Uri::Uri(const std::string& whole) : text(whole) {
    // Tested before "://" so that a drive or UNC path is never cut up, whatever else it contains.
    if (text.find(":\\") != std::string::npos || text.compare(0, 2, "\\\\") == 0) {
        path = text;
        separator = '\\';
        return;
    }
    const size_t mark = text.find("://");
    if (mark == std::string::npos) {
        path = text;
        return;
    }
    for (size_t i = 0; i < mark; ++i) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const size_t authorityStart = mark + 3;
    if (authorityStart >= text.size()) return;
    size_t slash = text.find('/', authorityStart);
    const size_t authorityEnd = slash == std::string::npos ? text.size() : slash;
    const std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const size_t colon = authority.find(':');
    size_t pathStart = slash;
    if (colon == std::string::npos) {
        host = authority;
    } else if (colon + 1 < authority.size()) {
        host = authority.substr(0, colon);
        uint32_t value = 0;
        for (size_t i = colon + 1; i < authority.size() && std::isdigit(static_cast<unsigned char>(authority[i]));
             ++i) {
            value = value * 10 + static_cast<uint32_t>(authority[i] - '0');
            // Reduced at each digit so that the multiplication cannot overflow however many digits
            // follow; 65616 ends as 80.
            if (value > 0xffff) value %= 0x10000;
        }
        port = static_cast<uint16_t>(value);
    } else {
        // An authority that ends in ':' is taken as the start of the path.
        pathStart = authorityStart;
    }
    // Without a slash nothing follows the authority, and path and query stay empty.
    if (slash == std::string::npos) return;
    const size_t q = text.find('?', pathStart);
    if (q != std::string::npos) {
        path = text.substr(pathStart, q - pathStart);
        query = text.substr(q + 1);
    } else {
        path = text.substr(pathStart);
    }
}

}  // namespace kelrender
