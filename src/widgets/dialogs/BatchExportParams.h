// What the batch export dialog hands the batch task builder: sizes (0 means the source's), the
// video bit rate (0 means the source's), the switches and folders of each kind.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class BatchExportParams : public QObject {
public:
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    int64_t videoBitrate = 0;
    bool videoStabEnabled = false;
    bool videoOpticalflowEnabled = false;
    bool videoLogoEnabled = false;
    bool imageStabEnabled = false;
    bool imageOpticalflowEnabled = false;
    bool imageLogoEnabled = false;
    QString imageOutputDir;
    QString videoOutputDir;
    QString imageLogoPath;
    QString videoLogoPath;
};
