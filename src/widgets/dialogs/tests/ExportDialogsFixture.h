// Generated camera files, the application style sheet and the studio state the export dialogs
// read (previewer mode, project settings, last visited folder), shared by the export dialog tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "app/StudioApplication.h"
#include "footage/FootageGenerator.h"
#include "models/PanoAspectRatio.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "utilities/WorkspaceSettings.h"

namespace vel_testing {

inline studio::StudioApplication* studioApp() { return static_cast<studio::StudioApplication*>(qApp); }

template <typename T>
T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What leaving a field does: the validator's fix-up, then editingFinished.
inline void leave(QLineEdit* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Camera footage made by the footage generator in `dir`; the first file, empty on failure.
QString generateFootage(const vel_testing::FootageConfig& config, const QString& dir, bool photo);

// Clears a field and types into it like a user.
void typeInto(QLineEdit* field, const QString& text);

// The colour in the middle of a button's left edge, where the style sheet's background shows.
inline QRgb buttonColour(QPushButton* button) {
    const QImage picture = button->grab().toImage();
    return picture.pixel(3, picture.height() / 2);
}

class ExportDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Generated camera footage of the given layout.
    static QString makeFootage(const vel_testing::FootageConfig& config, const QString& name, bool photo);
    static vel_testing::FootageConfig small(const std::string& camera);
    // Project settings for a path, as the project manager hands them out.
    static std::shared_ptr<studio::ProjectSettings> projectFor(const QString& path, uint32_t layout,
                                                               PanoAspectRatio ratio);

    static QTemporaryDir* folder_;
    static QString mergedClip_;
    static QString pairClip_;
    static QString bulletClip_;
    static QString photo_;
    static QString brokenClip_;
    QString outDir_;
};

}  // namespace vel_testing
