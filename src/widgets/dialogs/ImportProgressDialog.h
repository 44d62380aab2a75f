// The progress window of an import into the footage list: "Processing", a thin bar without text,
// window-modal, shown by itself only when the work lasts longer than a second.
#pragma once

#include <QProgressDialog>

namespace studio {

class ImportProgressDialog : public QProgressDialog {
    Q_OBJECT
public:
    ImportProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum, int maximum,
                         QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit ImportProgressDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace studio
