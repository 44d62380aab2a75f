// The settings dialog program: shows one clip's settings dialog, started by the media library with
// the clip's state on the command line, and ends when the dialog closes.
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "dialog_arguments.h"
#include "premiere_dialog.h"

namespace {

// $VELMORA_INSTALL_LOCATION, else the program's own folder.
QString programFolder() {
    const QString configured = qEnvironmentVariable("VELMORA_INSTALL_LOCATION");
    if (!configured.isEmpty()) return configured;
    return QCoreApplication::applicationDirPath();
}

}  // namespace

int main(int argc, char** argv) {
    if (importer_dialog::asksForHelp(argc, argv)) {
        std::fputs(importer_dialog::kUsage, stdout);
        return 0;
    }
    QApplication app(argc, argv);

    const QString folder = programFolder();
    if (!folder.isEmpty()) {
        const bool chinese = QLocale::languageToString(QLocale().language()) == QLatin1String("Chinese");
        const QString file = folder + (chinese ? "/translations/zh_plugin.qm" : "/translations/en_plugin.qm");
        if (QFile::exists(file)) {
            auto* translator = new QTranslator(&app);
            translator->load(file);
            app.installTranslator(translator);
        }
    }

    const importer_dialog::DialogArguments arguments = importer_dialog::parseDialogArguments(argc, argv);
    PremiereDialog dialog;
    dialog.applyArguments(arguments.options, arguments.source);
    dialog.show();
    return app.exec();
}
