// Encoding straight through FFmpeg's libraries, until the media layer's own writer takes over.
#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "footage/VideoFileEncoder.h"

namespace vel {
namespace testing {
namespace {

// av_strerror writes a generic message for codes it does not know, so the text is usable either
// way.
std::string AvError(int rc) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, text, sizeof(text));
  return text;
}

// Returns false so that callers can report and leave in one statement.
bool Fail(std::string* error, const std::string& what, int rc) {
  *error = what + ": " + AvError(rc);
  return false;
}

// Writes an MP4 with H.264 or HEVC video and optional AAC stereo sound. Open comes first, then
// WriteVideo and WriteAudio in any mix, then Finish. Both encoders hand their packets to the muxer
// through Encode, sharing packet_, so calls on one object must not overlap.
class LibavVideoFileEncoder : public VideoFileEncoder {
 public:
  // Also cleans up after an Open that failed halfway, since Open returns without releasing what it
  // had already allocated.
  ~LibavVideoFileEncoder() override { Close(); }

  bool Open(const std::string& path, const VideoStreamSpec& spec, std::string* error) override {
    spec_ = spec;
    int rc = avformat_alloc_output_context2(&format_, nullptr, "mp4", path.c_str());
    if (rc < 0) return Fail(error, "output context", rc);

    const char* encoderName = spec.codec == VideoCodec::kH264 ? "libx264" : "libx265";
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (codec == nullptr) {
      *error = std::string("encoder not available: ") + encoderName;
      return false;
    }
    video_ = avcodec_alloc_context3(codec);
    video_->width = spec.width;
    video_->height = spec.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame lets the plain frame number serve as the timestamp.
    video_->time_base = AVRational{1, spec.fps};
    video_->framerate = AVRational{spec.fps, 1};
    // Asks for a keyframe at least once a second, so seeking never has far to decode.
    video_->gop_size = spec.fps;
    video_->thread_count = 0;
    // MP4 keeps the codec's parameter sets in its header instead of in the stream. The flag has to
    // be set before the encoder is opened to have that effect.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video_->priv_data, "preset", "ultrafast", 0);
    // These private options are read when the encoder opens, so they must be set before that. A
    // lower crf means better quality and a larger file.
    av_opt_set_double(video_->priv_data, "crf", spec.quality, 0);
    if (spec.codec == VideoCodec::kHevc) av_opt_set(video_->priv_data, "x265-params", "log-level=error", 0);
    rc = avcodec_open2(video_, codec, nullptr);
    if (rc < 0) return Fail(error, "open video encoder", rc);
    videoStream_ = avformat_new_stream(format_, nullptr);
    // Copied only after opening, because the encoder creates its header data then.
    avcodec_parameters_from_context(videoStream_->codecpar, video_);
    // This is only a request: the muxer may pick another time base when it writes the header,
    // which is why Encode rescales each packet.
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    // Players expect this tag for HEVC in MP4.
    if (spec.codec == VideoCodec::kHevc) videoStream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

    if (spec.audio) {
      const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
      if (aac == nullptr) {
        *error = "AAC encoder not available";
        return false;
      }
      audio_ = avcodec_alloc_context3(aac);
      audio_->sample_rate = 48000;
      audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_default(&audio_->ch_layout, 2);
      audio_->bit_rate = 128000;
      audio_->time_base = AVRational{1, 48000};
      if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      rc = avcodec_open2(audio_, aac, nullptr);
      if (rc < 0) return Fail(error, "open audio encoder", rc);
      audioStream_ = avformat_new_stream(format_, nullptr);
      avcodec_parameters_from_context(audioStream_->codecpar, audio_);
      audioStream_->time_base = audio_->time_base;
      audioFrame_ = av_frame_alloc();
      audioFrame_->format = AV_SAMPLE_FMT_FLTP;
      // The encoder takes blocks of a fixed size, and frame_size is known only once it has been
      // opened.
      audioFrame_->nb_samples = audio_->frame_size;
      av_channel_layout_copy(&audioFrame_->ch_layout, &audio_->ch_layout);
      audioFrame_->sample_rate = 48000;
      // Allocates the planes from the format, sample count and channel layout set above, so those
      // must come first.
      rc = av_frame_get_buffer(audioFrame_, 0);
      if (rc < 0) return Fail(error, "audio frame", rc);
    }

    rc = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return Fail(error, "open " + path, rc);
    // Every stream has to exist with its parameters filled in by now, since the header describes
    // them all.
    rc = avformat_write_header(format_, nullptr);
    if (rc < 0) return Fail(error, "write header", rc);
    // From here on Close owes the file a trailer.
    headerWritten_ = true;

    frame_ = av_frame_alloc();
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = spec.width;
    frame_->height = spec.height;
    rc = av_frame_get_buffer(frame_, 0);
    if (rc < 0) return Fail(error, "video frame", rc);
    // Input and output sizes are equal, so the scaler only converts colours from RGB to YUV 4:2:0.
    scaler_ = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    packet_ = av_packet_alloc();
    return scaler_ != nullptr;
  }

