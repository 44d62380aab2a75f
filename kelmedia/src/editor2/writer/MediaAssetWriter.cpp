/*
 * Drives one output file from its settings to its trailer. The constructor creates the muxer and
 * applies the container settings, then inputs are added, StartWriting initialises them and opens
 * the muxer, and FinishWriting drains them and closes it. The muxer is shared with the inputs
 * through Init. The writingFinished_ flag ties the last two steps to the destructor, which checks
 * that a started writer was finished.
 */
#include "editor2/writer/MediaAssetWriter.h"

#include <map>
#include <string>

extern "C" {
#include <libavutil/opt.h>
}

#include "av_toolbox/ffmpeg_util.h"
#include "llog/llog.h"

namespace vel {

MediaAssetWriter::MediaAssetWriter(const std::string& url, const std::string& formatName, const InputSettings& settings)
    : settings_(settings) {
    InitFFmpeg();
    muxer_ = std::make_shared<Muxer>(NewOutputAVFormatContext(formatName, url));
    // Needs the muxer made above, since ParseSetting writes into its format context. A value of
    // the wrong type throws std::bad_cast out of the constructor.
    for (const auto& [key, value] : settings_) ParseSetting(key, value);
}

MediaAssetWriter::~MediaAssetWriter() {
    CHECK_MSG(writingFinished_, "You must FinishWriting if you have started writing.");
    muxer_.reset();
    inputs_.clear();
    settings_.clear();
}

void MediaAssetWriter::ParseSetting(InputSettingKey key, const any& value) {
    AVFormatContext* ctx = muxer_->formatContext_.get();
    switch (key) {
        case InputSettingKey::kMetadata: {
            const auto tags = any_cast<std::map<std::string, std::string>>(value);
            for (const auto& [tag, text] : tags) {
                LLOG(INFO) << "set metadata: " << tag << "=" << text;
                muxer_->SetMetadata(tag, text);
            }
            break;
        }
        case InputSettingKey::kFragmentedMp4: {
            const std::string formatName = ctx->oformat ? ctx->oformat->name : "unknown";
            // The cast comes first, so a wrongly typed value throws for any format. A true value
            // for a format not named "mp4" is ignored without a log line.
            if (!any_cast<bool>(value) || formatName != "mp4") break;
            // FFmpeg's MP4 muxer already declares global headers and flushing; its shared
            // description is left untouched.
            av_opt_set(ctx->priv_data, "movflags", "frag_custom+empty_moov", 0);
            muxer_->fragmented_ = true;
            LLOG(INFO) << "output fragmented mp4: "
                       << "yes";
            break;
        }
        // Other keys are only logged, and construction goes on.
        default: LLOG(WARNING) << "invalid key: " << key; break;
    }
}

// Inputs must be added before StartWriting, the only place that calls Init, and they are
// initialised in the order added.
void MediaAssetWriter::AddInput(const std::shared_ptr<AbstractMediaAssetWriterInput>& input) {
    inputs_.push_back(input);
}

std::shared_ptr<Error> MediaAssetWriter::StartWriting() {
    for (const auto& input : inputs_) {
        std::shared_ptr<Error> error = input->Init(muxer_);
        // The first failure ends the start: later inputs are not initialised and the muxer is not
        // opened.
        if (error) return error;
    }
    // The plus sign below adds to the flags, so those set for fragmented output in the constructor
    // survive.
    AVFormatContext* ctx = muxer_->formatContext_.get();
    // MP4 mode keeps only the tags it has a box for and drops the rest ("make", "model")
    // without a word; metadata keys carry every tag.
    if (ctx->oformat && std::string(ctx->oformat->name) == "mp4" && av_dict_count(ctx->metadata) > 0)
        av_opt_set(ctx->priv_data, "movflags", "+use_metadata_tags", 0);
    const int ret = muxer_->Open(nullptr);
    if (ret != 0) return NewAVError(ret, "");
    // Cleared only once the muxer is open; from here the destructor's check demands FinishWriting.
    writingFinished_ = false;
    return nullptr;
}

std::shared_ptr<Error> MediaAssetWriter::FinishWriting() {
    std::shared_ptr<Error> result;
    for (const auto& input : inputs_) {
        std::shared_ptr<Error> error = input->Finish();
        // The loop goes on after a failure so that each input is drained. The last error wins, and
        // a failed Close replaces it.
        if (error) result = error;
    }
    const int ret = muxer_->Close();
    if (ret != 0) result = NewAVError(ret, "");
    // Set even when finishing failed, so the writer can still be destroyed.
    writingFinished_ = true;
    return result;
}

}  // namespace vel
