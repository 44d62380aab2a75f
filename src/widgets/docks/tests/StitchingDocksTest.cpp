// The preference column over generated camera files: the stitching dock's states and writes,
// the panel's options, the logo and calibration docks and the collapsing sections.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "ProjectFootage.h"
#include "WorkspaceTestSupport.h"
#include "extra_info/serializer/metadata_keys.h"
#include "footage/RawDng.h"
#include "utilities/StitchingOptions.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/docks/CalibDock.h"
#include "widgets/docks/LogoDock.h"
#include "widgets/docks/StitchingDock.h"
#include "widgets/docks/StitchingPreferencePanel.h"

namespace {

using studio::StitchingDock;
using studio::StitchingPreferencePanel;
using studio::WorkspaceSettings;
using vel_testing::App;
using vel_testing::Footage;
using vel_testing::KeepGrab;
using vel_testing::MakeCurrent;
using vel_testing::TestWindow;
using vel_testing::WaitFor;

// Generates a small clip for the named camera and returns the first path. The mode is written to
// the metadata only when it is not 0, so the default leaves the key out altogether rather than
// storing a zero.
QString Clip(const std::string& camera, const QString& label, int kiteMode = 0) {
    vel_testing::FootageConfig config = vel_testing::TinyClip(camera, 30);
    if (kiteMode)
        config.extraMetadata[extra_info::metadata_key::kKiteStatusMode] = extra_info::MetadataValue(int32_t(kiteMode));
    return QString::fromStdString(vel_testing::MakeClip(config, label).front());
}

// An Arc2 raw DNG beside its photo; without `companion` the photo is removed.
QString Dng(bool companion) {
    vel_testing::FootageConfig config = vel_testing::TinyClip("Velmora Arc2", 30);
    config.width = 320;
    config.height = 160;
    vel_testing::FootageGenerator generator(config);
    vel_testing::RawDngResult result;
    std::string error;
    // The two variants use different folder names, so the photo of the pair does not end up beside
    // the lone DNG.
    const QString folder = vel_testing::TempFolder(companion ? "dng_pair" : "dng_alone");
    // ASSERT_ cannot be used in a function that returns a value. After a failure the path is still
    // returned, and the table test stops on it if it is empty.
    EXPECT_TRUE(vel_testing::MakeRawDngPhoto(generator, folder.toStdString(), {}, &result, &error)) << error;
    if (!companion) QFile::remove(QString::fromStdString(result.photo));
    return QString::fromStdString(result.dng);
}

// Bits for a set of protective cases, not the codes that caseButton() takes: code n has the bit 1
// << n, so code 3 is 8. Normal and waterproof together make 3, all four make 15.
enum Cases : int { kNormal = 1, kWaterproof = 2, kAbove = 4, kUnder = 8 };

// One kind of file and the state the docks must show for it. The path is a function, so footage is
// generated only when its row is reached. stabilization stands for the box being enabled, its tick
// and the value left in the project; lock and logo stand for both enabled and ticked.
struct FileCase {
    const char* name;
    std::function<QString()> path;
    bool stabilization;
    const char* text;
    bool lock;
    int cases;
    bool projection;
    bool calibrate;
    bool logo;
};

// Puts a real panel in a shown window, because the tests send mouse clicks and ask for visibility.
// The window owns the panel and is destroyed after TearDown(), so the panel is still alive while
// the projects are removed.
class StitchingDocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared by the whole process and may hold an earlier test's values. They
        // are set before the panel is built because a logo dock takes its state from them on
        // construction.
        WorkspaceSettings::instance()->setDefaultLogoEnabled(true);
        WorkspaceSettings::instance()->setDefaultLogoSize(0.3f);
        panel = new StitchingPreferencePanel(&window);
        panel->setGeometry(0, 0, 280, 800);
        window.show();
        // A fatal failure here keeps the test body from running, so no test sees the null dock.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        dock = panel->stitchingDock();
    }
    void TearDown() override {
        // Lets go of the current project first, then drops them all, so the next test does not
        // find this one's stitching settings.
        MakeCurrent(QString());
        App()->projectManager()->removeAllProjects();
    }
    // Folds the enabled state of the four case buttons into one mask, so a single comparison
    // covers them all. With codes 0 and 1 enabled the result is 1 | 2 = 3.
    int enabledCases() {
        int cases = 0;
        const std::pair<int, int> codes[] = {{0, kNormal}, {1, kWaterproof}, {2, kAbove}, {3, kUnder}};
        for (const auto& code : codes)
            if (dock->caseButton(code.first)->isEnabled()) cases |= code.second;
        return cases;
    }

    TestWindow window;
    StitchingPreferencePanel* panel = nullptr;
    StitchingDock* dock = nullptr;
};

