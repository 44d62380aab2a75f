/*
 * Pins how ParseUrl splits a URL, and what it leaves in the fields when it rejects one. One full
 * URL checks each field, and a table covers default and explicit ports, missing parts and
 * malformed text. A bad port or an empty host still leaves the other parts filled in, while an
 * unsupported scheme or a missing "//" leaves them empty, so callers must look at valid first.
 */
#include <gtest/gtest.h>

#include "knife/Url.h"

namespace {

TEST(UrlTest, AllFields) {
    const knife::Url url = knife::ParseUrl("http://u@h:8080/p?q=1#f");
    EXPECT_TRUE(url.valid);
    EXPECT_EQ(url.scheme, "http");
    EXPECT_EQ(url.userInfo, "u");
    EXPECT_EQ(url.host, "h");
    EXPECT_EQ(url.port, 8080);
    EXPECT_EQ(url.path, "/p");
    EXPECT_EQ(url.query, "q=1");
    EXPECT_EQ(url.fragment, "f");
    // The request path keeps the query and the fragment, not just the path.
    EXPECT_EQ(url.requestPath, "/p?q=1#f");
    EXPECT_EQ(url.url, "http://u@h:8080/p?q=1#f");
}

TEST(UrlTest, Table) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        int port;
        const char* path;
        const char* query;
        const char* fragment;
        const char* requestPath;
    };
    // The port is read like a leading number: " 81abc" gives 81, while "abc" and an empty port are
    // invalid. 65535 is the highest accepted; a rejected port reads 0, yet an explicit 0 is valid.
    // The host runs up to the first slash, so "h?q#f" is all host and the path falls back to "/".
    // A '?' after '#' belongs to the fragment.
    const Case cases[] = {
        {"HTTPS://example.com", true, "example.com", 443, "/", "", "", "/"},
        {"http://example.com", true, "example.com", 80, "/", "", "", "/"},
        {"http://127.0.0.1:0/x", true, "127.0.0.1", 0, "/x", "", "", "/x"},
        {"http://h:65535/x", true, "h", 65535, "/x", "", "", "/x"},
        {"http://h:65536/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h:70000/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h:-1/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h:99999999999/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h: 81abc/x", true, "h", 81, "/x", "", "", "/x"},
        {"http://h:abc/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h:/x", false, "h", 0, "/x", "", "", "/x"},
        {"http://h/a#frag?notquery", true, "h", 80, "/a", "", "frag?notquery", "/a#frag?notquery"},
        {"http://h/a?x=1&y=2", true, "h", 80, "/a", "x=1&y=2", "", "/a?x=1&y=2"},
        {"http://h?q#f", true, "h?q#f", 80, "/", "", "", "/"},
        {"https://user:pw@h/", true, "h", 443, "/", "", "", "/"},
        {"http:///path", false, "", 80, "/path", "", "", "/path"},
        {"http://u@/path", false, "", 80, "/path", "", "", "/path"},
        {"ftp://h/x", false, "", 0, "", "", "", ""},
        {"http:/h/x", false, "", 0, "", "", "", ""},
        {"no scheme", false, "", 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        const knife::Url url = knife::ParseUrl(c.text);
        EXPECT_EQ(url.valid, c.valid) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.query, c.query) << c.text;
        EXPECT_EQ(url.fragment, c.fragment) << c.text;
        EXPECT_EQ(url.requestPath, c.requestPath) << c.text;
    }
    EXPECT_EQ(knife::ParseUrl("https://user:pw@h/").userInfo, "user:pw");
    // The scheme is matched without regard to case but reported as it was spelled.
    EXPECT_EQ(knife::ParseUrl("HtTp://h").scheme, "HtTp");
}

}  // namespace
