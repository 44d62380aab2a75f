/*
 * Starts the crash helper as a child process in a private data folder and checks what its crash
 * handler and its next start leave behind: report files, log lines and uploads to a local server.
 * CrashUser owns that folder. The tests put reports and settings into it, run the helper with
 * "crash" or "start", then read back the folder, the logs and the child's output. Settings and
 * reports have to be in place before run(), as the child picks them up while starting. The upload
 * fixture gives each test a fresh user and searches everything that user's runs printed or logged
 * for the token.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "LogCapture.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "TestMedia.h"

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// One user's data folder for the crash helper, with its "crashes" folder and its settings.
class CrashUser {
public:
    // Has to end with the organization and application names that CrashHelper.cpp gives
    // QCoreApplication, below the XDG_DATA_HOME that run() sets. If either name differs, the tests
    // look in a folder the child never touches.
    QString dataDir() const { return QString::fromStdString(home_.File("data")) + "/Velmora/Velmora Studio for ARC X"; }
    QString crashDir() const { return dataDir() + "/crashes"; }
    // A folder that does not exist yet gives an empty list, so check the size before calling
    // first().
    QStringList reports() const { return QDir(crashDir()).entryList({"*.txt"}, QDir::Files, QDir::Name); }
    QByteArray report(const QString& name) const {
        QFile file(crashDir() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Makes the folder itself, since no helper may have run yet. The file is closed on return, so
    // the next run() finds the whole text. A failed ASSERT_TRUE leaves only this function: the
    // test is marked failed but goes on.
    void addReport(const QString& name, const QByteArray& text) const {
        QDir().mkpath(crashDir());
        QFile file(crashDir() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The QSettings destructor writes the file, so the values are on disk before a child starts. A
    // second call replaces the address, which lets one test move from server to server.
    void setSubmission(const std::string& address) const {
        QSettings settings(dataDir() + "/startup.ini", QSettings::IniFormat);
        settings.setValue("crash/submission_address", QString::fromStdString(address));
        settings.setValue("crash/submission_token", QString::fromStdString(kToken));
    }
    // Everything the day's logs hold.
    std::string logs() const {
        std::string all;
        // Files come in no set order, so the joined text suits a search for one line, not a
        // comparison of positions across files.
        QDirIterator files(dataDir() + "/log", QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) all += file.readAll().toStdString();
        }
        return all;
    }
    // The helper's standard streams, ended by "exit status <n>".
    std::string run(const std::string& arguments, const std::string& trusted = "") const {
        vel_testing::ProcessOptions options;
        options.environment = {"XDG_DATA_HOME=" + home_.File("data")};
        // OpenSSL takes its default trusted certificates from the file this variable names, so the
        // child accepts the test server without any change to the machine.
        if (!trusted.empty()) options.environment.push_back("SSL_CERT_FILE=" + trusted);
        options.errorsIntoOutput = true;
        const vel_testing::ProcessResult helper =
            vel_testing::RunProcess(vel_testing::CommandLine(CRASH_HELPER, arguments), options);
        // Put after all output, so a search for "started\nexit status 0" also proves that nothing
        // was printed after "started".
        const std::string said = helper.out + "exit status " + std::to_string(helper.exitCode) + "\n";
        streams_ += said;
        return said;
    }
    const std::string& streams() const { return streams_; }

private:
    vel_testing::TempDir home_;
    // Output of every run so far, kept for the token check; mutable because run() is const.
    mutable std::string streams_;
};

// A report has two stages. The crashing process leaves a signal line and a trace without function
// names; the next start rewrites the same file with the names filled in.
TEST(CrashReportTest, EachSignalEndsTheProcessAndLeavesAReportReadableAfterTheNextStart) {
    struct Case {
        const char* signal;
        int number;
        const char* function;
    };
    const Case cases[] = {{"SIGSEGV", SIGSEGV, "crash_helper::Crasher::dereferenceNull()"},
                          {"SIGBUS", SIGBUS, "crash_helper::Crasher::readPastMappedFile()"},
                          {"SIGILL", SIGILL, "crash_helper::Crasher::executeTrap()"},
                          {"SIGFPE", SIGFPE, "crash_helper::Crasher::divideByZero()"},
                          {"SIGABRT", SIGABRT, "crash_helper::Crasher::abortNow()"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        CrashUser user;
        const std::string crashed = user.run(std::string("crash ") + c.signal);
        EXPECT_NE(crashed.find("Wait for crash handler start: 1"), std::string::npos) << crashed;
        // An end by signal n shows as 128 + n: 139 for SIGSEGV (11), 134 for SIGABRT (6). A helper
        // that survives its crash returns 2 and fails here.
        EXPECT_NE(crashed.find("exit status " + std::to_string(128 + c.number)), std::string::npos) << crashed;
        ASSERT_EQ(user.reports().size(), 1) << crashed;
        const QString name = user.reports().first();
        EXPECT_TRUE(QRegExp("\\d+-\\d+\\.txt").exactMatch(name)) << name.toStdString();
        const std::string raw = user.report(name).toStdString();
        // rfind from position 0 can match only at the very start, so the signal line must be the
        // first one.
        EXPECT_EQ(raw.rfind("Signal: " + std::to_string(c.number) + " (" + c.signal + ")\n", 0), 0u) << raw;
        EXPECT_EQ(raw.find(c.function), std::string::npos) << "not yet readable\n" << raw;

        const std::string started = user.run("start");
        EXPECT_NE(started.find("exit status 0"), std::string::npos) << started;
        const std::string readable = user.report(name).toStdString();
        EXPECT_NE(readable.find(c.function), std::string::npos) << readable;
        // The caller's frame shows that the trace goes further up than the crashing function. The
        // search stops at the parenthesis because the spelling of the std::string parameter varies
        // between libraries.
        EXPECT_NE(readable.find("crash_helper::Crasher::crashBy("), std::string::npos) << readable;
        EXPECT_EQ(user.reports().size(), 1) << "without an address the report stays";
    }
}

TEST(CrashReportTest, ACrashFolderThatCannotBeMadeIsLoggedAndStartUpGoesOn) {
    CrashUser user;
    QDir().mkpath(user.dataDir());
    // A plain file under the folder's name makes creating the folder fail, whatever rights the
    // test runs with.
    QFile blocker(user.crashDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string said = user.run("start");
    EXPECT_NE(said.find(" V "), std::string::npos) << said;
    EXPECT_NE(said.find("Failed to initialize crash report database."), std::string::npos) << said;
    EXPECT_EQ(said.find("Wait for crash handler start"), std::string::npos) << said;
    EXPECT_NE(said.find("started\nexit status 0"), std::string::npos) << said;
}

class CrashUploadTest : public ::testing::Test {
protected:
    // The certificates are made once for the suite and shared; their folder has to last until the
    // final test has run.
    static void SetUpTestSuite() {
        folder_ = new vel_testing::TempDir();
        trusted_ = vel_testing::MakeTestCertificate(folder_->path().string(), "trusted");
        untrusted_ = vel_testing::MakeTestCertificate(folder_->path().string(), "untrusted");
    }
    static void TearDownTestSuite() { delete folder_; }

    // The token is part of the upload path, so logging a request's address would be enough to
    // expose it. Checked after each test, which covers the failed uploads too.
    void TearDown() override {
        EXPECT_EQ(user.streams().find(kToken), std::string::npos) << user.streams();
        EXPECT_EQ(user.logs().find(kToken), std::string::npos) << user.logs();
    }

    static vel_testing::TempDir* folder_;
    static vel_testing::TestCertificate trusted_;
    static vel_testing::TestCertificate untrusted_;
    CrashUser user;
};

vel_testing::TempDir* CrashUploadTest::folder_ = nullptr;
vel_testing::TestCertificate CrashUploadTest::trusted_;
vel_testing::TestCertificate CrashUploadTest::untrusted_;

TEST_F(CrashUploadTest, EachReportIsSentOnceWithTheTokenInThePathAndThenRemoved) {
    vel_testing::LocalHttpServer server(trusted_);
    user.setSubmission(server.Url(""));
    user.addReport("100-1.txt", "Signal: 11 (SIGSEGV)\nfirst\n");
    user.addReport("200-2.txt", "Signal: 6 (SIGABRT)\nsecond\n");

    const std::string said = user.run("start", trusted_.certificate);
    EXPECT_NE(said.find("exit status 0"), std::string::npos) << said;
    const std::vector<vel_testing::PostedRequest> posts = server.Posts();
    ASSERT_EQ(posts.size(), 2u) << said;
    // In the order of the report names, 100-1 before 200-2, as the loop pairs bodies and posts by
    // index.
    const char* bodies[] = {"Signal: 11 (SIGSEGV)\nfirst\n", "Signal: 6 (SIGABRT)\nsecond\n"};
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].path, "/velmorastudio/" + kToken + "/minidump");
        EXPECT_EQ(posts[i].fields.at("token"), kToken);
        EXPECT_EQ(posts[i].fields.at("format"), "minidump");
        EXPECT_EQ(posts[i].fields.at("upload_file_minidump"), bodies[i]);
    }
    EXPECT_TRUE(user.reports().isEmpty());
    EXPECT_NE(user.logs().find("Crash report sent: 100-1.txt"), std::string::npos) << user.logs();

    user.run("start", trusted_.certificate);
    EXPECT_EQ(server.Posts().size(), 2u) << "nothing is sent twice";
}

TEST_F(CrashUploadTest, AFailedAnswerOrAStoppedServerKeepsTheReportForTheNextStart) {
    user.addReport("100-1.txt", "Signal: 11 (SIGSEGV)\n");
    vel_testing::LocalHttpServer server(trusted_);
    server.SetPostStatus(500);
    user.setSubmission(server.Url(""));
    user.run("start", trusted_.certificate);
    EXPECT_EQ(server.Posts().size(), 1u);
    EXPECT_EQ(user.reports().size(), 1);
    EXPECT_NE(user.logs().find("Crash report kept: 100-1.txt, answer 500"), std::string::npos) << user.logs();

    // The inner block ends the server but keeps its address, so the next start finds nothing
    // listening there.
    std::string gone;
    {
        vel_testing::LocalHttpServer stopped(trusted_);
        gone = stopped.Url("");
    }
    user.setSubmission(gone);
    user.run("start", trusted_.certificate);
    EXPECT_EQ(user.reports().size(), 1);

    server.SetPostStatus(200);
    user.setSubmission(server.Url(""));
    user.run("start", trusted_.certificate);
    // The first server counts on: one post answered 500, none while the other address was set, one
    // answered 200.
    EXPECT_EQ(server.Posts().size(), 2u);
    EXPECT_TRUE(user.reports().isEmpty());
}

TEST_F(CrashUploadTest, AnUntrustedCertificateGetsNothing) {
    user.addReport("100-1.txt", "Signal: 11 (SIGSEGV)\n");
    // The child trusts only the other certificate, so the TLS handshake fails before any request,
    // and with it the token, is sent.
    vel_testing::LocalHttpServer server(untrusted_);
    user.setSubmission(server.Url(""));
    user.run("start", trusted_.certificate);
    EXPECT_TRUE(server.Posts().empty());
    EXPECT_EQ(user.reports().size(), 1);
}

// The server runs, but setSubmission() is not called, so the settings file holds no address.
TEST_F(CrashUploadTest, WithoutAnAddressTheServerSeesNoRequest) {
    user.addReport("100-1.txt", "Signal: 11 (SIGSEGV)\n");
    vel_testing::LocalHttpServer server(trusted_);
    user.run("start", trusted_.certificate);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(user.reports().size(), 1);
}

}  // namespace
