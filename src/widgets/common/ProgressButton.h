// The export button: shows "finished/total" over a fill that grows with the finished share.
#pragma once

#include <QPushButton>

namespace studio {

class ProgressButton : public QPushButton {
    Q_OBJECT
public:
    ProgressButton(unsigned total, unsigned current, QWidget* parent = nullptr);

    void setProgress(unsigned current, unsigned total);
    unsigned current() const { return current_; }
    unsigned total() const { return total_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int width_ = 64;
    unsigned current_ = 0;
    unsigned total_ = 0;
};

}  // namespace studio
