// Starts the dialog program's single-instance application object, prints whether another copy
// already ran ("running=0" or "running=1") and stays until its standard input ends.
#include <cstdio>

#include "single_application.h"

int main(int argc, char** argv) {
    importer_dialog::SingleApplication app(argc, argv);
    std::printf("running=%d\n", app.isRunning() ? 1 : 0);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