// Runs the same panel through the rows in turn, so a state left by one kind of file must also be
// undone by the next.
TEST_F(StitchingDocksTest, EachKindOfFileGetsItsControls) {
    const FileCase cases[] = {
        {"no offset", [] { return Footage("long"); }, false, "Use gyroscopic stabilization", false, 0, false, false,
         false},
        {"ARC", [] { return Clip("Velmora ARC", "arc"); }, true, "Use steadylock", true, kNormal | kWaterproof, false,
         true, true},
        {"Arc2", [] { return Clip("Velmora Arc2", "arc2"); }, true, "Use steadylock", true,
         kNormal | kWaterproof | kAbove | kUnder, false, true, true},
        {"another camera", [] { return Footage("mute"); }, true, "Use gyroscopic stabilization", true, kNormal, false,
         true, true},
        {"bullet time", [] { return Footage("bullet"); }, true, "Use steadylock", false, kNormal | kWaterproof, false,
         true, true},
        {"still", [] { return Footage("photo"); }, true, "Automatic horizontal correction", false,
         kNormal | kWaterproof | kAbove | kUnder, false, true, true},
        {"DNG with its photo", [] { return Dng(true); }, true, "Automatic horizontal correction", false,
         kNormal | kWaterproof | kAbove | kUnder, false, true, false},
        {"DNG alone", [] { return Dng(false); }, false, "Automatic horizontal correction", false,
         kNormal | kWaterproof | kAbove | kUnder, false, true, false},
        {"180-degree 3D", [] { return Clip("Velmora KITE", "kite", 1); }, true, "Use gyroscopic stabilization", true,
         kNormal, true, true, true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.path();
        ASSERT_FALSE(path.isEmpty());
        auto project = MakeCurrent(path);
        // Both settings start on. A row that expects false therefore shows that updateForFile()
        // switched them off, not that they were off to begin with.
        project->stitching().setStabilization(true);
        project->stitching().setDirectionalLock(true);
        QSignalSpy options(panel, &StitchingPreferencePanel::stitchingOptionsChanged);
        QSignalSpy offsets(panel, &StitchingPreferencePanel::offsetNeedUpdate);
        QSignalSpy stabilizations(dock, &StitchingDock::useStabilizationToggled);
        QSignalSpy locks(dock, &StitchingDock::useLockDirectionToggled);
        QSignalSpy layouts(dock, &StitchingDock::projectionTypeChanged);
        // The row before may have left the switch off, so it is put back on. That can emit
        // options, hence the clear() before the update: the zero count at the end covers
        // updateForFile() alone.
        WorkspaceSettings::instance()->setDefaultLogoEnabled(true);
        panel->logoDock()->logoSwitch()->setChecked(true);
        options.clear();
        panel->updateForFile(true, path);
        EXPECT_EQ(dock->stabilizationBox()->isEnabled(), c.stabilization);
        EXPECT_EQ(dock->stabilizationBox()->isChecked(), c.stabilization);
        EXPECT_EQ(dock->stabilizationBox()->text().toStdString(), c.text);
        EXPECT_EQ(dock->lockDirectionBox()->isEnabled(), c.lock);
        EXPECT_EQ(dock->lockDirectionBox()->isChecked(), c.lock);
        EXPECT_EQ(project->stitching().stabilization(), c.stabilization);
        EXPECT_EQ(enabledCases(), c.cases);
        // Holds even for the file without an offset, where no case button is enabled: the normal
        // case stays ticked.
        EXPECT_TRUE(dock->caseButton(0)->isChecked());
        // Asks for visibility relative to the dock, so the state of the widgets above it does not
        // matter.
        EXPECT_EQ(dock->projectionGroup()->isVisibleTo(dock), c.projection);
        EXPECT_EQ(panel->calibDock()->startButton()->isEnabled(), c.calibrate);
        EXPECT_EQ(panel->logoDock()->logoSwitch()->isEnabled(), c.logo);
        // A file that cannot carry the logo shows the switch off and leaves the user's setting.
        EXPECT_EQ(panel->logoDock()->logoSwitch()->isChecked(), c.logo);
        EXPECT_TRUE(WorkspaceSettings::instance()->defaultLogoEnabled());
        // Changes made from code emit nothing of the dock's own.
        EXPECT_EQ(offsets.count() + stabilizations.count() + locks.count() + layouts.count(), 0);
        EXPECT_EQ(options.count(), 0);
        if (c.projection) KeepGrab(panel, "preference_panel_3d");
    }
    // The same file has stabilisation and the normal case enabled in the table. With enabled false
    // the flag wins over what the file could do.
    panel->updateForFile(false, Footage("mute"));
    EXPECT_FALSE(dock->stabilizationBox()->isEnabled());
    EXPECT_EQ(enabledCases(), 0);
}

// Follows real clicks through to the project, the window's modified mark and the panel's signals,
// and counts each so that a side effect cannot slip in an extra emission.
TEST_F(StitchingDocksTest, UserChoicesWriteTheProjectAndMarkModified) {
    const QString path = Clip("Velmora Arc2", "arc2");
    auto project = MakeCurrent(path);
    project->stitching().setStabilization(true);
    panel->updateForFile(true, path);
    QSignalSpy options(panel, &StitchingPreferencePanel::stitchingOptionsChanged);
    QSignalSpy offsets(panel, &StitchingPreferencePanel::offsetNeedUpdate);
    const int marks = window.modifiedMarks;

    QTest::mouseClick(dock->lockDirectionBox(), Qt::LeftButton);
    EXPECT_TRUE(project->stitching().directionalLock());
    // Switching stabilisation off takes the lock with it, in the project as well as in the box.
    QTest::mouseClick(dock->stabilizationBox(), Qt::LeftButton);
    EXPECT_FALSE(project->stitching().stabilization());
    EXPECT_FALSE(project->stitching().directionalLock());
    EXPECT_FALSE(dock->lockDirectionBox()->isChecked());
    EXPECT_FALSE(dock->lockDirectionBox()->isEnabled());
    // Switching it on again only makes the lock available; the earlier tick is not restored.
    QTest::mouseClick(dock->stabilizationBox(), Qt::LeftButton);
    EXPECT_TRUE(dock->lockDirectionBox()->isEnabled());
    EXPECT_FALSE(dock->lockDirectionBox()->isChecked());

    QTest::mouseClick(dock->caseButton(3), Qt::LeftButton);
    EXPECT_EQ(project->stitching().shellType(), 3);
    ASSERT_EQ(offsets.count(), 1);
    // A case choice asks for a new offset with rebuild false; true is what the calibration button
    // sends.
    EXPECT_FALSE(offsets.at(0).at(0).toBool());
    // One mark per click: lock, stabilisation off, stabilisation on, case. The lock cleared along
    // with stabilisation adds none.
    EXPECT_EQ(window.modifiedMarks, marks + 4);
    // The lock click and the two stabilisation clicks. The case goes out as an offset request and
    // the cleared lock is silent, so neither adds a record.
    ASSERT_EQ(options.count(), 3);
    const StitchingOptions last = options.at(2).at(0).value<StitchingOptions>();
    EXPECT_TRUE(last.stabilizationChanged && last.stabilization);
    // Still raised from the first click, since the panel keeps its flags from one emission to the
    // next.
    EXPECT_TRUE(last.directionLockChanged);

    // The stored case comes back with the file.
    panel->updateForFile(true, path);
    EXPECT_TRUE(dock->caseButton(3)->isChecked());
    // Without project settings nothing is written or emitted.
    MakeCurrent(QString());
    options.clear();
    QTest::mouseClick(dock->caseButton(1), Qt::LeftButton);
    // Still the one request from the earlier case click.
    EXPECT_EQ(offsets.count(), 1);
}

TEST_F(StitchingDocksTest, TheProjectionLayoutOf3DFootage) {
    const QString path = Clip("Velmora KITE", "kite", 1);
    auto project = MakeCurrent(path);
    // Layouts are stored as single bits, not row numbers: row 2 of the list is 4 and row 4 is 16.
    project->stitching().setProjectionLayout(4);
    panel->updateForFile(true, path);
    EXPECT_EQ(dock->projectionCombo()->currentText(), "Vertical VR180 3D(LR)");
    QSignalSpy changed(dock, &StitchingDock::projectionTypeChanged);
    // A release on the read-only text opens the list.
    QTest::mouseClick(dock->projectionCombo()->lineEdit(), Qt::LeftButton);
    // The presses below aim at the rectangles of the rows, so the list has to be showing first.
    EXPECT_TRUE(WaitFor([&] { return dock->projectionList()->isVisible(); }));
    QListWidget* list = dock->projectionList();
    // Item views take mouse input on their viewport. A press without a release is enough to choose
    // a row.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(changed.count(), 0);  // the layout already current
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(4)).center());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(project->stitching().projectionLayout(), 16u);
    EXPECT_EQ(dock->projectionCombo()->currentText(), "VR360 3D(LR)");
    dock->projectionCombo()->hidePopup();
}

