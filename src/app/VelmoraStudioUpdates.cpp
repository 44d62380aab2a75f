// The update check, the web pages of the help menu, and the restart for a new language.
#include "app/VelmoraStudio.h"

#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "llog/llog.h"
#include "utilities/AppVersion.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomMessageBox.h"
#include "widgets/common/TextFit.h"
#include "widgets/dialogs/UpdateDialog.h"

namespace studio {

namespace {
// Set by onLanguageTriggered and passed to QCoreApplication::exit in closeEvent, which makes a
// restart request differ from a normal end with 0.
constexpr int kRestartExitCode = 42;
const char kUpdatePath[] = "/app/v1/common/upgrade/studioq_win";
const char kTutorialPath[] = "/support/supportcourse";

// Addresses from settings and from the update service are opened, and asked, only over https.
QUrl httpsUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return url;
    return QUrl();
}

// False, with nothing opened, for an address that is not https with a host.
bool openHttps(const QString& text) {
    const QUrl url = httpsUrl(text);
    if (url.isEmpty()) {
        LLOG(WARNING) << "not opening an address that is not https: " << text.toStdString();
        return false;
    }
    // True means the address was handed to the desktop, not that a page has appeared.
    QDesktopServices::openUrl(url);
    return true;
}

}  // namespace

// Starts one request with a manager of its own. The outcome reaches onHasUpdate either directly,
// when there is no usable address, or later through onReplyFinished.
void VelmoraStudio::onCheckUpdates() {
    // A check still waiting is dropped with its manager, unanswered.
    if (networkManager) {
        // Disconnected first, so that nothing the old manager emits while it is torn down reaches
        // onReplyFinished.
        networkManager->disconnect(this);
        delete networkManager;
        // Needed because the address check below can return before a new manager is made; the next
        // check would otherwise delete the old one a second time.
        networkManager = nullptr;
    }

    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString base = settings->updateServiceAddress();
    const QUrl url = httpsUrl(base + QLatin1String(kUpdatePath));
    if (base.isEmpty() || url.isEmpty()) {
        // An address that was never set is not logged, only one that was set and refused.
        if (!base.isEmpty()) LLOG(WARNING) << "update service address is not https, not asked: " << base.toStdString();
        // No connection was tried. The error code only leads onHasUpdate into its failure branch,
        // where the second argument is the text to show.
        onHasUpdate(QString(), tr("Can't connect to server, please check network configuration."), QString(),
                    QNetworkReply::ConnectionRefusedError);
        return;
    }
    networkManager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(settings->updateTimeoutMs());
    networkManager->get(request);
    connect(networkManager, &QNetworkAccessManager::finished, this, &VelmoraStudio::onReplyFinished);
}

// Sorts a reply into a failure, an unusable body or a version to compare. Failures and "nothing
// newer" go on to onHasUpdate, which decides whether the user hears of them.
void VelmoraStudio::onReplyFinished(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        // Only the transfer time-out aborts a reply here: it is the service's time-out.
        const QNetworkReply::NetworkError error =
            reply->error() == QNetworkReply::OperationCanceledError ? QNetworkReply::TimeoutError : reply->error();
        LLOG(VERBOSE) << "Network request failed, code: " << int(error)
                      << " message: " << reply->errorString().toStdString();
        // Errors without a case below keep Qt's own text. A service that is too slow arrives as
        // OperationCanceledError, was turned into TimeoutError above, and so gets the connection
        // timeout message.
        QString message = reply->errorString();
        if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError) {
            message = tr("Can't connect to server, please check network configuration.");
        } else if (error == QNetworkReply::TimeoutError) {
            message = tr("Connection timeout, please check your network configuration.");
        } else if (error == QNetworkReply::UnknownNetworkError) {
            message = tr("Unknown network error, please try again in later.");
        }
        onHasUpdate(QString(), message, QString(), error);
        return;
    }
    const QByteArray body = reply->readAll();
    LLOG(INFO) << "Received from server: " << body.toStdString();
    reply->deleteLater();

    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        LLOG(VERBOSE) << "Failed to parse server response: " << parse.errorString().toStdString();
        if (manualUpdateCheck) showCheckMessage(QMessageBox::Critical, parse.errorString());
        return;
    }
    // A missing level, or one of another type, yields an empty object instead of an error, so the
    // whole path can be walked first and the single test for "version" below catches a gap at any
    // depth.
    const QJsonObject app = document.object().value("data").toObject().value("appVersion").toObject();
    if (!document.isObject() || !app.contains("version")) {
        LLOG(WARNING) << "Invalid json format from server!";
        return;
    }
    const QString latest = app.value("version").toString();
    // Compared as numbers and strictly: the running version itself, or an older one, counts as no
    // update.
    if (util::Helpers::versionToInt(latest) > util::Helpers::versionToInt(QString::fromLatin1(kStudioVersion))) {
        const QString download = app.value("download_url").toString();
        // Every language but "zh" gets the English notes. Notes missing from the reply come out as
        // empty text, and the update is offered all the same.
        const QString language = WorkspaceSettings::instance()->language() == QLatin1String("zh") ? "zh_cn" : "en_us";
        const QString notes =
            app.value("descriptions").toObject().value(language).toObject().value("html_note").toString();
        onHasUpdate(latest, notes, download, QNetworkReply::NoError);
    } else {
        onHasUpdate(QString(), QString(), QString(), QNetworkReply::NoError);
    }
}

