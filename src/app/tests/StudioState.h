// What a window test leaves behind in the process-wide studio objects, forgotten so the next test
// starts as the program does: no projects, empty caches, no current file, panorama mode and an
// empty documents folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "app/StudioApplication.h"
#include "models/ProjectManager.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"

inline void resetStudioState() {
    auto* application = static_cast<studio::StudioApplication*>(qApp);
    application->projectManager()->removeAllProjects();
    studio::MetadataCache::instance()->clear();
    application->setCurrentFile(QString());
    application->setPreviewerMode(0);
    const QString projects = studio::util::PathResolver::defaultProjectDir();
    for (const QString& name : QDir(projects).entryList(QDir::Files)) QFile::remove(projects + "/" + name);
}
