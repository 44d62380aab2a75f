// Any bytes as a project file: reading never crashes, and a document that reads cleanly writes
// and reads back with the same fields.
#include <QBuffer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "SettingsFields.h"
#include "models/ProjectSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Half the inputs are read for a clip of 1 s at 10 fps, which holds 11 keyframes: the cut
    // of long lists and the keyframes past the end are read too.
    const auto forClip = [size](studio::ProjectSettings& settings) {
        if (size % 2 == 0) return;
        settings.timeline().recording().setFrameRate(10);
        settings.timeline().recording().setMediaDuration(1000);
    };
    studio::ProjectSettings first;
    forClip(first);
    QBuffer input;
    input.setData(reinterpret_cast<const char*>(data), int(size));
    input.open(QIODevice::ReadOnly);
    if (first.deserialize(&input) != 0) return 0;

    QBuffer written;
    written.open(QIODevice::WriteOnly);
    first.serialize(&written);
    written.open(QIODevice::ReadOnly);
    studio::ProjectSettings second;
    forClip(second);
    const int result = second.deserialize(&written);
    const QStringList before = vel_testing::describe(first);
    const QStringList after = vel_testing::describe(second);
    if (result != 0 || before != after) {
        std::fprintf(stderr, "read back %d\n--- read\n%s\n--- read back\n%s\n--- written\n%s\n", result,
                     before.join("\n").toUtf8().constData(), after.join("\n").toUtf8().constData(),
                     written.data().constData());
        std::abort();
    }
    return 0;
}
