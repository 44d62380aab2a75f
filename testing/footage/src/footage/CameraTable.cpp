/*
 * Builds the table of camera models once and answers from it: lookups by exact name, the list of
 * names, and spellings fit for test cases. All readers share one constant vector, so a reference
 * handed out stays good until the process ends. The order in which rows are pushed is the order
 * that searches and name lists follow.
 */
#include "footage/CameraTable.h"

#include <cctype>
#include <stdexcept>

namespace vel_testing {
namespace {

using M3 = std::array<std::array<double, 3>, 3>;

// Rows of the matrix whose product with (a, b, c) gives the camera-axis vector.
const M3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const M3 kMinusCAB = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};        // (-c, a, b)
const M3 kCMinusAB = {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}};        // (c, -a, b)
const M3 kMinusAMinusBC = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};  // (-a, -b, c)
const M3 kAllMinus = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};      // (-a, -b, -c)

// Single-precision values, as the cameras' calibration holds them.
std::array<double, 5> Poly(float c0, float c1, float c2, float c3, float c4) { return {c0, c1, c2, c3, c4}; }

// Each row fills CameraSpec by position, so moving a field in the struct shifts the values here,
// in places without a compile error. The two integers after the name form the lens code: 9 and 19
// give 9 * 256 + 19 = 2323.
std::vector<CameraSpec> BuildTable() {
    // Shared by two rows below, so an edit changes both models.
    const auto arc = Poly(-2.8074e-3f, 2.4317e-2f, -5.045e-5f, 1.1095e-6f, -8.8568e-9f);
    std::vector<CameraSpec> t;
    t.push_back({"Velmora Arc2", 9, 19, false, 18, Poly(0, 0.024134f, -7.4557e-5f, 2.0846e-6f, -1.4576e-8f), 200, 16,
                 kMinusCAB, 1});
    t.push_back({"Velmora ARC", 5, 13, true, 20, arc, 210, 0, kCMinusAB, 1});
    t.push_back({"Velmora Mica", 4, 2, false, 25, Poly(0.0004f, 0.0192f, -7.897e-6f, -1.045e-7f, -2.494e-9f), 210, 1,
                 kMinusAMinusBC, 1});
    t.push_back({"Velmora KITE", 4, 32, false, 20, arc, 210, 9, kAllMinus, 1});
    t.push_back({"Velmora Mica S", 4, 16, false, 20, Poly(0, 0.018393f, -2.1462e-5f, 4.0165e-7f, -3.7618e-9f), 210, 1,
                 kMinusAMinusBC, 1});
    t.push_back({"Velmora Dot", 4, 15, false, 10, Poly(0, 0.018777f, 1.3379e-5f, -1.7029e-7f, -3.38e-9f), 197, 129,
                 kIdentity, 1});
    t.push_back({"Velmora Wisp", 4, 11, false, 10, Poly(0, 0.0169f, -1.8189e-5f, 2.4828e-7f, -2.6403e-9f), 214, 2,
                 kMinusAMinusBC, 1});
    t.push_back({"Velmora 4K", 4, 4, false, 30, Poly(0.0007f, 0.0183f, 8.474e-6f, -5.955e-7f, 1.014e-9f), 236, 0,
                 kIdentity, 1});
    return t;
}

}  // namespace

const std::vector<CameraSpec>& CameraTable() {
    static const std::vector<CameraSpec> table = BuildTable();
    return table;
}

const CameraSpec& CameraByName(const std::string& name) {
    for (const CameraSpec& c : CameraTable()) {
        if (c.name == name) return c;
    }
    throw std::invalid_argument("unknown camera: " + name);
}

std::vector<std::string> CameraNames() {
    std::vector<std::string> names;
    for (const CameraSpec& c : CameraTable()) names.push_back(c.name);
    return names;
}

// The cast matters: std::isalnum is undefined for a negative char. "Velmora Mica S" becomes
// "Velmora_Mica_S"; names that differ just in punctuation would come out equal.
std::string CameraCaseName(const std::string& name) {
    std::string text = name;
    for (char& c : text) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return text;
}

}  // namespace vel_testing
