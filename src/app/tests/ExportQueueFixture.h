// The main window over a folder of generated clips, its export queue pumped on real export threads,
// and a script for the dialogs its commands open, shared by the export queue tests.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "GeneratedFootage.h"
#include "StudioState.h"
#include "QtTestEnvironment.h"
#include "TestMedia.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/footage/FootageListPanel.h"

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vel_testing {

inline studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
inline const QString kApp = QStringLiteral("Velmora Studio for ARC X");
// Only a hung export reaches it; a sanitized build runs as many times slower as its test bound says.
constexpr int kExportDeadlineMs = 180000 * VEL_TEST_SLOWDOWN;

// Answers the modal dialogs a command opens, in their order. A step clicks the button of its
// caption, or hands the dialog to a function that fills it and closes it itself. A dialog beyond
// the script is rejected and counts as a failure.
class DialogScript : public QObject {
public:
    struct Step {
        QString caption;
        std::function<void(QDialog*)> act;
    };
    struct Seen {
        QString className;
        int icon = -1;
        QString title;
        QString text;
        QString informativeText;
        QStringList buttons;
        bool windowModal = false;
        int width = 0;  // as shown
    };

    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    const std::vector<Seen>& seen() const { return seen_; }
    QString failure() const {
        if (!failure_.isEmpty()) return failure_;
        if (next_ < steps_.size()) return QStringLiteral("%1 of %2 dialogs came").arg(next_).arg(steps_.size());
        return QString();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow() || !dialog->isModal()) return false;
        Seen seen;
        seen.className = QString::fromLatin1(dialog->metaObject()->className());
        seen.title = dialog->windowTitle();
        seen.windowModal = dialog->windowModality() == Qt::WindowModal;
        seen.width = dialog->width();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.icon = box->icon();
            seen.text = box->text();
            seen.informativeText = box->informativeText();
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(dialog) && !button->text().isEmpty()) seen.buttons << button->text();
        }
        seen_.push_back(seen);
        QPointer<QDialog> target(dialog);
        if (next_ >= steps_.size()) {
            failure_ = QStringLiteral("unexpected dialog %1: %2").arg(seen.className, seen.text);
            QTimer::singleShot(0, this, [target] {
                if (target) target->reject();
            });
            return false;
        }
        const Step step = steps_[next_++];
        // The dialog is being shown: answer once its exec() runs its own event loop.
        QTimer::singleShot(0, this, [this, target, step, buttons = seen.buttons] {
            if (!target) return;
            if (step.act) {
                step.act(target);
                return;
            }
            for (QAbstractButton* button : target->findChildren<QAbstractButton*>()) {
                if (button->isVisibleTo(target) && button->text() == step.caption) {
                    button->click();
                    return;
                }
            }
            failure_ = QStringLiteral("no button \"%1\" (buttons: %2)").arg(step.caption, buttons.join(", "));
            target->reject();
        });
        return false;
    }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<Seen> seen_;
    QString failure_;
};

inline DialogScript::Step click(const QString& caption) { return {caption, nullptr}; }

// What the window's queue holds after one pump tick.
struct Tick {
    QStringList running;
    int pending = 0;
};

inline vel_testing::FootageConfig clipConfig(const std::string& camera, int width, double seconds, int fps) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.width = width;
    config.height = width / 2;
    config.duration = seconds;
    config.fps = fps;
    config.audio = false;
    return config;
}

inline QString makeClip(const vel_testing::FootageConfig& config, const QString& folder, bool photo = false) {
    return generatedFrom(folder, !photo, config);
}

inline QString probeValue(const QString& file, const std::string& section, const std::string& entry,
                          const std::string& streams = "v:0") {
    const auto records = vel_testing::Probe(file.toStdString(), section, entry, streams);
    if (records.empty()) return QString();
    const auto found = records.front().find(entry);
    return found == records.front().end() ? QString() : QString::fromStdString(found->second);
}

class ExportQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = new QTemporaryDir; }
    static void TearDownTestSuite() {
        clips_.clear();
        delete folder_;
        folder_ = nullptr;
    }
    // Made on first use in the suite's folder, which goes with the suite.
    static const QString& suiteClip(const QString& name, const std::function<QString()>& make) {
        auto found = clips_.find(name);
        if (found == clips_.end()) found = clips_.emplace(name, make()).first;
        return found->second;
    }
    static const QString& shortClip() {
        return suiteClip("short",
                         [] { return makeClip(clipConfig("Velmora 4K", 320, 0.5, 30), folder_->filePath("short")); });
    }
    // Long enough to be cancelled or closed on while it runs.
    static const QString& longClip() {
        return suiteClip("long",
                         [] { return makeClip(clipConfig("Velmora 4K", 320, 20.0, 30), folder_->filePath("long")); });
    }

    void SetUp() override {
        out_ = folder_->filePath("out_" +
                                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(out_).removeRecursively();
        QDir().mkpath(out_);
        studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
        settings->setLastVisitDir(out_);
        settings->setMaxExporterThread(1);
        settings->setHardwareEncodingExport(false);
        settings->setBatchVideoStabEnabled(false);
        settings->setBatchVideoLogoEnabled(false);
        settings->setBatchImageLogoEnabled(false);
        app()->setPreviewerMode(0);
    }
    void TearDown() override {
        window_.reset();
        resetStudioState();
    }

    studio::VelmoraStudio& window() {
        if (!window_) {
            window_ = std::make_unique<studio::VelmoraStudio>();
            window_->show();
            EXPECT_TRUE(vel_testing::PumpUntil([this] { return window_->isVisible(); }));
            // Ticks are recorded after the pump has run in them.
            QObject::connect(pumpTimer(), &QTimer::timeout, window_.get(), [this] {
                ticks_.push_back({window_->runningExportTasks(), int(window_->pendingExportTasks().size())});
            });
        }
        return *window_;
    }
    studio::ExportTasksList* tasks() { return window().findChild<studio::ExportTasksList*>(); }
    QTimer* pumpTimer() {
        for (QTimer* timer : window_->findChildren<QTimer*>()) {
            if (timer->interval() == 500) return timer;
        }
        ADD_FAILURE() << "no export pump";
        return nullptr;
    }
    // Shown beside the window, the task list does not block the commands that queue tasks.
    void showTaskList() {
        tasks()->show();
        ASSERT_TRUE(vel_testing::PumpUntil([this] { return tasks()->isVisible(); }));
    }
    QAbstractItemModel* rows() { return tasks()->findChild<QTableView*>("exportTasksTable")->model(); }
    int rowOf(const QString& dest) {
        for (int row = 0; row < rows()->rowCount(); ++row) {
            if (rows()->index(row, 0).data().toString() == dest) return row;
        }
        return -1;
    }
    QString statusOf(const QString& dest) {
        const int row = rowOf(dest);
        return row < 0 ? QStringLiteral("<no row>") : rows()->index(row, 2).data().toString();
    }
    bool waitStatus(const QString& dest, const std::function<bool(const QString&)>& ok, int ms = kExportDeadlineMs) {
        return vel_testing::PumpUntil([&] { return ok(statusOf(dest)); }, ms);
    }
    bool waitFinished(const QStringList& dests) {
        return vel_testing::PumpUntil(
            [&] {
                for (const QString& dest : dests) {
                    if (statusOf(dest) != "Finished") return false;
                }
                return true;
            },
            kExportDeadlineMs);
    }
    // Queues one batch task per path with the batch dialog's own choices.
    QStringList queueBatch(const QStringList& files) {
        DialogScript script({click("OK")});
        const int before = int(window().pendingExportTasks().size());
        emit window().findChild<studio::FootageListPanel*>()->startBatchExportClicked(files);
        EXPECT_EQ(script.failure(), "");
        QStringList dests;
        const auto pending = window().pendingExportTasks();
        for (size_t i = size_t(before); i < pending.size(); ++i) dests << pending[i]->destFile;
        return dests;
    }
    // The pump tick at which a destination first and last showed as running.
    int startTick(const QString& dest) const {
        for (size_t i = 0; i < ticks_.size(); ++i) {
            if (ticks_[i].running.contains(dest)) return int(i);
        }
        return -1;
    }
    int endHandledTick(const QString& dest) const {
        const int start = startTick(dest);
        if (start < 0) return -1;
        for (size_t i = size_t(start); i < ticks_.size(); ++i) {
            if (!ticks_[i].running.contains(dest)) return int(i);
        }
        return -1;
    }
    int mostRunning() const {
        int most = 0;
        for (const Tick& tick : ticks_) most = std::max(most, int(tick.running.size()));
        return most;
    }

    static QTemporaryDir* folder_;
    static std::map<QString, QString> clips_;
    QString out_;
    std::unique_ptr<studio::VelmoraStudio> window_;
    std::vector<Tick> ticks_;
};

inline QTemporaryDir* ExportQueueTest::folder_ = nullptr;
inline std::map<QString, QString> ExportQueueTest::clips_;

}  // namespace vel_testing