  bool WriteVideo(const Image& image, std::string* error) override {
    if (image.width != spec_.width || image.height != spec_.height) {
      *error = "frame size differs from the stream";
      return false;
    }
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a fresh one in that case, so the queued picture is not overwritten.
    int rc = av_frame_make_writable(frame_);
    if (rc < 0) return Fail(error, "frame not writable", rc);
    const uint8_t* src[1] = {image.rgb.data()};
    // Image rows have no padding, so a row is exactly three bytes per pixel.
    const int stride[1] = {image.width * 3};
    sws_scale(scaler_, src, stride, 0, image.height, frame_->data, frame_->linesize);
    frame_->pts = videoPts_++;
    return Encode(video_, videoStream_, frame_, error);
  }

  bool WriteAudio(const float* samples, int frameCount, std::string* error) override {
    // Without an audio stream samples are dropped and the call succeeds, so callers need not tell
    // the two cases apart.
    if (audio_ == nullptr) return true;
    pending_.insert(pending_.end(), samples, samples + size_t(frameCount) * 2);
    const size_t chunk = size_t(audio_->frame_size);
    // Each frame is a left and a right sample, hence the factor 2. With a chunk of 1024, 1500 new
    // frames yield one chunk and leave 476 pending.
    while (pending_.size() >= chunk * 2) {
      if (!EncodeAudioChunk(chunk, error)) return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    if (audio_ != nullptr && !pending_.empty()) {
      // Successful WriteAudio calls leave less than one chunk, so this resize only lengthens the
      // data, filling the last block with silence.
      pending_.resize(size_t(audio_->frame_size) * 2, 0.0f);
      if (!EncodeAudioChunk(size_t(audio_->frame_size), error)) return false;
    }
    // A null frame tells the encoder that input has ended, and Encode then drains the packets it
    // was still holding. Both encoders must be drained before the trailer.
    if (!Encode(video_, videoStream_, nullptr, error)) return false;
    if (audio_ != nullptr && !Encode(audio_, audioStream_, nullptr, error)) return false;
    const int rc = av_write_trailer(format_);
    // Cleared so that Close does not write a second trailer.
    headerWritten_ = false;
    // Runs before rc is examined, so the file is closed even when the trailer failed.
    Close();
    if (rc < 0) return Fail(error, "write container trailer", rc);
    return true;
  }

 private:
  bool EncodeAudioChunk(size_t chunk, std::string* error) {
    int rc = av_frame_make_writable(audioFrame_);
    if (rc < 0) return Fail(error, "audio frame not writable", rc);
    // The encoder wants planar floats, one plane per channel, while pending_ alternates left and
    // right.
    auto* left = reinterpret_cast<float*>(audioFrame_->data[0]);
    auto* right = reinterpret_cast<float*>(audioFrame_->data[1]);
    for (size_t i = 0; i < chunk; ++i) {
      left[i] = pending_[i * 2];
      right[i] = pending_[i * 2 + 1];
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(chunk * 2));
    // Audio timestamps count samples, matching the 1/48000 time base.
    audioFrame_->pts = audioPts_;
    audioPts_ += int64_t(chunk);
    return Encode(audio_, audioStream_, audioFrame_, error);
  }

  // Sends one frame, or null to flush, and writes out whatever packets are ready. One frame may
  // yield none or several, because encoders buffer and reorder.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail(error, "send frame", rc);
    for (;;) {
      rc = avcodec_receive_packet(codec, packet_);
      // Both are normal ends: EAGAIN means more input is needed, EOF that the encoder is fully
      // drained.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail(error, "receive packet", rc);
      // From 1/30 to 1/15360, for example, timestamp 2 becomes 2 * 15360 / 30 = 1024.
      av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      // The muxer takes over the packet's data and leaves packet_ blank for reuse. It also
      // interleaves the streams by decoding time.
      rc = av_interleaved_write_frame(format_, packet_);
      if (rc < 0) return Fail(error, "write packet", rc);
    }
  }

  // Can run more than once, as it does when Finish is followed by the destructor: pointers are
  // null after release, and the free functions accept null.
  void Close() {
    if (format_ != nullptr) {
      // The trailer needs the output still open, so it goes before avio_closep. Its result is
      // ignored because there is no one left to report to.
      if (headerWritten_) av_write_trailer(format_);
      if (format_->pb != nullptr) avio_closep(&format_->pb);
      avformat_free_context(format_);
      format_ = nullptr;
    }
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&frame_);
    av_frame_free(&audioFrame_);
    av_packet_free(&packet_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
  }

  VideoStreamSpec spec_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  // Both streams belong to format_ and are freed with it.
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  bool headerWritten_ = false;
  // Timestamp of the next picture, in frames.
  int64_t videoPts_ = 0;
  int64_t audioPts_ = 0;
  // Interleaved stereo samples waiting to fill an encoder block.
  std::vector<float> pending_;
};

}  // namespace

std::unique_ptr<VideoFileEncoder> MakeVideoFileEncoder() { return std::make_unique<LibavVideoFileEncoder>(); }

}  // namespace testing
}  // namespace vel
