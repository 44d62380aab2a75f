/*
 * Splits an http or https URL in one pass over its text, first the scheme, then the path with
 * query and fragment, then the authority with user info, host and port. Each defect clears the
 * valid flag, and most return at once, so what a caller finds filled depends on how far the parse
 * came. ParsePort reports through its result and leaves the port untouched on failure.
 */
#include "knife/Url.h"

#include <cerrno>
#include <cstdlib>

#include "knife/StringUtils.h"

namespace knife {

namespace {

// Reads a port the way std::stoi reads an int (leading blanks and a sign, trailing text ignored).
bool ParsePort(const std::string& text, uint16_t* port) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // No digits, as in "host:", leaves end at begin; a number too large for long sets ERANGE,
    // which is why errno is cleared before the call.
    if (end == begin || errno == ERANGE) return false;
    if (value < 0 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

Url ParseUrl(const std::string& text) {
    Url url;
    url.url = text;
    url.valid = true;

    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        url.valid = false;
        return url;
    }
    url.scheme = text.substr(0, colon);
    // A colon at the very end is fine here: compare accepts a position equal to the size and sees
    // an empty piece.
    if (text.compare(colon + 1, 2, "//") != 0) {
        url.valid = false;
        return url;
    }
    const std::string lowerScheme = ToLower(url.scheme);
    if (lowerScheme != "http" && lowerScheme != "https") {
        url.valid = false;
        return url;
    }

    const size_t authorityStart = colon + 3;
    const size_t slash = text.find('/', authorityStart);
    std::string authority;
    if (slash == std::string::npos) {
        authority = text.substr(authorityStart);
        url.path = "/";
        url.requestPath = "/";
    } else {
        authority = text.substr(authorityStart, slash - authorityStart);
        url.requestPath = text.substr(slash);
        // Whichever mark comes first decides. "/a?b=1#c" gives path "/a", query "b=1" and fragment
        // "c", while in "/a#b?c" the question mark belongs to the fragment "b?c".
        const size_t mark = text.find_first_of("?#", slash);
        if (mark == std::string::npos) {
            url.path = text.substr(slash);
        } else {
            url.path = text.substr(slash, mark - slash);
            if (text[mark] == '?') {
                const size_t hash = text.find('#', mark + 1);
                if (hash == std::string::npos) {
                    url.query = text.substr(mark + 1);
                } else {
                    url.query = text.substr(mark + 1, hash - mark - 1);
                    url.fragment = text.substr(hash + 1);
                }
            } else {
                url.fragment = text.substr(mark + 1);
            }
        }
    }

    std::string hostPort = authority;
    // User info has to go before the port is looked for, since it may hold a colon itself:
    // "u:p@host:8080" leaves "host:8080".
    const size_t at = authority.find('@');
    if (at != std::string::npos) {
        url.userInfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
    }
    const size_t portColon = hostPort.find(':');
    if (portColon != std::string::npos) {
        url.host = hostPort.substr(0, portColon);
        if (!ParsePort(hostPort.substr(portColon + 1), &url.port)) {
            url.valid = false;
            return url;
        }
    } else {
        url.host = hostPort;
        // The comparison uses the lowered scheme, so "HTTP" gets 80 as well, although url.scheme
        // keeps its spelling.
        url.port = lowerScheme == "http" ? 80 : 443;
    }
    if (url.host.empty()) url.valid = false;
    return url;
}

}  // namespace knife
