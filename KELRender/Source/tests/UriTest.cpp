/*
 * Checks Uri's parser against a table: a text goes in, and its parts, separator and HTTP flag must
 * match the row.
 */
#include <gtest/gtest.h>

#include "Source/Uri.h"

namespace kelrender {
namespace {

struct UriCase {
    const char* text;
    // Expected in lower case, as HTTPS gives https; empty for plain file paths.
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* path;
    const char* query;
    // A backslash is expected only for a text that opens with a drive letter or two backslashes;
    // those further in, as in the media row, still give a slash.
    char separator;
    bool http;
};

TEST(Uri, SplitsTextsIntoTheirParts) {
    const UriCase cases[] = {
        {"C:\\media\\a.velv", "", "", 0, "C:\\media\\a.velv", "", '\\', false},
        {"\\\\server\\share\\b.velp", "", "", 0, "\\\\server\\share\\b.velp", "", '\\', false},
        {"media\\\\b.velv", "", "", 0, "media\\\\b.velv", "", '/', false},
        {"/home/u/clip.velv", "", "", 0, "/home/u/clip.velv", "", '/', false},
        {"HTTPS://cam:8080/dir/c.mp4?k=v", "https", "cam", 8080, "/dir/c.mp4", "k=v", '/', true},
        {"http://127.0.0.1/x.velv", "http", "127.0.0.1", 0, "/x.velv", "", '/', true},
        {"ftp://cam/p", "ftp", "cam", 0, "/p", "", '/', false},
        {"file:///tmp/a.velv", "file", "", 0, "/tmp/a.velv", "", '/', false},
        {"http://cam", "http", "cam", 0, "", "", '/', true},
        {"http://cam:81", "http", "cam", 81, "", "", '/', true},
        {"ftp://cam:/p", "ftp", "", 0, "cam:/p", "", '/', false},
        {"http://", "http", "", 0, "", "", '/', true},
        {"http://cam:x1/p", "http", "cam", 0, "/p", "", '/', true},
        {"rtsp://cam/a?b?c", "rtsp", "cam", 0, "/a", "b?c", '/', false},
    };
    for (const UriCase& c : cases) {
        const Uri uri(c.text);
        // Names the row in a failure, since the expectations below run on after a mismatch.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(uri.text, c.text);
        EXPECT_EQ(uri.scheme, c.scheme);
        EXPECT_EQ(uri.host, c.host);
        EXPECT_EQ(uri.port, c.port);
        EXPECT_EQ(uri.GetPath(), c.path);
        EXPECT_EQ(uri.query, c.query);
        EXPECT_EQ(uri.separator, c.separator);
        EXPECT_EQ(uri.IsHttp(), c.http);
    }
}

}  // namespace
}  // namespace kelrender
