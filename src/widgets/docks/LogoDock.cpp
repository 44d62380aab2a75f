/*
 * Edits the bottom logo and writes each change to the workspace settings before it emits the
 * matching signal, so a listener can read the new value from there. The constructor loads the
 * widgets from the settings and connects them last, which keeps that loading from being written
 * back. updateForFile then adapts the controls to the current file without touching the stored
 * choice. The way an image is asked for is a replaceable function shared by every dock in the
 * process.
 */
#include "widgets/docks/LogoDock.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"

namespace studio {

namespace {

QString AskForFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks | QFileDialog::DontUseCustomDirectoryIcons |
                                            QFileDialog::DontUseNativeDialog);
}

// Returns a reference to a static that is created on first use, so setFileChooser can assign
// through it and onChangeLogoClicked picks up the replacement.
LogoDock::FileChooser& Chooser() {
    static LogoDock::FileChooser chooser = AskForFile;
    return chooser;
}

QPushButton* DockButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(98, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// An empty function restores the built-in file dialog. The previous chooser is handed back so that
// a caller can reinstate it later.
LogoDock::FileChooser LogoDock::setFileChooser(FileChooser chooser) {
    FileChooser previous = Chooser();
    Chooser() = chooser ? std::move(chooser) : FileChooser(AskForFile);
    return previous;
}

LogoDock::LogoDock(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logoDock"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    WorkspaceSettings* settings = WorkspaceSettings::instance();

    logoSwitch_ = new QCheckBox(tr("Use Bottom Logo"), this);
    logoSwitch_->setChecked(settings->defaultLogoEnabled());
    sizeSlider_ = new QSlider(Qt::Horizontal, this);
    // The range has to come before the value: with QSlider's default maximum of 99, a stored size
    // of 1.0 would be clamped from 100 to 99.
    sizeSlider_->setRange(1, 100);
    sizeSlider_->setPageStep(1);
    // The setting is a fraction and the slider a whole percentage. The cast drops the rest, so
    // 0.255 shows as 25.
    sizeSlider_->setValue(int(settings->defaultLogoSize() * 100.0f));
    sizeField_ = new QLineEdit(this);
    sizeField_->setFixedSize(50, 24);
    sizeField_->setReadOnly(true);
    sizeField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // valueChanged is not connected yet, so the starting text has to be written by hand.
    sizeField_->setText(QStringLiteral("%1%").arg(sizeSlider_->value()));
    logoPicture_ = new QLabel(this);
    logoPicture_->setMaximumSize(72, 72);
    logoPicture_->setStyleSheet(QStringLiteral("background: transparent;"));
    logoPicture_->setScaledContents(true);
    const QString logoPath = settings->defaultLogoPath();
    if (!logoPath.isEmpty()) showLogo(logoPath);
    changeButton_ = DockButton(tr("Change..."), QStringLiteral("changeLogoButton"), this);
    resetButton_ = DockButton(tr("Reset"), QStringLiteral("resetChangeButton"), this);
    auto* hint = new QLabel(tr("Suggestion: use 500x500 with PNG format is better"), this);
    hint->setWordWrap(true);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->addWidget(sizeSlider_, 1);
    sizeRow->addWidget(sizeField_);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->setContentsMargins(10, 0, 0, 0);
    column->addWidget(logoSwitch_);
    column->addLayout(sizeRow);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(logoPicture_);
    top->addLayout(column);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(changeButton_);
    buttons->addStretch();
    buttons->addWidget(resetButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(hint);

    // The toggled handler is connected further down and does not run for the starting state, so a
    // switch that begins off disables its controls here.
    if (!logoSwitch_->isChecked()) {
        for (QWidget* widget : std::initializer_list<QWidget*>{sizeSlider_, changeButton_, resetButton_})
            widget->setEnabled(false);
    }

    connect(logoSwitch_, &QCheckBox::toggled, this, [this](bool checked) {
        WorkspaceSettings::instance()->setDefaultLogoEnabled(checked);
        for (QWidget* widget : std::initializer_list<QWidget*>{sizeSlider_, changeButton_, resetButton_})
            widget->setEnabled(checked);
        emit logoEnabled(checked);
    });
    connect(sizeSlider_, &QSlider::valueChanged, this, [this](int value) {
        sizeField_->setText(QStringLiteral("%1%").arg(value));
        // The inverse of the conversion in the constructor: 25 on the slider is stored as 0.25.
        WorkspaceSettings::instance()->setDefaultLogoSize(float(value / 100.0));
        emit logoSizeChanged();
    });
    connect(changeButton_, &QPushButton::clicked, this, &LogoDock::onChangeLogoClicked);
    connect(resetButton_, &QPushButton::clicked, this, &LogoDock::onResetChangeClicked);
}

void LogoDock::showLogo(const QString& path) {
    // A picture that cannot be read leaves the label empty.
    logoPicture_->setPixmap(QPixmap(path));
}

void LogoDock::updateForFile(bool enabled, const QString& path) {
    if (enabled && !path.isEmpty()) {
        const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
        const bool carriesLogo = meta.hasOffset && !meta.isRawDng;
        // A file that cannot carry the logo shows the switch off, but the user's setting stays for
        // the next file that can: the switch follows it again there.
        {
            // Without the blocker, setChecked would run the toggled handler and overwrite the
            // user's setting with the state shown for this file.
            const QSignalBlocker quiet(logoSwitch_);
            logoSwitch_->setChecked(carriesLogo && WorkspaceSettings::instance()->defaultLogoEnabled());
        }
        logoSwitch_->setEnabled(carriesLogo);
        // The handler that normally enables the slider was blocked above, so the slider is matched
        // to the switch here.
        sizeSlider_->setEnabled(logoSwitch_->isChecked());
    } else {
        logoSwitch_->setEnabled(false);
    }
    // Both buttons copy the availability the switch has just been given, so this must come after
    // the two branches.
    changeButton_->setEnabled(logoSwitch_->isEnabled());
    resetButton_->setEnabled(logoSwitch_->isEnabled());
}

void LogoDock::onChangeLogoClicked() {
    // value(0) gives an empty string instead of failing when the platform reports no desktop
    // folder.
    const QString folder = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    const QString file = Chooser()(this, tr("Select Logo Image"), folder, tr("Images (*.png *.jpg)"));
    // A cancelled choice leaves the picture and the setting as they were, and no signal is sent.
    if (file.isEmpty()) return;
    WorkspaceSettings::instance()->setDefaultLogoPath(file);
    showLogo(file);
    emit logoPathChanged();
}

void LogoDock::onResetChangeClicked() {
    // The default picture depends on the interface language. Its path is stored like a chosen one,
    // so a later change of language does not alter the setting by itself.
    const QString logo = util::PathResolver::defaultLogoPath(WorkspaceSettings::instance()->language());
    showLogo(logo);
    WorkspaceSettings::instance()->setDefaultLogoPath(logo);
    emit logoPathChanged();
}

}  // namespace studio
