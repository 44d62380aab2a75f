// The update check against a local https service, the help links and the language switch, on the
// real window in this process.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "LocalHttpServer.h"
#include "ModalBoxResponder.h"
#include "QtTestEnvironment.h"
#include "app/VelmoraStudio.h"
#include "llog/llog.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"
#include "widgets/dialogs/UpdateDialog.h"

namespace {

using studio::WorkspaceSettings;

// Served by the local servers and compared with the target of the request received, so the window
// has to add exactly this path to the configured base address.
const char kPath[] = "/app/v1/common/upgrade/studioq_win";

// Every address the program hands to the desktop, by scheme.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // A URL handler is global to its scheme and calls its slot by name, which is why this class
    // needs Q_OBJECT and the moc include at the end. While the object lives, addresses of these
    // schemes come here and not to the desktop.
    OpenedUrls() {
        for (const char* scheme : {"https", "http", "file", "smb", "velmora"}) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    // Qt would keep calling the destroyed object otherwise. The list has to name the same schemes
    // as the constructor.
    ~OpenedUrls() override {
        for (const char* scheme : {"https", "http", "file", "smb", "velmora"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // In the order they were opened, repeats included, so comparing with a list of one also shows
    // that the address was opened only once.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// What the update notice showed, read when it appears (before the responder answers it).
class NoticeWatcher : public QObject {
public:
    // A filter on the application sees the events of every object on the GUI thread, so the notice
    // is found without the window handing it out.
    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }
    QString notes;
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* notice = qobject_cast<studio::UpdateDialog*>(watched)) {
                ++shown;
                // The name has to equal the dialog's object name letter for letter. Plain text
                // drops the markup: the note "<b>en</b> notes" reads "en notes", which is what the
                // rows expect.
                notes = notice->findChild<QTextEdit*>("udpateNotes")->toPlainText();
                notice->grab().save(QString(STUDIO_TEST_OUTPUT) + "/update_notice.png");
            }
        }
        // The event is only watched; returning true would keep the notice from receiving its own
        // show event.
        return false;
    }
};

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Builds the service's answer with the version put in as it stands and notes in both languages.
// Without withUrl the download_url key is left out altogether, not sent empty.
std::string reply(const std::string& version, bool withUrl = true) {
    return R"({"data":{"appVersion":{"version":")" + version + R"(",)" +
           (withUrl ? R"("download_url":"https://download.example/studio.deb",)" : "") +
           R"("descriptions":{"zh_cn":{"html_note":"<b>zh</b> notes"},"en_us":{"html_note":"<b>en</b> notes"}}}}})";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Making certificates once for the suite spares each test the work; the folder also holds
        // the log the tests read.
        certs_ = new QTemporaryDir;
        trusted_ = new vel_testing::TestCertificate(vel_testing::MakeTestCertificate(certs_->path().toStdString()));
        // This certificate is never added to the CA list below, so a server using it fails the
        // window's TLS verification.
        untrusted_ = new vel_testing::TestCertificate(
            vel_testing::MakeTestCertificate(certs_->path().toStdString(), "stranger"));
        // The default configuration is copied, extended and set again; only connections made
        // afterwards use it, so this comes before any window sends a request.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QString::fromStdString(trusted_->certificate));
        QSslConfiguration::setDefaultConfiguration(ssl);
        llog::LogSink::Instance().OpenFile((certs_->path() + "/test.log").toStdString());
    }
    static void TearDownTestSuite() {
        // The log sink leaves the folder before the folder is deleted.
        llog::LogSink::Instance().OpenFile("/dev/null");
        delete trusted_;
        delete untrusted_;
        delete certs_;
    }

    // The settings are one object for the whole process, so each test puts back what another may
    // have changed. With the start-up check off and no address, building a window sends no request
    // unless a test asks for it.
    void SetUp() override {
        WorkspaceSettings* s = WorkspaceSettings::instance();
        s->setLanguage("en");
        s->setCheckUpdatesOnStartup(false);
        s->setUpdateServiceAddress(QString());
        s->setUpdateTimeoutMs(30000);
        logStart_ = logText().size();
    }

    // Reads the whole file again on each call and gives an empty string when it can't be opened.
    // Its length is counted in characters, not bytes, so it fits the mid() in newLog().
    static QString logText() {
        QFile file(certs_->path() + "/test.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Log lines written since the test began.
    QString newLog() const { return logText().mid(logStart_); }
    // Pumps events while it waits, because the reply that leads to the log line arrives through
    // this thread's event loop. Gives false after 15 seconds without the text.
    bool waitLogged(const QString& text) const {
        return vel_testing::PumpUntil([&] { return newLog().contains(text); }, 15000);
    }

    static void useService(const std::string& base) {
        WorkspaceSettings::instance()->setUpdateServiceAddress(QString::fromStdString(base));
    }

    static QAction* checkAction(QWidget& window) { return window.findChild<QAction*>("action_check_updates"); }

    static QTemporaryDir* certs_;
    static vel_testing::TestCertificate* trusted_;
    static vel_testing::TestCertificate* untrusted_;
    int logStart_ = 0;
};

QTemporaryDir* UpdateCheckTest::certs_ = nullptr;
vel_testing::TestCertificate* UpdateCheckTest::trusted_ = nullptr;
vel_testing::TestCertificate* UpdateCheckTest::untrusted_ = nullptr;

// What a check started from the menu ends in. A start-up check shows the notice alike but stays
// silent where the manual one would show a box.
enum class Shows { kNotice, kCritical, kInformation, kNothing };

TEST_F(UpdateCheckTest, ManualAndStartUpChecksAnswerEachReply) {
    const QString connect = "Can't connect to server, please check network configuration.";
    struct Row {
        const char* label;
        std::string body;
        vel_testing::LocalHttpServer::Mode mode;
        const char* lang;
        Shows manual;
        QString text;    // the box's text, or the notice's notes
        QString logged;  // a line the check leaves in the log
        bool download;   // the notice opens an address on Download
    };
    using Mode = vel_testing::LocalHttpServer::Mode;
    // 3.2.2 counts as equal to the running version: 3.2.3 brings the notice, 3.1.9 doesn't. "ZH"
    // gets the English notes, so the language code is matched by case. In the stalled row, 4 is
    // Qt's TimeoutError, and the space after it keeps a longer code such as 401 from matching.
    const Row rows[] = {
        {"newer, English notes", reply("3.3.0"), Mode::kRanges, "en", Shows::kNotice, "en notes",
         "Received from server: ", true},
        {"newer, Chinese notes", reply("3.3.0"), Mode::kRanges, "zh", Shows::kNotice, "zh notes",
         "Received from server: ", true},
        {"newer, notes of any other language", reply("4.0.0"), Mode::kRanges, "ZH", Shows::kNotice, "en notes",
         "Received from server: ", true},
        {"newer without a download address", reply("3.2.3", false), Mode::kRanges, "en", Shows::kNotice, "en notes",
         "Received from server: ", false},
        {"equal", reply("3.2.2"), Mode::kRanges, "en", Shows::kInformation, "No updates available right now!",
         "Received from server: ", false},
        {"older", reply("3.1.9"), Mode::kRanges, "en", Shows::kInformation, "No updates available right now!",
         "Received from server: ", false},
        {"middle place merging into the first", reply("3.256.0"), Mode::kRanges, "en", Shows::kInformation,
         "No updates available right now!", "Received from server: ", false},
        {"malformed JSON", "{\"data\":", Mode::kRanges, "en", Shows::kCritical, "",
         "Failed to parse server response: ", false},
        {"root array", "[1,2]", Mode::kRanges, "en", Shows::kNothing, "", "Invalid json format from server!", false},
        {"no version", R"({"data":{"appVersion":{"download_url":"https://x.example/"}}})", Mode::kRanges, "en",
         Shows::kNothing, "", "Invalid json format from server!", false},
        {"HTTP 500", reply("3.3.0"), Mode::kServerError, "en", Shows::kCritical, "",
         "Network request failed, code: ", false},
        {"stalled reply", reply("3.3.0"), Mode::kStall, "en", Shows::kCritical,
         "Connection timeout, please check your network configuration.", "Network request failed, code: 4 ", false},
    };
    for (const Row& row : rows) {
        for (const bool manual : {true, false}) {
            SCOPED_TRACE(std::string(row.label) + (manual ? ", manual" : ", start-up"));
            // The runs share one log file. Without a new start a line such as "Received from
            // server: " from the run before would pass for this one.
            logStart_ = logText().size();
            // A new server for each run, so the single request expected at the end can only come
            // from this window.
            vel_testing::LocalHttpServer server(*trusted_);
            server.Serve(kPath, bytes(row.body));
            server.SetMode(row.mode);
            useService(server.Url(""));
            WorkspaceSettings::instance()->setLanguage(row.lang);
            // The stalled reply has to time out well within the 15 second waits below; the other
            // rows get 30 seconds so that a slow machine doesn't turn them into timeouts.
            WorkspaceSettings::instance()->setUpdateTimeoutMs(row.mode == Mode::kStall ? 500 : 30000);
            // Set before the window is built, since a start-up check is begun by the window
            // itself. In a manual run it is off, or two requests would arrive.
            WorkspaceSettings::instance()->setCheckUpdatesOnStartup(!manual);

            OpenedUrls opened;
            vel_testing::ModalBoxResponder responder;
            NoticeWatcher notice;  // after the responder, so it sees the notice first
            // The notice appears in both kinds of run, the other boxes only in a manual one. For
            // malformed JSON the manual run waits for a critical box, while the start-up run
            // expects none.
            const bool answered = row.manual == Shows::kNotice || (manual && row.manual != Shows::kNothing);
            // Armed before the window exists, so a box that comes up during the check finds its
            // answer ready. "Download" is also what makes the notice open its address.
            if (answered) responder.arm(row.manual == Shows::kNotice ? "Download" : "OK");

            studio::VelmoraStudio window;
            if (manual) checkAction(window)->trigger();
            if (answered) {
                ASSERT_TRUE(responder.waitAnswered(15000)) << responder.error().toStdString();
                if (row.manual == Shows::kNotice) {
                    EXPECT_EQ(notice.notes, row.text);
                    EXPECT_EQ(responder.seen().title, "Updates Available");
                } else {
                    EXPECT_EQ(responder.seen().icon,
                              row.manual == Shows::kCritical ? QMessageBox::Critical : QMessageBox::Information);
                    EXPECT_EQ(responder.seen().title, QCoreApplication::applicationName());
                    if (!row.text.isEmpty()) {
                        EXPECT_EQ(responder.seen().text, row.text);
                    }
                    EXPECT_FALSE(responder.seen().text.isEmpty());
                }
            }
            // In a silent run this line is the only sign that the reply has been handled, so the
            // checks that nothing was shown or opened come after it.
            EXPECT_TRUE(waitLogged(row.logged)) << newLog().toStdString();
            if (!answered) {
                EXPECT_EQ(notice.shown, 0);
            }
            EXPECT_EQ(opened.urls,
                      row.download ? QList<QUrl>{QUrl("https://download.example/studio.deb")} : QList<QUrl>{});

            const auto received = server.Received();
            // Stops the test here on any other count, so the first entry below is known to exist.
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].method, "GET");
            EXPECT_EQ(received[0].target, kPath);
            EXPECT_EQ(received[0].bodySize, 0u);
        }
    }
}

TEST_F(UpdateCheckTest, ConnectionFailuresAndRefusedAddressesAreFailedConnections) {
    int closedPort = 0;
    {
        vel_testing::LocalHttpServer gone(*trusted_);
        // A port that was just in use and whose server is gone by the end of this block, so that
        // connecting to it is refused.
        closedPort = gone.port();
    }
    // Both servers would offer a newer version. If the window accepted either connection, the
    // notice would come up in place of the critical box.
    vel_testing::LocalHttpServer stranger(*untrusted_);
    stranger.Serve(kPath, bytes(reply("3.3.0")));
    vel_testing::LocalHttpServer plain;
    plain.Serve(kPath, bytes(reply("3.3.0")));
    struct Row {
        const char* label;
        std::string base;
        QString text;
    };
    const QString connect = "Can't connect to server, please check network configuration.";
    const Row rows[] = {
        {"refused port", "https://127.0.0.1:" + std::to_string(closedPort), connect},
        {"untrusted certificate", stranger.Url(""), ""},
        {"plain http", plain.Url(""), connect},
        {"no address", "", connect},
    };
    // One window serves all rows, so the address has to be read anew at each check and not once
    // when the window is built.
    studio::VelmoraStudio window;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        useService(row.base);
        vel_testing::ModalBoxResponder responder;
        responder.arm("OK");
        checkAction(window)->trigger();
        ASSERT_TRUE(responder.waitAnswered(15000)) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().icon, QMessageBox::Critical);
        // Only the certificate row leaves the text open, since its message isn't the common one
        // about the network; its icon is still checked.
        if (!row.text.isEmpty()) {
            EXPECT_EQ(responder.seen().text, row.text);
        }
        if (QString(row.label) == "untrusted certificate") {
            window.grab().save(QString(STUDIO_TEST_OUTPUT) + "/update_error_owner.png");
        }
    }
    // The plain http address is turned down before any request is sent, and the TLS failure comes
    // before the HTTP request, so neither server is asked for the update.
    EXPECT_EQ(plain.requests(), 0);
    EXPECT_EQ(stranger.Received().size(), 0u);
}

