// The bottom logo of the preview: on or off, its size and its picture, kept in the workspace
// settings.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace studio {

class LogoDock : public QWidget {
    Q_OBJECT
public:
    // Asks the user for an image: (parent, caption, folder, filter) -> path, empty when cancelled.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit LogoDock(QWidget* parent = nullptr);

    void updateForFile(bool enabled, const QString& path);

    // Replaces how the image is asked for; returns the chooser that was in place.
    static FileChooser setFileChooser(FileChooser chooser);

    QCheckBox* logoSwitch() const { return logoSwitch_; }
    QSlider* sizeSlider() const { return sizeSlider_; }
    QLineEdit* sizeField() const { return sizeField_; }
    QLabel* logoPicture() const { return logoPicture_; }
    QPushButton* changeButton() const { return changeButton_; }
    QPushButton* resetButton() const { return resetButton_; }

signals:
    void logoEnabled(bool enable);
    void logoPathChanged();
    void logoSizeChanged();

public slots:
    void onChangeLogoClicked();
    void onResetChangeClicked();

private:
    void showLogo(const QString& path);

    QCheckBox* logoSwitch_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    QLineEdit* sizeField_ = nullptr;
    QLabel* logoPicture_ = nullptr;
    QPushButton* changeButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

}  // namespace studio
