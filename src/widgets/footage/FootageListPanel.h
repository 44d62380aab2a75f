// The footage column: headings, the list of imported files, the placeholder while it is empty,
// and the delete button. Reports the user's requests to the main window through its signals.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace studio {

class CustomButton;
class FootageListPlaceHolder;
class FootageListWidget;

class FootageListPanel : public QWidget {
    Q_OBJECT
public:
    explicit FootageListPanel(QWidget* parent = nullptr);

    void addFootages(const QStringList& files);
    bool removeFootages(const QStringList& files);
    QStringList selectedFiles() const;
    void setDeleteEnabled(bool enabled);

    FootageListWidget* listWidget() const { return list_; }
    FootageListPlaceHolder* placeHolder() const { return placeHolder_; }
    CustomButton* deleteButton() const { return deleteButton_; }

    // Wide enough for a camera's file name, measured as the list draws its items.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void previewFile(QString url);
    void footageListCleared();
    void startExportClicked(QString file);
    void startBatchExportClicked(QStringList files);
    void viewProperties(QString filePath);

public slots:
    void onCollapseClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* labelsSection_ = nullptr;
    QWidget* buttonsSection_ = nullptr;
    FootageListWidget* list_ = nullptr;
    FootageListPlaceHolder* placeHolder_ = nullptr;
    CustomButton* thumbnailButton_ = nullptr;
    CustomButton* listButton_ = nullptr;
    CustomButton* deleteButton_ = nullptr;
    CustomButton* collapseButton_ = nullptr;
    // Layouts ask for the hint many times; the measure only changes with what the list draws with.
    mutable QString itemWidthKey_;
    mutable int itemWidth_ = 0;
};

}  // namespace studio
