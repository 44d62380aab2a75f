// The task-bar button's export progress. Linux desktops have no common task-bar progress, so the
// button keeps the state the window gives it and shows nothing.
#pragma once

#include <QObject>

class QWindow;

namespace studio {

class TaskbarProgress : public QObject {
public:
    explicit TaskbarProgress(QObject* parent = nullptr) : QObject(parent) {}

    void setRange(int minimum, int maximum) {
        minimum_ = minimum;
        maximum_ = qMax(minimum, maximum);
        value_ = qBound(minimum_, value_, maximum_);
    }
    void setValue(int value) {
        if (value >= minimum_ && value <= maximum_) value_ = value;
    }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int value() const { return value_; }

private:
    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    bool visible_ = false;
};

class TaskbarButton : public QObject {
public:
    explicit TaskbarButton(QObject* parent = nullptr) : QObject(parent), progress_(new TaskbarProgress(this)) {}

    void setWindow(QWindow* window) { window_ = window; }
    QWindow* window() const { return window_; }
    TaskbarProgress* progress() const { return progress_; }

private:
    QWindow* window_ = nullptr;
    TaskbarProgress* progress_;
};

}  // namespace studio
