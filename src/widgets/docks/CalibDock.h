// Starts and undoes the automatic lens-offset calibration of the current file; the main window
// does the work.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace studio {

class CalibDock : public QWidget {
    Q_OBJECT
public:
    explicit CalibDock(QWidget* parent = nullptr);

    void updateForFile(bool enabled, const QString& path);

    QPushButton* startButton() const { return startButton_; }
    QPushButton* resetButton() const { return resetButton_; }

signals:
    void calibrationClicked();
    void resetClicked();

private:
    QPushButton* startButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

}  // namespace studio
