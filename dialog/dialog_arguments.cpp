/*
 * Turns the dialog program's command line into a DialogArguments value. Parsing goes by position
 * and passes the case and camera words to two lookups, which fall back to a fixed number for
 * unknown words, so there is no error result. The help check stands apart and scans all arguments
 * before any parsing.
 */
#include "dialog_arguments.h"

#include <cstdlib>
#include <cstring>

namespace importer_dialog {

const char kUsage[] =
    "usage: ImporterDialog [CASE STABILIZATION_AVAILABLE STABILIZATION_ON PATH CAMERA IS_VIDEO]\n"
    "Shows the settings dialog of one clip, as the media library starts it; Confirm writes the shared\n"
    "settings file. CASE is normal, water_proof, dive_air or dive_water; CAMERA is mica, wisp, arc,\n"
    "micas or arcx; the three flags are 1 or 0. Without all six the dialog shows its defaults.\n";

bool asksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

int32_t mediaCaseFromName(const QString& name) {
    if (name == QLatin1String("water_proof")) return 1;
    if (name == QLatin1String("dive_air")) return 2;
    if (name == QLatin1String("dive_water")) return 3;
    return 0;
}

int32_t cameraModelFromName(const QString& name) {
    if (name == QLatin1String("mica")) return 1;
    if (name == QLatin1String("wisp")) return 2;
    if (name == QLatin1String("arc")) return 3;
    if (name == QLatin1String("micas")) return 4;
    return 5;
}

DialogArguments parseDialogArguments(int argc, const char* const* argv) {
    DialogArguments parsed;
    // argc counts the program name, so six arguments make it 7. With fewer, even those present are
    // ignored.
    if (argc <= 6) return parsed;
    parsed.options.mediaCase = mediaCaseFromName(QString::fromLocal8Bit(argv[1]));
    // atoi yields 0 for text that is not a number: "true" reads as off, "2" as on.
    parsed.source.stabilizationAvailable = std::atoi(argv[2]) != 0;
    parsed.options.stabilizationOn = std::atoi(argv[3]) != 0 ? 1 : 0;
    parsed.source.path = argv[4];
    parsed.source.cameraModel = cameraModelFromName(QString::fromLocal8Bit(argv[5]));
    parsed.source.isVideo = std::atoi(argv[6]) != 0;
    return parsed;
}

}  // namespace importer_dialog
