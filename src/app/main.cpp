// VelmoraStudio: sets up Qt, the engine's platform, settings, log, crash handler, translations
// and style, then shows the main window and runs the event loop.
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QTranslator>

#include "Core/private/qt/qtPlatform.h"
#include "app/Relauncher.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"
#include "models/ProjectManager.h"
#include "utilities/AppVersion.h"
#include "utilities/ExportRecord.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomStyleProxy.h"

#ifndef STUDIO_ORGANIZATION_DOMAIN
#define STUDIO_ORGANIZATION_DOMAIN "velmora.com"
#endif

namespace {

const char kUsage[] =
    "usage: VelmoraStudio [FILE]\n"
    "Opens the studio's window, with FILE (a camera video or photo, a raw DNG or a project) in it when given.\n";

// Asked before anything opens a display, so that it answers without one.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

// The settings key "app" records where the program's own settings file would be; it is written
// only while no such file exists, so it never redirects the settings.
void recordAppPath() {
    const QString path = QDir::toNativeSeparators(studio::util::PathResolver::appLocalDataDir() + "/app/startup.ini");
    if (!QFile::exists(path)) studio::WorkspaceSettings::instance()->setAppPath(path);
}

void loadTranslations(QTranslator& appTranslator, QTranslator& qtTranslator) {
    const QString programDir = studio::util::PathResolver::programDir();
    const QString lang = studio::WorkspaceSettings::instance()->language();
    LLOG(INFO) << "lang: " << lang.toLocal8Bit().constData();
    QString appFile;
    QString qtFile;
    if (lang == "en" || lang == "zh") {
        appFile = programDir + "/translations/" + lang + "_studio.qm";
        qtFile = programDir + "/translations/qt_" + lang + ".qm";
    }
    if (appTranslator.load(appFile)) {
        QCoreApplication::installTranslator(&appTranslator);
    } else {
        LLOG(WARNING) << "Application translation file can't be installed: " << appFile.toLocal8Bit().constData();
    }
    if (qtTranslator.load(qtFile)) {
        QCoreApplication::installTranslator(&qtTranslator);
    } else {
        LLOG(WARNING) << "Qt translation file can't be installed: " << qtFile.toLocal8Bit().constData();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Q_INIT_RESOURCE(studio);
    // Before any thread starts: under an address-space limit idle arenas would take its room.
    knife::FitAllocatorToAddressSpace(knife::MachineBudget::Current());
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    Oryol::PlatformPreSetup();

    studio::StudioApplication app(argc, argv);
    Oryol::PlatformSetup();
    QApplication::setStyle(new studio::CustomStyleProxy);

    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setOrganizationDomain(STUDIO_ORGANIZATION_DOMAIN);
    QCoreApplication::setApplicationName("Velmora Studio for ARC X");
    QCoreApplication::setApplicationVersion(studio::kStudioVersion);

    recordAppPath();
    llog::LogSink::Instance().OpenFile(studio::util::PathResolver::logFilePath().toLocal8Bit().toStdString());
    studio::util::Helpers::logSystemInfo();
    studio::util::Helpers::installCrashHandler();
    // Temporaries of exports that a crash or kill ended; the record names each one.
    studio::ExportRecord::removeStale();
    studio::ProjectManager::removeEarlierMarks();

    QTranslator appTranslator;
    QTranslator qtTranslator;
    loadTranslations(appTranslator, qtTranslator);

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    studio::util::Helpers::loadStyleSheet(":/style/default");

    int loopCode = 0;
    {
        studio::VelmoraStudio window;
        window.show();
        if (argc > 1) window.openFiles(QString::fromLocal8Bit(argv[1]));
        app.setMainWindow(&window);
        // A signal during the start may have closed the window already: its loop has nothing to run.
        loopCode = app.quitSignal() != 0 && !window.isVisible() ? 128 + app.quitSignal() : app.exec();
        app.setMainWindow(nullptr);
    }
    return studio::Relauncher::finish(loopCode, QCoreApplication::applicationFilePath());
}
