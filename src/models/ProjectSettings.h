// The edit of one media file: stitching choices, protective case, trim, aspect ratio and the
// recording, with the project file (.velprj) that stores it. Read and written on the GUI thread;
// other threads work on copies taken there.
#pragma once

#include <QString>
#include <cstdint>

#include "models/RecordingModel.h"
#include "models/Serializable.h"

class QDomElement;
class QIODevice;

namespace studio {

class StitchingPrefs : public Serializable {
public:
    bool stabilization() const { return stabilization_; }
    void setStabilization(bool on) { stabilization_ = on; }
    bool directionalLock() const { return directionalLock_; }
    void setDirectionalLock(bool on) { directionalLock_ = on; }
    // A calibration's lens offset; empty means the media's own.
    QString calibrateOffset() const { return calibrateOffset_; }
    void setCalibrateOffset(const QString& offset) { calibrateOffset_ = offset; }
    uint32_t projectionLayout() const { return projectionLayout_; }
    void setProjectionLayout(uint32_t layout) { projectionLayout_ = layout; }
    // 0 none, 1 waterproof case, 2 diving shell in air, 3 diving shell under water.
    int32_t shellType() const { return shellType_; }
    void setShellType(int32_t type) { shellType_ = type; }
    QString source() const { return source_; }
    // Stores the path and derives stabilisation and shell type from the media.
    void setSource(const QString& path);

    void serialize(QDomDocument& document, QDomNode& parent) const override;
    bool deserialize(const QDomElement& element) override;

private:
    bool stabilization_ = true;
    bool directionalLock_ = false;
    QString calibrateOffset_;
    uint32_t projectionLayout_ = 1;
    int32_t shellType_ = 0;
    QString source_;
};

class TimelineModel : public Serializable {
public:
    static constexpr int32_t kMaxAspectSide = 8192;

    RecordingModel& recording() { return recording_; }
    const RecordingModel& recording() const { return recording_; }
    int64_t trimStart() const { return trimStart_; }
    void setTrimStart(int64_t ms) { trimStart_ = ms; }
    int64_t trimEnd() const { return trimEnd_; }
    void setTrimEnd(int64_t ms) { trimEnd_ = ms; }
    int32_t scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(int32_t factor) { scaleFactor_ = factor; }
    int32_t aspectWidth() const { return aspectWidth_; }
    int32_t aspectHeight() const { return aspectHeight_; }
    void setAspectRatio(int32_t width, int32_t height) {
        aspectWidth_ = width;
        aspectHeight_ = height;
    }
    QString source() const { return source_; }
    // Stores the path, sets the trim end to the media's duration and gives a bullet-time video
    // without keyframes its first keyframe.
    void setSource(const QString& path);

    void serialize(QDomDocument& document, QDomNode& parent) const override;
    bool deserialize(const QDomElement& element) override;

private:
    RecordingModel recording_;
    int64_t trimStart_ = 0;
    int64_t trimEnd_ = 0;
    int32_t scaleFactor_ = 1;
    QString source_;
    int32_t aspectWidth_ = 16;
    int32_t aspectHeight_ = 9;
};

class ProjectSettings {
public:
    // Results of deserialize and load.
    enum Result { Read = 0, OlderVersion = 1, NewerVersion = 2, BadPart = 3, Unreadable = 4 };
    static constexpr char kFileVersion[] = "1.0.0";

    StitchingPrefs& stitching() { return stitching_; }
    const StitchingPrefs& stitching() const { return stitching_; }
    TimelineModel& timeline() { return timeline_; }
    const TimelineModel& timeline() const { return timeline_; }
    QString fileVersion() const { return fileVersion_; }
    QString metaVersion() const { return metaVersion_; }
    QString metaApp() const { return metaApp_; }
    QString metaCreationTime() const { return metaCreationTime_; }
    QString source() const { return source_; }
    // Stores the path and derives the defaults of the timeline and the stitching from the media.
    void setSource(const QString& path);

    // Writes the whole document to an open device, then closes it.
    void serialize(QIODevice* device) const;
    int deserialize(QIODevice* device);
    // Writes beside the file and replaces it only once everything is written; the previous file
    // stays as it was on any failure.
    // `withoutProject` marks an autosave copy made while the project file was not read.
    bool save(const QString& path, QString* error = nullptr, bool withoutProject = false) const;
    // Unreadable (4) also when the file cannot be opened or read at all; `openError` then holds
    // the system's reason, and is left empty for a file that was read and found broken.
    int load(const QString& path, QString* openError = nullptr);
    // How many values the last read found unreadable or out of range and replaced; such a file
    // reads, but not as it was written.
    int replacedValues() const { return replacedValues_; }
    // True when the file read last was an autosave copy made without its project's edits.
    bool madeWithoutProject() const { return madeWithoutProject_; }

private:
    bool write(QIODevice* device, bool withoutProject = false) const;
    int readParts(const QDomElement& root);

    StitchingPrefs stitching_;
    TimelineModel timeline_;
    QString fileVersion_;
    QString metaVersion_;
    QString metaApp_;
    QString metaCreationTime_;
    QString source_;
    int replacedValues_ = 0;
    bool madeWithoutProject_ = false;
};

}  // namespace studio