// The arguments carry three outcomes. With an error, releaseNote holds the error text; with a
// version, it holds the notes of an update; with neither, nothing newer exists. An update is shown
// after automatic checks too, the other two only after a check the user started.
void VelmoraStudio::onHasUpdate(QString versionStr, QString releaseNote, QString downloadURL,
                                QNetworkReply::NetworkError error) {
    if (error != QNetworkReply::NoError) {
        if (manualUpdateCheck) showCheckMessage(QMessageBox::Critical, releaseNote);
        return;
    }
    if (!versionStr.isEmpty()) {
        UpdateDialog dialog(versionStr, releaseNote, this);
        if (dialog.exec() == QDialog::Accepted && !downloadURL.isEmpty()) openHttps(downloadURL);
        return;
    }
    if (manualUpdateCheck) showCheckMessage(QMessageBox::Information, tr("No updates available right now!"));
}

void VelmoraStudio::showCheckMessage(QMessageBox::Icon icon, const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (icon == QMessageBox::Critical) {
        CustomMessageBox::critical(this, title, text, QMessageBox::Ok);
    } else {
        CustomMessageBox::information(this, title, text, QMessageBox::Ok);
    }
}

// Stores the new language and closes the program with the restart code, after asking. A refusal
// leaves the settings as they were, and picking the current language does nothing.
void VelmoraStudio::onLanguageTriggered(QAction* action) {
    WorkspaceSettings* settings = WorkspaceSettings::instance();
    const QString current = settings->language();
    const QString chosen = action->data().toString();
    if (chosen == current) return;

    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    tr("You must restart Velmora Studio to switch to the new language.\nDo you want to restart now?"),
                    QMessageBox::Yes | QMessageBox::No, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box with Escape counts as No, so it cannot start a restart.
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    TextFit::keepTitleWhole(&box);
    if (box.exec() != QMessageBox::Yes) {
        // The click has already moved the check mark to the refused language. Checking the action
        // of the current one moves it back, and since setChecked does not emit triggered, this
        // slot is not entered again.
        for (QAction* language : languageGroup->actions()) {
            if (language->data().toString() == current) language->setChecked(true);
        }
        return;
    }
    // Written out before any window closes, so that the restarted program finds the new language.
    settings->setLanguage(chosen);
    settings->sync();
    // A logo the user chose stays; the stock logo follows the language.
    if (settings->defaultLogoPath() == util::PathResolver::defaultLogoPath(current)) {
        settings->setDefaultLogoPath(util::PathResolver::defaultLogoPath(settings->language()));
    }
    // Has to precede the close, because closeEvent reads it while closeAllWindows() runs. The user
    // can still refuse there, over running tasks or unsaved edits.
    exitCode = kRestartExitCode;
    QApplication::closeAllWindows();
}

void VelmoraStudio::onRecordingTutorial() {
    const bool chinese = WorkspaceSettings::instance()->language() == QLatin1String("zh");
    // With no site set the text is only a path without a scheme, so openHttps refuses it and the
    // user is told which setting to fill in.
    if (!openHttps(WorkspaceSettings::instance()->tutorialSite() + QLatin1String(kTutorialPath) +
                   (chinese ? QLatin1String("?post_id=11137&activity=velmo")
                            : QLatin1String("?post_id=11139&activity=velmo")))) {
        warnNoAddress(QStringLiteral("network/tutorial_site"));
    }
}

void VelmoraStudio::onVelmoraWebsite() {
    if (!openHttps(WorkspaceSettings::instance()->websiteHomePage())) warnNoAddress(QStringLiteral("network/website"));
}

// Leads to the same page as onVelmoraWebsite, so one setting serves both.
void VelmoraStudio::onFeedback() {
    if (!openHttps(WorkspaceSettings::instance()->websiteHomePage())) warnNoAddress(QStringLiteral("network/website"));
}

// A link whose address is not set would otherwise do nothing at all.
void VelmoraStudio::warnNoAddress(const QString& setting) {
    // Also shown when an address is set but is not https, since openHttps answers false for both;
    // the text therefore asks for an https address.
    CustomMessageBox::warning(
        this, QCoreApplication::applicationName(),
        tr("This page has no web address yet. Set an https address as \"%1\" in the settings file \"%2\".")
            .arg(setting, QStringLiteral("startup.ini")),
        QMessageBox::Ok);
}

}  // namespace studio
