#include "dialog_arguments.h"

#include <cstdlib>

namespace importer_dialog {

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
    if (argc <= 6) return parsed;
    parsed.options.mediaCase = mediaCaseFromName(QString::fromLocal8Bit(argv[1]));
    parsed.source.stabilizationAvailable = std::atoi(argv[2]) != 0;
    parsed.options.stabilizationOn = std::atoi(argv[3]) != 0 ? 1 : 0;
    parsed.source.path = argv[4];
    parsed.source.cameraModel = cameraModelFromName(QString::fromLocal8Bit(argv[5]));
    parsed.source.isVideo = std::atoi(argv[6]) != 0;
    return parsed;
}

}  // namespace importer_dialog
