#include "models/ProjectManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "llog/llog.h"
#include "utilities/path_resolver.h"

namespace studio {

using util::PathResolver;

namespace {

QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString ProjectManager::projectFileOf(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return QString();
    const QFileInfo info(mediaPath);
    const QByteArray identity = (absolutePath(mediaPath) + '\n' + QString::number(info.size())).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16));
    return PathResolver::defaultProjectDir() + "/" + info.fileName() + "." + digest + ".velprj";
}

QString ProjectManager::temporaryProjectOf(const QString& mediaPath) {
    return PathResolver::temporaryProjectPath(projectFileOf(mediaPath));
}

bool ProjectManager::loadProject(const QString& mediaPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadLocked(mediaPath);
}

bool ProjectManager::loadLocked(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return false;
    if (projects_.contains(mediaPath) || !PathResolver::isExistingNonJpeg(mediaPath)) return true;
    auto settings = std::make_shared<ProjectSettings>();
    settings->setSource(mediaPath);
    const QString projectPath = projectFileOf(mediaPath);
    // Files saved before projects were keyed by identity carry the name alone; such a file still
    // opens for the file it was saved from, which it records, and for no other.
    const QString namedOnly = PathResolver::projectFilePath(mediaPath);
    const QString found = QFileInfo::exists(projectPath) ? projectPath
                          : QFileInfo::exists(namedOnly) ? namedOnly
                                                         : QString();
    const int result = found.isEmpty() ? int(ProjectSettings::Read) : settings->load(found);
    if (result != ProjectSettings::Read) {
        LLOG(ERROR) << "Failed to deserialize projct: " << found.toStdString();
    }
    if (found == namedOnly && !settings->source().isEmpty() &&
        absolutePath(settings->source()) != absolutePath(mediaPath)) {
        LLOG(INFO) << "Project " << found.toStdString() << " belongs to " << settings->source().toStdString()
                   << ", not applied to " << mediaPath.toStdString();
        settings = std::make_shared<ProjectSettings>();
        settings->setSource(mediaPath);
        projects_.insert(mediaPath, settings);
        return true;
    }
    // Files of another version are whole; what cannot be read, or read only with replaced
    // values, would be lost at the next save.
    const bool unreadable = result == ProjectSettings::Unreadable || result == ProjectSettings::BadPart;
    if (!found.isEmpty() && (unreadable || (result == ProjectSettings::Read && settings->replacedValues() > 0))) {
        DamagedProject damage;
        damage.projectPath = found;
        damage.unreadable = unreadable;
        damage.setAsidePath = setAside(found, !unreadable);
        LLOG(ERROR) << "Damaged project " << found.toStdString() << " set aside as "
                    << damage.setAsidePath.toStdString();
        damaged_.append(damage);
    }
    projects_.insert(mediaPath, settings);
    return true;
}

std::shared_ptr<ProjectSettings> ProjectManager::getProject(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!projects_.contains(mediaPath)) loadLocked(mediaPath);
    return projects_[mediaPath];
}

std::shared_ptr<ProjectSettings> ProjectManager::createProject(const QString& mediaPath, const QString& projectPath) {
    if (mediaPath.isEmpty() || projectPath.isEmpty() || !QFileInfo::exists(projectPath)) return nullptr;
    auto settings = std::make_shared<ProjectSettings>();
    settings->setSource(mediaPath);
    return settings->load(projectPath) == ProjectSettings::Read ? settings : nullptr;
}

void ProjectManager::setProject(const QString& mediaPath, const std::shared_ptr<ProjectSettings>& settings) {
    if (mediaPath.isEmpty() || !settings) return;
    std::lock_guard<std::mutex> lock(mutex_);
    projects_.insert(mediaPath, settings);
}

bool ProjectManager::saveProject(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = projects_.constFind(mediaPath);
    if (found == projects_.constEnd()) return true;
    if (!found.value()) return false;
    const QString projectPath = projectFileOf(mediaPath);
    if (found.value()->save(projectPath)) return true;
    LLOG(ERROR) << "Failed to save project settings: " << projectPath.toStdString();
    return false;
}

bool ProjectManager::saveTemporaryProject(const QString& mediaPath, const QString& filePath) {
    if (mediaPath.isEmpty() || filePath.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = projects_.constFind(mediaPath);
    if (found == projects_.constEnd()) return true;
    if (!found.value()) return false;
    if (found.value()->save(filePath)) return true;
    LLOG(ERROR) << "Failed to save temporary project settings: " << filePath.toStdString();
    return false;
}

void ProjectManager::removeProject(const QString& mediaPath) {
    if (mediaPath.isEmpty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    projects_.remove(mediaPath);
}

void ProjectManager::removeAllProjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    projects_.clear();
}

QList<ProjectManager::DamagedProject> ProjectManager::takeDamagedProjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    QList<DamagedProject> taken;
    taken.swap(damaged_);
    return taken;
}

QString ProjectManager::setAside(const QString& path, bool keep) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    const QByteArray content = keep ? contentOf(path) : QByteArray();
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = path + ".damaged" + (n == 1 ? QString() : "." + QString::number(n));
        if (QFileInfo::exists(candidate)) {
            if (keep && contentOf(candidate) == content) return candidate;
            continue;
        }
        if (keep ? QFile::copy(path, candidate) : QFile::rename(path, candidate)) return candidate;
        return QString();
    }
    return QString();
}

}  // namespace studio
