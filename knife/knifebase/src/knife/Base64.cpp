/*
 * Turns raw bytes into base64 text and back, four characters for every three bytes. The encoder
 * indexes one alphabet string while the decoder inverts it by arithmetic on character ranges, so
 * the two must change together. Both work on locals alone and return a new string.
 */
#include "knife/Base64.h"

#include <cctype>

namespace knife {

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Expects a character that IsBase64Char has accepted: anything not listed here would come out as
// 63, the value of '/'.
unsigned char SixBits(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
    return c == '+' ? 62 : 63;
}

bool IsBase64Char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; }

}  // namespace

std::string Base64Encode(const void* bytes, unsigned int length) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    for (unsigned int i = 0; i < length; i += 3) {
        const unsigned int count = length - i < 3 ? length - i : 3;
        const unsigned char b0 = in[i];
        const unsigned char b1 = count > 1 ? in[i + 1] : 0;
        const unsigned char b2 = count > 2 ? in[i + 2] : 0;
        const char chars[4] = {kAlphabet[b0 >> 2], kAlphabet[((b0 & 3) << 4) | (b1 >> 4)],
                               kAlphabet[((b1 & 15) << 2) | (b2 >> 6)], kAlphabet[b2 & 63]};
        // A short last group gives one character more than it has bytes, then padding: the single
        // byte 0x4D splits into 19 and 16 and becomes "TQ==".
        out.append(chars, count + 1);
        out.append(3 - count, '=');
    }
    return out;
}

std::string Base64Decode(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned char group[4];
    int filled = 0;
    auto emit = [&out, &group](int bytes) {
        const char decoded[3] = {static_cast<char>((group[0] << 2) | ((group[1] >> 4) & 3)),
                                 static_cast<char>((group[1] << 4) | ((group[2] >> 2) & 15)),
                                 static_cast<char>((group[2] << 6) | group[3])};
        out.append(decoded, static_cast<size_t>(bytes));
    };
    for (char c : text) {
        if (c == '=' || !IsBase64Char(c)) break;
        group[filled++] = SixBits(c);
        if (filled == 4) {
            emit(3);
            filled = 0;
        }
    }
    // Two leftover characters carry one whole byte and three carry two; a single one holds only
    // six bits and is dropped.
    if (filled > 1) {
        // The unused places may still hold values of the previous group.
        for (int i = filled; i < 4; ++i) group[i] = 0;
        emit(filled - 1);
    }
    return out;
}

}  // namespace knife