// The first check hangs on a server that never answers, the second gets an equal version from
// another. Only the second may be reported.
TEST_F(UpdateCheckTest, ASecondCheckDropsTheFirstAndStartUpAsksOnlyWhenOn) {
    vel_testing::LocalHttpServer slow(*trusted_);
    slow.Serve(kPath, bytes(reply("3.3.0")));
    slow.SetMode(vel_testing::LocalHttpServer::Mode::kStall);
    vel_testing::LocalHttpServer quick(*trusted_);
    quick.Serve(kPath, bytes(reply("3.2.2")));
    {
        studio::VelmoraStudio window;
        EXPECT_EQ(slow.requests(), 0);
        useService(slow.Url(""));
        checkAction(window)->trigger();
        // Waits until the first request has arrived, so the second check really meets one that is
        // still running.
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return slow.requests() == 1; }, 15000));
        useService(quick.Url(""));
        vel_testing::ModalBoxResponder responder;
        responder.arm("OK");
        checkAction(window)->trigger();
        ASSERT_TRUE(responder.waitAnswered(15000));
        EXPECT_EQ(responder.seen().text, "No updates available right now!");
        // Armed again to catch a second box. If dropping the first check were treated as a failed
        // connection, its message would come up within these 300 ms; its own timeout is 30 seconds
        // away.
        responder.arm("OK");
        EXPECT_FALSE(responder.waitAnswered(300));
    }
    WorkspaceSettings::instance()->setCheckUpdatesOnStartup(true);
    useService(quick.Url(""));
    {
        studio::VelmoraStudio window;
        // The count includes the request of the manual check above, so 2 means the new window has
        // sent exactly one by itself.
        ASSERT_TRUE(vel_testing::PumpUntil([&] { return quick.requests() == 2; }, 15000));
        EXPECT_TRUE(waitLogged("Received from server: "));
    }
    EXPECT_EQ(quick.requests(), 2);
}