// The panel gathers changes in one record, so a receiver that sees only the latest emission still
// learns of the earlier ones. Both switches start on, and one click each turns them off.
TEST_F(StitchingDocksTest, TheSecondEmissionStillCarriesTheLogoFlag) {
    const QString path = Clip("Velmora ARC", "arc");
    auto project = MakeCurrent(path);
    project->stitching().setStabilization(true);
    panel->updateForFile(true, path);
    QSignalSpy options(panel, &StitchingPreferencePanel::stitchingOptionsChanged);
    QTest::mouseClick(panel->logoDock()->logoSwitch(), Qt::LeftButton);
    QTest::mouseClick(dock->stabilizationBox(), Qt::LeftButton);
    ASSERT_EQ(options.count(), 2);
    const StitchingOptions second = options.at(1).at(0).value<StitchingOptions>();
    EXPECT_TRUE(second.logoEnabledChanged);
    EXPECT_FALSE(second.logoEnabled);
    EXPECT_TRUE(second.stabilizationChanged);
    EXPECT_FALSE(second.stabilization);
}

TEST_F(StitchingDocksTest, TheLogoSliderStoresFractions) {
    studio::LogoDock* logo = panel->logoDock();
    QSignalSpy sized(logo, &studio::LogoDock::logoSizeChanged);
    logo->sizeSlider()->setValue(45);
    EXPECT_EQ(logo->sizeField()->text(), "45%");
    EXPECT_FLOAT_EQ(WorkspaceSettings::instance()->defaultLogoSize(), 0.45f);
    EXPECT_EQ(sized.count(), 1);
    struct Case {
        float stored;
        int slider;
    };
    // Reading a stored size back cuts off the fraction instead of rounding. 53 / 100.0f lies
    // slightly below 0.53, so a hundred times it falls just short of 53 and gives 52; 59 gives 58
    // the same way. 0.005 would come to 0 and is raised to 1.
    for (const Case& c : {Case{0.3f, 30}, Case{0.005f, 1}, Case{53 / 100.0f, 52}, Case{59 / 100.0f, 58}}) {
        WorkspaceSettings::instance()->setDefaultLogoSize(c.stored);
        // A new dock for each value, because the stored size is read when the dock is built.
        studio::LogoDock fresh;
        EXPECT_EQ(fresh.sizeSlider()->value(), c.slider) << c.stored;
    }
    WorkspaceSettings::instance()->setDefaultLogoEnabled(false);
    studio::LogoDock off;
    EXPECT_FALSE(off.sizeSlider()->isEnabled());
    EXPECT_FALSE(off.changeButton()->isEnabled());
}

