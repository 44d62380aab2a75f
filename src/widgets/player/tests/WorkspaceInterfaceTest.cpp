// The Qt interface of the workspace widgets: each class's own signals and slots in order.
#include <gtest/gtest.h>

#include "MetaObjectDescription.h"
#include "widgets/docks/CalibDock.h"
#include "widgets/docks/LogoDock.h"
#include "widgets/docks/StitchingDock.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListPlaceHolder.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerResizer.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"

namespace {

// One class and the description expected of it. The rows are plain data, so covering another class
// takes a new row and its header, with no change to the loop that checks them.
struct Row {
    // Points at the class's staticMetaObject, which lives as long as the program, so the row
    // neither owns nor frees it. The loop dereferences it without a check, so it must not be null.
    const QMetaObject* meta;
    // The first line names the class and its direct base, as in "class studio::FootageListWidget :
    // QListWidget". After it come the signals and then the slots, each with its parameter types
    // and names, and the slots also with their access. The order of the lines counts.
    QStringList lines;
};

// Works on the static meta-objects alone: no widget is created, so the test needs neither an
// application object nor a display. It pins the declared interface and not what the slots do.
// Renaming a parameter is enough to fail it: volumeChanged(int vol) and volumeChanged(int volume)
// give different text, though connections see the same signature. A deliberate change to a signal
// or slot of one of these classes therefore has to be made in its row too.
TEST(WorkspaceQtInterface, ClassesPublishTheirSignalsAndSlots) {
    // Types are written as the class declarations spell them, since moc records that spelling:
    // PanoViewMode stands without its namespace, and int64_t is not replaced by the type behind
    // it. Private slots are listed as well, as for PlayerCanvas and StitchingDock, because moc
    // registers a slot whatever its access. A class with no signals or slots of its own still has
    // a row with the class line alone, as FootageListPlaceHolder and PlayerResizer do; that row
    // fails as soon as one is added.
    const Row rows[] = {
        {&studio::PlayerWidget::staticMetaObject,
         {"class studio::PlayerWidget : QWidget", "signal timeCodeChanged(int64_t currentTimeMs)",
          "signal fullScreenMode()", "signal seekToTrimBegin()", "signal seekToTrimEnd()",
          "signal previewerModeChanged()", "signal playerStatusChanged(bool playing)",
          "public slot onPreviewFile(QString url)", "public slot onUpdateTimeCode()", "public slot onVolumeUp()",
          "public slot onVolumeDown()", "public slot onVolumeMute()", "public slot onFootageCleared()",
          "public slot onFovChanged(float fov)", "public slot onDistanceChanged(float dist)",
          "public slot onPreviewerModeChanged(PreviewerMode mode)"}},
        {&studio::PlayerCanvas::staticMetaObject,
         {"class studio::PlayerCanvas : QWidget",
          "signal playerStatusChanged(bool isPlaying)",
          "signal playerPlayCompleted()",
          "signal playerSeekCompleted()",
          "signal playerErrorOccured(int code)",
          "signal playerPrepareFinished(int64_t durationMs, bool isPlaying)",
          "signal playerPrepareErrorOccured(int error_code)",
          "signal playerPreviewerRecreated()",
          "signal cameraTransformChanged(SphericalRenderInfo keyframe)",
          "public slot onPlayClicked()",
          "public slot onVolumeLevelUp()",
          "public slot onVolumeLevelDown()",
          "public slot onVolumeMute()",
          "public slot onSeekPlayer(int64_t posInMs)",
          "public slot onPanoModeChanged(PanoViewMode mode)",
          "public slot onPreviewModeEnabled(bool enable)",
          "public slot onEnableLooping(bool loop)",
          "public slot onViewModeChanged()",
          "public slot onVolumeChanged(int vol)",
          "public slot onStitchingOptionsChanged(QVariant var)",
          "public slot onPreviewerModeChanged()",
          "private slot onPrepareStarted()",
          "private slot onSeekCompleted()"}},
        {&studio::PlayerToolBar::staticMetaObject,
         {"class studio::PlayerToolBar : QWidget",
          "signal playClicked()",
          "signal seekToBeginClicked()",
          "signal seekToEndClicked()",
          "signal trimLeftClicked()",
          "signal trimRightClicked()",
          "signal takeSnapshotClicked()",
          "signal volumeChanged(int vol)",
          "signal fullScreenMode()",
          "signal markAsKeyframe()",
          "signal aspectRatioChanged(PanoAspectRatio ratio)",
          "public slot onPlayerStatusChanged(bool isPlaying)",
          "public slot onPlayerPrepared(int64_t durationMs, bool isPlaying)",
          "public slot onPlayerSeekCompleted()",
          "public slot onPlayerPreviewerRecreated()",
          "public slot onSetTimeCode(int64_t currentMs, int64_t durationMs)",
          "public slot onResetStates()",
          "public slot onFakePlayClicked()",
          "public slot onPreviewerModeChanged()",
          "public slot onChooseAspectRatio()"}},
        {&studio::PlayerSwitcher::staticMetaObject,
         {"class studio::PlayerSwitcher : QWidget", "signal projectionModeChanged(PanoViewMode mode)",
          "signal viewModeChanged()", "signal macStartExportClicked()", "signal macShowTaskListClicked()",
          "signal fovChanged(float fov)", "signal distanceChanged(float dist)",
          "signal previewerModeChanged(PreviewerMode mode)", "public slot onChooseViewMode()",
          "public slot onChooseProjectionMode()", "public slot onPanoModeClicked()",
          "public slot onCaptureModeClicked()"}},
        {&studio::StitchingPreferencePanel::staticMetaObject,
         {"class studio::StitchingPreferencePanel : QWidget", "signal stitchingOptionsChanged(QVariant var)",
          "signal offsetNeedUpdate(bool rebuild)", "signal offsetReset()", "public slot onPreviewerModeChanged()",
          "private slot onCollapseLogo(int index)", "private slot onCollapseStitching(int index)",
          "private slot onCollapseCalibration(int index)"}},
        {&studio::StitchingDock::staticMetaObject,
         {"class studio::StitchingDock : QWidget", "signal useStabilizationToggled(bool toggled)",
          "signal useLockDirectionToggled(bool toggled)", "signal stitchingParamChanged()",
          "signal projectionTypeChanged()", "signal optimizationTypeChanged()",
          "private slot onToggleStabilization(bool checked)", "private slot onToggleLockDirection(bool checked)",
          "private slot onCurrentProjectionTypeChanged(QListWidgetItem* current)",
          "private slot onProtectionCaseChanged(QAbstractButton* button)"}},
        {&studio::CalibDock::staticMetaObject,
         {"class studio::CalibDock : QWidget", "signal calibrationClicked()", "signal resetClicked()"}},
        {&studio::LogoDock::staticMetaObject,
         {"class studio::LogoDock : QWidget", "signal logoEnabled(bool enable)", "signal logoPathChanged()",
          "signal logoSizeChanged()", "public slot onChangeLogoClicked()", "public slot onResetChangeClicked()"}},
        {&studio::FootageListPanel::staticMetaObject,
         {"class studio::FootageListPanel : QWidget", "signal previewFile(QString url)", "signal footageListCleared()",
          "signal startExportClicked(QString file)", "signal startBatchExportClicked(QStringList files)",
          "signal viewProperties(QString filePath)", "public slot onCollapseClicked()"}},
        {&studio::FootageListWidget::staticMetaObject,
         {"class studio::FootageListWidget : QListWidget", "signal viewProperties(QString filePath)",
          "signal footageCleared()", "signal startExportClicked(QString file)",
          "signal startBatchExportClicked(QStringList files)", "signal hoverIndexChanged(QModelIndex index)",
          "signal invalidFilesOpened(QStringList invalidFiles)", "signal previewingFileChanged(QString filePath)",
          "public slot onRemoveFootage()", "public slot onFileProps()", "public slot onRevelInShell()",
          "public slot onStartExport()", "public slot onStartBatchExport()",
          "public slot onListModeChanged(bool showThumbnail)",
          "public slot onItemDoubleClicked(QListWidgetItem* item)"}},
        {&studio::FootageListPlaceHolder::staticMetaObject, {"class studio::FootageListPlaceHolder : QWidget"}},
        {&studio::PlayerResizer::staticMetaObject, {"class studio::PlayerResizer : QObject"}},
    };
    // EXPECT_EQ does not end the test, so one run reports each class that differs and not just the
    // first.
    for (const Row& row : rows) {
        // Both lists are joined into one text with a line per entry, which makes the check cover
        // content, count and order at once. Were distanceChanged declared before fovChanged in
        // PlayerSwitcher, the same lines would be present and the row would still fail. GoogleTest
        // can print a std::string as readable text and shows a line-by-line difference for long
        // ones, hence the conversion from QString. The class line at the top of the text tells
        // which row failed.
        EXPECT_EQ(vel_testing::DescribeMetaObject(*row.meta).join("\n").toStdString(),
                  row.lines.join("\n").toStdString());
    }
}

}  // namespace