// Each row gives the same site to both settings and then triggers one of the two links, so the
// action decides which setting is read.
TEST_F(UpdateCheckTest, LinksOpenOnlyHttpsAddressesAndSayWhenTheyHaveNone) {
    struct Row {
        const char* site;
        const char* lang;
        const char* action;
        QString opened;  // empty: nothing
    };
    // The tutorial link adds a path and a post id chosen by language, 11137 for "zh" and 11139 for
    // "en" and "EN"; the website link opens its address unchanged. Addresses of other schemes,
    // text that is no address and an empty setting open nothing.
    const Row rows[] = {
        {"https://site.example", "en", "action_recording_tutorial",
         "https://site.example/support/supportcourse?post_id=11139&activity=velmo"},
        {"https://site.example", "EN", "action_recording_tutorial",
         "https://site.example/support/supportcourse?post_id=11139&activity=velmo"},
        {"https://site.example", "zh", "action_recording_tutorial",
         "https://site.example/support/supportcourse?post_id=11137&activity=velmo"},
        {"https://site.example/home", "en", "action_official_website", "https://site.example/home"},
        {"http://site.example", "en", "action_official_website", ""},
        {"file:///etc/passwd", "en", "action_official_website", ""},
        {"smb://server/share", "en", "action_official_website", ""},
        {"velmora://open", "en", "action_official_website", ""},
        {"not an address", "en", "action_official_website", ""},
        {"", "en", "action_recording_tutorial", ""},
    };
    studio::VelmoraStudio window;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.site) + " " + row.action);
        WorkspaceSettings::instance()->setLanguage(row.lang);
        WorkspaceSettings::instance()->setTutorialSite(row.site);
        WorkspaceSettings::instance()->setWebsiteHomePage(row.site);
        OpenedUrls opened;
        vel_testing::ModalBoxResponder responder;
        // Armed for the working links too: if one of them showed a box, it would be answered and
        // the check of answered() would fail.
        responder.arm("OK");
        window.findChild<QAction*>(row.action)->trigger();
        // Checked straight after trigger(), without pumping events, so both the opening and the
        // message have to be finished by the time it returns.
        EXPECT_EQ(opened.urls, row.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(row.opened)});
        // A link that opens nothing says so, naming the setting that holds its address.
        EXPECT_EQ(responder.answered(), row.opened.isEmpty());
        if (row.opened.isEmpty()) {
            const QString setting = QString(row.action) == "action_recording_tutorial" ? "\"network/tutorial_site\""
                                                                                       : "\"network/website\"";
            EXPECT_TRUE(responder.seen().text.contains(setting)) << responder.seen().text.toStdString();
            EXPECT_TRUE(responder.seen().text.contains("startup.ini")) << responder.seen().text.toStdString();
        }
    }
    WorkspaceSettings::instance()->setLanguage("en");
}

