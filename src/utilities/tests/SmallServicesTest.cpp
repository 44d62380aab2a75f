/*
 * Tests small helpers of the program one by one: version numbers packed into an int, progress
 * averaged over tasks, the shared QML engine with its registered types, and the plain records
 * handed between threads. Most checks compare a call's result with a value worked out by hand. The
 * records test goes further and sends its data from a Sender through Qt signals to a Receiver
 * living on another thread, then reads the Receiver once that thread has ended.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>

#include "ShellTestSupport.h"
#include "utilities/AppVersion.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/ProgressManager.h"
#include "utilities/QmlUtilities.h"
#include "utilities/StitchingOptions.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"

namespace {

using studio::util::Helpers;

// Major, minor and patch are added as major << 24, minor << 16 and patch. Fewer than three parts
// give 0, a fourth part is ignored, and an empty or non-numeric part counts as 0. Parts are not
// clamped, so they carry upwards: in "2.256.0" the 256 << 16 equals 1 << 24, which makes 3 << 24.
TEST(VersionToIntTest, DottedVersionsAsNumbers) {
    struct Row {
        const char* text;
        int value;
    };
    const Row rows[] = {
        {"3.2.2", (3 << 24) + (2 << 16) + 2},
        {"3.2", 0},
        {"", 0},
        {"3.2.3.7", (3 << 24) + (2 << 16) + 3},
        {"beta.2.3", (2 << 16) + 3},
        {"3..3", (3 << 24) + 3},
        {"2.256.0", 3 << 24},
        {"0.0.65536", 1 << 16},
    };
    for (const Row& row : rows) EXPECT_EQ(Helpers::versionToInt(row.text), row.value) << row.text;
    EXPECT_GT(Helpers::versionToInt("3.2.10"), Helpers::versionToInt("3.2.9"));
    EXPECT_GT(Helpers::versionToInt("3.10.0"), Helpers::versionToInt("3.9.9"));
    // 128 << 24 reaches the sign bit of a 32-bit int, so majors from 128 on turn negative and sort
    // below ordinary versions.
    EXPECT_LT(Helpers::versionToInt("128.0.0"), 0);
    EXPECT_LT(Helpers::versionToInt("128.0.0"), Helpers::versionToInt(studio::kStudioVersion));
    EXPECT_STREQ(studio::kStudioVersion, "3.2.2");
}

// The divisor is the caller's task count, not the number of entries: 0.5 and 1.0 over 3 tasks give
// 0.5. A count of zero or less gives 0 instead of a division.
TEST(ProgressManagerTest, AverageOfActiveEntriesOverTheTaskCount) {
    studio::ProgressManager progress;
    EXPECT_EQ(progress.averageProgress(3), 0.0f);
    progress.setProgress("a", 0.5f);
    progress.setProgress("b", 1.0f);
    EXPECT_EQ(progress.averageProgress(0), 0.0f);
    EXPECT_EQ(progress.averageProgress(-2), 0.0f);
    EXPECT_EQ(progress.averageProgress(3), 0.5f);

    progress.clearProgress("b");
    EXPECT_EQ(progress.averageProgress(3), 0.5f / 3);
    // A cleared entry ignores later progress, so a late report of 0.9 leaves the sum at 0.5. Only
    // restartProgress makes it count again, from 0.
    progress.setProgress("b", 0.9f);
    EXPECT_EQ(progress.averageProgress(3), 0.5f / 3);
    progress.setProgress("", 1.0f);
    progress.clearProgress("");
    progress.clearProgress("unknown");
    // With one task the sum shows directly: had the empty name been stored with its 1.0, this
    // would not be 0.5.
    EXPECT_EQ(progress.averageProgress(1), 0.5f);

    progress.restartProgress("b");
    EXPECT_EQ(progress.averageProgress(2), 0.5f / 2);
    progress.setProgress("b", 0.25f);
    EXPECT_EQ(progress.averageProgress(2), 0.75f / 2);
    progress.restartProgress("c");
    progress.restartProgress("");
    EXPECT_EQ(progress.averageProgress(3), 0.75f / 3);
}

TEST(QmlUtilitiesTest, SharedEngineTypesSettingsAndFolder) {
    QQmlEngine* engine = studio::QmlUtilities::sharedEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine, studio::QmlUtilities::sharedEngine());

    EXPECT_GE(studio::QmlUtilities::registerTypes(), 0);
    studio::QmlUtilities::setupContextProperties(engine->rootContext());
    EXPECT_EQ(engine->rootContext()->contextProperty("settings").value<QObject*>(),
              studio::WorkspaceSettings::instance());
    QQmlComponent component(engine);
    component.setData(
        "import QtQuick 2.0\nimport Studio.Timeline 1.0\nItem { TimelinePlayhead { width: 10; "
        "height: 8 } TimelineWaveform {} property var s: settings }",
        QUrl());
    // create() returns null when the QML fails to load or a type is not registered, and the reason
    // is then in errorString(). The caller owns the created object.
    std::unique_ptr<QObject> item(component.create());
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(item->property("s").value<QObject*>(), studio::WorkspaceSettings::instance());

    const QString install = QString::fromStdString(vel_testing::scratch("install"));
    qputenv("VELMORA_INSTALL_LOCATION", install.toLocal8Bit());
    // Checked before the "qml" subfolder exists, when the install folder itself is the answer.
    // Once the subfolder is there it takes precedence.
    EXPECT_EQ(studio::QmlUtilities::qmlDirectory().path(), install);
    QDir().mkpath(install + "/qml");
    EXPECT_EQ(studio::QmlUtilities::qmlDirectory().path(), install + "/qml");
    // The variable belongs to the whole process and would otherwise reach the tests that run
    // later.
    qunsetenv("VELMORA_INSTALL_LOCATION");
}

// Receives the records on its own thread through queued connections.
class Receiver : public QObject {
    Q_OBJECT
public:
    StitchingOptions options;
    studio::SphericalRenderInfo view;
    ExportFinishedReport report;
public slots:
    void onOptions(QVariant value) { options = value.value<StitchingOptions>(); }
    void onView(studio::SphericalRenderInfo info) { view = info; }
    void onReport(ExportFinishedReport r) { report = r; }
};

// Both QObject classes are declared in a .cpp file, so the .moc include at the end of the file has
// to stay.
class Sender : public QObject {
    Q_OBJECT
signals:
    void options(QVariant value);
    void view(studio::SphericalRenderInfo info);
    void report(ExportFinishedReport r);
};

TEST(RecordsTest, DefaultsAndTravelThroughQVariantsAndQueuedConnections) {
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<StitchingOptions>()), "StitchingOptions");
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<studio::SphericalRenderInfo>()), "studio::SphericalRenderInfo");
    EXPECT_EQ(qMetaTypeId<StitchingOptions>(), QMetaType::type("StitchingOptions"));
    qRegisterMetaType<ExportFinishedReport>();

    const studio::SphericalRenderInfo view;
    EXPECT_FLOAT_EQ(view.distance, 0.6f);
    EXPECT_FLOAT_EQ(view.fov, 1.3089969f);
    EXPECT_EQ(view.rotationW, 1.0f);
    const StitchingOptions none;
    EXPECT_FALSE(none.logoEnabledChanged || none.offsetChanged || none.fovChanged);
    const PersistentExportParam param;
    EXPECT_TRUE(param.spherical);
    EXPECT_EQ(param.aspectWidth, 2);
    EXPECT_EQ(param.aspectHeight, 1);
    EXPECT_EQ(param.projectionLayout, 1);
    EXPECT_EQ(param.kind, 0);

    StitchingOptions options;
    options.logoPathChanged = true;
    options.logoPath = "/logos/mine.png";
    options.offsetChanged = true;
    const QVariant wrapped = QVariant::fromValue(options);
    EXPECT_EQ(wrapped.value<StitchingOptions>().logoPath, "/logos/mine.png");
    // A variant of another type yields a default-constructed record, not an error.
    EXPECT_EQ(QVariant(5).value<StitchingOptions>().logoPath, "");

    QThread thread;
    Receiver receiver;
    receiver.moveToThread(&thread);
    Sender sender;
    QObject::connect(&sender, &Sender::options, &receiver, &Receiver::onOptions, Qt::QueuedConnection);
    QObject::connect(&sender, &Sender::view, &receiver, &Receiver::onView, Qt::QueuedConnection);
    // Blocks the emitter until the slot has run. Events for one receiver are delivered in posting
    // order, so the two queued calls before it are finished by then too. The receiver must live on
    // another thread, or the emit would deadlock.
    QObject::connect(&sender, &Sender::report, &receiver, &Receiver::onReport, Qt::BlockingQueuedConnection);
    thread.start();
    studio::SphericalRenderInfo turned;
    turned.pan = 1.5f;
    emit sender.options(wrapped);
    emit sender.view(turned);
    emit sender.report(ExportFinishedReport{"/out/a.mp4", 2, 0, "done"});
    thread.quit();
    // After the wait nothing else touches the receiver, so its fields can be read here without a
    // lock.
    thread.wait();
    EXPECT_TRUE(receiver.options.offsetChanged);
    EXPECT_EQ(receiver.options.logoPath, "/logos/mine.png");
    EXPECT_FLOAT_EQ(receiver.view.pan, 1.5f);
    EXPECT_EQ(receiver.report.destFile, "/out/a.mp4");
    EXPECT_EQ(receiver.report.state, 2);
}

}  // namespace

#include "SmallServicesTest.moc"
