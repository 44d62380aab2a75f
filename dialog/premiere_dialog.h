// The settings dialog's one window: a clip's protective case and stabilisation, limited to what its
// camera and kind allow. Confirm writes the answer to the shared settings file that the importer
// plug-in reads.
#pragma once

#include <QDialog>
#include <QString>

#include "dialog_arguments.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

// Outside any namespace: its texts are translated in the context "PremiereDialog".
class PremiereDialog : public QDialog {
    Q_OBJECT
public:
    explicit PremiereDialog(QWidget* parent = nullptr);

    void applyArguments(const MediaOptions& options, const importer_dialog::SourceDescription& source);
    // "normal", "water_proof", "dive_air" or "dive_water" for the selected button; "normal" for none.
    QString checkedMediaCaseWord() const;
    // <home>/velmora/plugin.share (the folder made when missing); empty without a data location.
    static QString settingsFilePath();

    QString sourcePath() const { return sourcePath_; }

public slots:
    // Writes the answer and closes; when it cannot be written the dialog stays open.
    void ApplySettings();

private:
    QRadioButton* normal_ = nullptr;
    QRadioButton* waterproof_ = nullptr;
    QRadioButton* diveAir_ = nullptr;
    QRadioButton* diveWater_ = nullptr;
    QCheckBox* stabilization_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString sourcePath_;
};