TEST_F(UpdateCheckTest, AboutBoxRunsModal) {
    studio::VelmoraStudio window;
    vel_testing::ModalBoxResponder responder;
    responder.arm("no such button");
    // What the responder saw is read right after this line with no wait, which holds only if
    // trigger() returns after the box has been shown and closed.
    window.findChild<QAction*>("action_about")->trigger();
    EXPECT_EQ(responder.seen().className, "studio::AboutStudio");
    EXPECT_TRUE(responder.seen().flags & Qt::WindowCloseButtonHint);
}

class LanguageSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorkspaceSettings* s = WorkspaceSettings::instance();
        s->setLanguage("en");
        // This suite sets no update address, so keeping the start-up check off is what stops its
        // windows from sending a request.
        s->setCheckUpdatesOnStartup(false);
    }
    // Finds the entry by the language code in its data, not by its visible text. Null when the
    // menu has no such language.
    static QAction* language(QWidget& window, const char* code) {
        for (QAction* action : window.findChild<QMenu*>("languagesMenu")->actions()) {
            if (action->data().toString() == code) return action;
        }
        return nullptr;
    }
};

TEST_F(LanguageSwitchTest, ActiveLanguageDoesNothingAndNoKeepsIt) {
    studio::VelmoraStudio window;
    window.show();
    vel_testing::ModalBoxResponder responder;
    // Choosing the active language must bring up no question. If one did appear it would be
    // answered with yes, and answered() below would tell.
    responder.arm("&Yes");
    language(window, "en")->trigger();
    EXPECT_FALSE(responder.answered());
    EXPECT_TRUE(window.isVisible());

    responder.arm("&No");
    language(window, "zh")->trigger();
    ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().icon, QMessageBox::Information);
    EXPECT_EQ(responder.seen().text,
              "You must restart Velmora Studio to switch to the new language.\nDo you want to restart now?");
    EXPECT_EQ(responder.seen().buttons, QStringList({"&Yes", "&No"}));
    EXPECT_EQ(WorkspaceSettings::instance()->language(), "en");
    // Triggering a checkable action moves its mark at once, so after a no the window has to put
    // the mark back on the language still in use.
    EXPECT_TRUE(language(window, "en")->isChecked());
    EXPECT_FALSE(language(window, "zh")->isChecked());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(LanguageSwitchTest, YesStoresTheLanguageMovesOnlyTheStockLogoAndRestarts) {
    using studio::util::PathResolver;
    // Logo settings whose file is gone fall back to the stock logo, so the chosen ones exist.
    QTemporaryDir pictures;
    // The files stay empty; it is enough that they exist.
    for (const char* name : {"mine.png", "video.png", "image.png"}) {
        QFile file(pictures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Row {
        const char* label;
        QString logo;
        QString expectedLogo;
    };
    // The English stock logo is expected to become the Chinese one, while a picture of the user's
    // own keeps its path.
    const Row rows[] = {
        {"stock logo", PathResolver::defaultLogoPath("en"), PathResolver::defaultLogoPath("zh")},
        {"custom logo", pictures.filePath("mine.png"), pictures.filePath("mine.png")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WorkspaceSettings* s = WorkspaceSettings::instance();
        // Needed for every row, because the row before left the language at "zh", and choosing the
        // active language does nothing.
        s->setLanguage("en");
        s->setDefaultLogoPath(row.logo);
        s->setBatchVideoLogoPath(pictures.filePath("video.png"));
        s->setBatchImageLogoPath(pictures.filePath("image.png"));
        studio::VelmoraStudio window;
        window.show();
        vel_testing::ModalBoxResponder responder;
        responder.arm("&Yes");
        // Closing ends the application's loop with the window's exit code; the application's own
        // loop, unlike a local one, lets later loops run again after that.
        QTimer::singleShot(0, &window, [&] { language(window, "zh")->trigger(); });
        EXPECT_EQ(QCoreApplication::exec(), 42);
        ASSERT_TRUE(responder.answered()) << responder.error().toStdString();
        // Read from the file and not from the settings object, since a restarted program knows
        // only what has been written to disk.
        QFile ini(s->appPath() + "/startup.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ini.readAll().contains("lang=zh"));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(s->language(), "zh");
        EXPECT_EQ(s->defaultLogoPath(), row.expectedLogo);
        // The two batch logos are set to custom pictures in every row and must come through the
        // switch unchanged, even when the default logo moves.
        EXPECT_EQ(s->batchVideoLogoPath(), pictures.filePath("video.png"));
        EXPECT_EQ(s->batchImageLogoPath(), pictures.filePath("image.png"));
    }
}

}  // namespace

#include "UpdateCheckTest.moc"
