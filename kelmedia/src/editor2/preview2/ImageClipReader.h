// Plays a still image (a local file, a "file://" path, an http(s) URL, or a frame handed over in
// memory) as timed video samples. The image is loaded and decoded once, in the background, on the
// process-wide "GlobalImageClipReader" weaver; every sample shares its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "editor2/MediaSample.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/utils/Error.h"
#include "knife/Job.h"
#include "knife/JobWeaver.h"

namespace vel {

struct DecodeJobResult {
    std::shared_ptr<Error> error;
    std::shared_ptr<MediaSample> sample;
};

class ImageClipReader {
public:
    // Starts decoding at once.
    explicit ImageClipReader(const std::shared_ptr<ImageClip>& clip);
    // Cancels a decode that has not completed, without waiting for it.
    ~ImageClipReader();
    ImageClipReader(const ImageClipReader&) = delete;
    ImageClipReader& operator=(const ImageClipReader&) = delete;

    // The next sample, or no sample past the clip's own part. Waits for the decode the first time;
    // a load or decode error is returned by every call before the end.
    std::shared_ptr<Error> NextSample(std::shared_ptr<MediaSample>* sample);
    // Only move the sample index; they never wait.
    void Seek(double mediaTimeMs);
    void SeekToLast();
    void SeekToFirst();

private:
    std::shared_ptr<ImageClip> clip_;
    std::shared_ptr<knife::Job> decodeJob_;
    std::shared_ptr<Error> error_;
    std::shared_ptr<MediaSample> imageSample_;
    int32_t sampleIndex_ = 0;
};

// The weaver every image clip reader decodes on (8 workers); lives until the process ends.
knife::JobWeaver& GlobalImageClipReaderWeaver();

std::shared_ptr<Error> NewSampleFromImageFile(const std::string& path, std::shared_ptr<MediaSample>* sample);
std::shared_ptr<Error> NewSampleFromImageFrame(const std::shared_ptr<AVFrame>& frame,
                                               std::shared_ptr<MediaSample>* sample);
// 8-bit RGBA rows without padding; channels is always 4. Rotation from the EXIF orientation.
std::shared_ptr<Error> LoadImageRGBA(const std::string& path, std::shared_ptr<uint8_t>* pixels, int* width, int* height,
                                     int* channels, double* rotation);
// Clockwise degrees from "Exif.Image.Orientation"; 0 for none, mirrored or unknown values.
double GetRotateValue(const std::vector<uint8_t>& bytes);
// Only "http://" and "https://" (any case) start a URL.
bool IsHttpUrl(const std::string& text);
// The text with the user name and password of a URL's authority left out.
std::string RedactUrlCredentials(const std::string& text);

}  // namespace vel
