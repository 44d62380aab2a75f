// Decoded, time-stamped samples of one file of one file clip. The reader reads through the file
// source it is bound to, decodes on a producer thread of its own one sample ahead, repeats frames
// where a segment slows the clip down, turns audio of speed-changed segments into silence of the
// stretched length and stamps every sample with its timeline place.
//
// Driven by one track reader at a time: bind (source manager) -> Connect -> NextSample until no
// sample or an error -> Disconnect -> DetachSource. Disconnect is allowed at any time.
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"
#include "knife/AutoQueue.h"

namespace vel {

class DecoderPool;
class FileSource;

class FileClipFrameReader {
public:
    struct Data {
        std::shared_ptr<Error> error;
        std::shared_ptr<MediaSample> sample;
    };

    // The pool may be null: outputs are then made new and dropped on disconnect.
    FileClipFrameReader(const std::shared_ptr<FileClip>& clip, DecoderPool* decoderPool, const OutputSettings& options);
    ~FileClipFrameReader();
    FileClipFrameReader(const FileClipFrameReader&) = delete;
    FileClipFrameReader& operator=(const FileClipFrameReader&) = delete;

    // Binding is the source's business: it calls these.
    void SetSource(FileSource* source);
    bool HasSource() const { return source_.load() != nullptr; }
    FileSource* GetSource() const { return source_.load(); }
    void SetTrack(const std::shared_ptr<MediaAssetTrack>& track) { track_ = track; }

    std::shared_ptr<FileClip> GetClip() const { return clip_; }
    std::shared_ptr<MediaAssetReaderFrameOutput> GetOutput() const { return output_; }
    bool IsConnected() const { return connected_; }

    void Connect();
    // Stops the producer thread, hands a healthy output to the pool and resets the read state.
    void Disconnect();
    void DetachSource();

    // The next sample, or no sample at the end of the clip; an error is returned again on every
    // later call until Disconnect.
    std::shared_ptr<Error> NextSample(std::shared_ptr<MediaSample>& sample);

    // The decoder settings made from reader settings: keys 1, 2, 3 as they are, 20 to 23 as 5, 6,
    // 7 and 14; nothing else.
    static OutputSettings DecoderSettings(const OutputSettings& options);
    // The stream's average frame rate, 30 when it declares none.
    static double StampFrameRate(const AVRational& averageFrameRate);

private:
    Data Produce(bool* lastOne);
    std::shared_ptr<Error> ProduceNext(std::shared_ptr<MediaSample>& sample);
    std::shared_ptr<Error> ReadNextSampleFromSource(std::shared_ptr<MediaSample>& sample);
    void StampSample(std::shared_ptr<MediaSample>& sample);

    std::shared_ptr<FileClip> clip_;
    DecoderPool* decoderPool_;
    OutputSettings options_;
    std::shared_ptr<MediaAssetTrack> track_;
    std::shared_ptr<MediaAssetReaderFrameOutput> output_;
    // Read by the source manager while another track binds.
    std::atomic<FileSource*> source_{nullptr};
    // Producer side.
    bool readFailed_ = false;
    bool positioned_ = false;
    // Consumer side.
    bool connected_ = false;
    bool ended_ = false;
    std::shared_ptr<Error> error_;
    std::shared_ptr<knife::AutoQueue<Data>> sampleQueue_;
    // Producer side: copies of a slowed frame still to hand out, the frame being handed out and
    // the one read ahead.
    std::list<std::shared_ptr<MediaSample>> pendingSamples_;
    std::shared_ptr<MediaSample> previousSample_;
    std::shared_ptr<MediaSample> nextSample_;
    bool sourceEnded_ = false;
};

}  // namespace vel
