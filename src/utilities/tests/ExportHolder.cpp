// Child program that stands in for a studio whose export runs: it notes the export's temporary as
// an export thread does, writes it, prints "ready" and holds both until its input closes, then
// writes the rest and ends as the export would.
//   studio_export_holder <temporary>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

#include "utilities/ExportRecord.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("Velmora Studio for ARC X");
    if (argc != 2) return 2;
    const QString temporary = QString::fromLocal8Bit(argv[1]);
    const studio::ExportRecord record(temporary);
    QFile file(temporary);
    if (record.recordPath().isEmpty() || !file.open(QIODevice::WriteOnly) || file.write("the first half") < 0 ||
        !file.flush())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    return file.write(", the second half") > 0 && file.flush() ? 0 : 1;
}
