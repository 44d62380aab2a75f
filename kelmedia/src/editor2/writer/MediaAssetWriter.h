// Writes one output file (an export: MP4) from one input per track. Applies the file-level
// settings (metadata tags, fragmented MP4), starts the inputs and writes the header, and at the
// end drains every input and writes the trailer. After a successful StartWriting the writer must
// be finished before it is destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "editor2/writer/AbstractMediaAssetWriterInput.h"
#include "editor2/writer/Muxer.h"

namespace vel {

class MediaAssetWriter {
public:
    // An unusable format name or URL is a fatal check.
    MediaAssetWriter(const std::string& url, const std::string& formatName, const InputSettings& settings);
    ~MediaAssetWriter();
    MediaAssetWriter(const MediaAssetWriter&) = delete;
    MediaAssetWriter& operator=(const MediaAssetWriter&) = delete;

    // Inputs are added before StartWriting.
    void AddInput(const std::shared_ptr<AbstractMediaAssetWriterInput>& input);
    std::shared_ptr<Error> StartWriting();
    // Finishes every input and closes the output whatever fails; returns the last failure.
    std::shared_ptr<Error> FinishWriting();

private:
    void ParseSetting(InputSettingKey key, const any& value);

    InputSettings settings_;
    std::vector<std::shared_ptr<AbstractMediaAssetWriterInput>> inputs_;
    bool writingFinished_ = true;
    std::shared_ptr<Muxer> muxer_;
};

}  // namespace vel