TEST_F(StitchingDocksTest, TheLogoComesFromTheChooserAndResetsToTheLanguagesLogo) {
    studio::LogoDock* logo = panel->logoDock();
    const QString picture = vel_testing::TempFolder("logo") + "/logo.png";
    // A real image file is needed, since the dock is expected to load it and show a picture that
    // is not null.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    QString asked;
    // The chooser is shared by all logo docks, and this one captures local variables by reference.
    // The previous one is kept so that it can be put back before they go out of scope.
    auto previous =
        studio::LogoDock::setFileChooser([&](QWidget*, const QString& caption, const QString&, const QString& filter) {
            asked = caption + "|" + filter;
            return picture;
        });
    QSignalSpy paths(panel, &StitchingPreferencePanel::stitchingOptionsChanged);
    logo->changeButton()->click();
    EXPECT_EQ(asked, "Select Logo Image|Images (*.png *.jpg)");
    EXPECT_EQ(WorkspaceSettings::instance()->defaultLogoPath(), picture);
    EXPECT_FALSE(logo->logoPicture()->pixmap(Qt::ReturnByValue).isNull());
    ASSERT_EQ(paths.count(), 1);
    // The panel converts the path with toLocal8Bit() and this line with toStdString(), which gives
    // UTF-8. For a plain ASCII path the two agree.
    EXPECT_EQ(paths.at(0).at(0).value<StitchingOptions>().logoPath, picture.toStdString());
    // A cancelled choice changes nothing.
    studio::LogoDock::setFileChooser(
        [](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
    logo->changeButton()->click();
    EXPECT_EQ(paths.count(), 1);
    studio::LogoDock::setFileChooser(previous);

    logo->resetButton()->click();
    EXPECT_EQ(WorkspaceSettings::instance()->defaultLogoPath(),
              studio::util::PathResolver::defaultLogoPath(WorkspaceSettings::instance()->language()));
    // One for the chosen picture and one for the reset; the cancelled choice added none.
    EXPECT_EQ(paths.count(), 2);
}

// Reset becomes available in two ways: by starting a calibration in this session, or by a custom
// offset already stored for the file.
TEST_F(StitchingDocksTest, TheCalibrationButtonsFollowTheFileAndTheClicks) {
    studio::CalibDock* calib = panel->calibDock();
    const QString path = Clip("Velmora Arc2", "arc2");
    MakeCurrent(path);
    QSignalSpy offsets(panel, &StitchingPreferencePanel::offsetNeedUpdate);
    QSignalSpy resets(panel, &StitchingPreferencePanel::offsetReset);
    panel->updateForFile(true, path);
    EXPECT_TRUE(calib->startButton()->isEnabled());
    EXPECT_FALSE(calib->resetButton()->isEnabled());
    calib->startButton()->click();
    EXPECT_TRUE(calib->resetButton()->isEnabled());
    ASSERT_EQ(offsets.count(), 1);
    EXPECT_TRUE(offsets.at(0).at(0).toBool());
    calib->resetButton()->click();
    EXPECT_FALSE(calib->resetButton()->isEnabled());
    EXPECT_EQ(resets.count(), 1);
    // Stands in for a calibration from earlier: the offset is in the cache and no button has been
    // clicked since the reset.
    studio::MetadataCache::instance()->setCustomOffset(path, "calibrated");
    panel->updateForFile(true, path);
    EXPECT_TRUE(calib->resetButton()->isEnabled());
    // The cache is shared by the process, so the entry is emptied again once it has been checked.
    studio::MetadataCache::instance()->setCustomOffset(path, "");

    panel->updateForFile(false, path);
    EXPECT_FALSE(calib->startButton()->isEnabled());
    EXPECT_FALSE(calib->resetButton()->isEnabled());
    EXPECT_FALSE(panel->logoDock()->logoSwitch()->isEnabled());
    EXPECT_FALSE(panel->logoDock()->changeButton()->isEnabled());
    // Without a path both calibration buttons come on, while the logo switch stays off.
    panel->updateForFile(true, QString());
    EXPECT_TRUE(calib->startButton()->isEnabled());
    EXPECT_TRUE(calib->resetButton()->isEnabled());
    EXPECT_FALSE(panel->logoDock()->logoSwitch()->isEnabled());
}

TEST_F(StitchingDocksTest, TheSectionsCollapseIndependently) {
    KeepGrab(panel, "preference_panel");
    QTabWidget* tabs[] = {panel->stitchingTab(), panel->calibrationTab(), panel->logoTab()};
    auto click = [](QTabWidget* tab) {
        QTest::mouseClick(tab->tabBar(), Qt::LeftButton, Qt::NoModifier, tab->tabBar()->tabRect(0).center());
    };
    // Only the clicked section may shrink: the first keeps its large limit and the third is not
    // clamped to its tab bar.
    click(tabs[1]);
    EXPECT_EQ(tabs[1]->maximumHeight(), tabs[1]->tabBar()->height());
    EXPECT_GT(tabs[0]->maximumHeight(), 1000);
    EXPECT_NE(tabs[2]->maximumHeight(), tabs[2]->tabBar()->height());
    click(tabs[2]);
    EXPECT_EQ(tabs[2]->maximumHeight(), tabs[2]->tabBar()->height());
    KeepGrab(panel, "preference_panel_collapsed");
    click(tabs[1]);
    // The value toggleSection() sets when it opens a section. The logo section, collapsed in
    // between, must stay as it is.
    EXPECT_EQ(tabs[1]->maximumHeight(), 1000000);
    EXPECT_EQ(tabs[2]->maximumHeight(), tabs[2]->tabBar()->height());
    // The expanded flags belong to the process and outlive this panel. Each section is clicked an
    // even number of times so that the flags are true again for the next panel, which starts with
    // its sections open.
    click(tabs[2]);
}

}  // namespace
