// Message boxes of the program. Only the static operations create one, on the caller's stack;
// their button captions are translated in this class's context.
#pragma once

#include <QMessageBox>

namespace studio {

class CustomMessageBox : public QMessageBox {
    Q_OBJECT
public:
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);

    // A message about one file, which is named below the text.
    static StandardButton aboutFile(Icon icon, QWidget* parent, const QString& title, const QString& text,
                                    const QString& file, StandardButtons buttons = Ok);

    // The translated caption of a standard button.
    static QString standardButtonText(StandardButton button);

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit CustomMessageBox(QWidget* parent);

    static StandardButton showMessage(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons, StandardButton defaultButton, Icon icon,
                                      const QString& informativeText = QString());
};

}  // namespace studio
