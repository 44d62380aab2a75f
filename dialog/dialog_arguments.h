// The clip's state as the settings dialog program receives it on its command line: six positional
// arguments (case word, stabiliser available, stabilisation on, path, camera word, is video).
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "source.h"

namespace importer_dialog {

// The opened file the dialog is about.
struct SourceDescription {
    bool stabilizationAvailable = true;
    bool isVideo = true;
    int32_t cameraModel = 5;  // 1 mica, 2 wisp, 3 arc, 4 micas, 5 arcx
    std::string path;
};

struct DialogArguments {
    MediaOptions options;  // stabilisation on, case 0, changed 0
    SourceDescription source;
};

// 1 "water_proof", 2 "dive_air", 3 "dive_water", 0 for any other text.
int32_t mediaCaseFromName(const QString& name);
// 1 "mica", 2 "wisp", 3 "arc", 4 "micas", 5 "arcx" and any other text.
int32_t cameraModelFromName(const QString& name);

// The program's usage, printed for "--help" or "-h".
extern const char kUsage[];
// True when any argument is "--help" or "-h"; asked before anything opens a display.
bool asksForHelp(int argc, const char* const* argv);

// All six arguments after the program name, or the defaults; arguments after the sixth are ignored.
DialogArguments parseDialogArguments(int argc, const char* const* argv);

}  // namespace importer_dialog
