// What the render core itself makes of a decoded moment: the frames of each lens file at a time,
// decoded as a media source decodes them, drawn by the offscreen render with a given model type
// and stabiliser and read back in a given pixel format. The reference for the frames a media
// source hands out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "Base/RenderModelType.h"

namespace Oryol {
class OffscreenEnv;
}
namespace vel {
class MediaSample;
class VideoSampleGroup;
}
namespace kelrender {
class Asset;
class OffscreenRender;
class RenderModel;
class Source;
class Stabilizer;
}  // namespace kelrender

namespace vel_testing {

// The file's first decoded frame at or after the time, else its last one, with the frame's own
// time in its metadata; empty, with the reason in error, when there is none.
std::shared_ptr<vel::MediaSample> DecodeFrameAt(const std::string& path, int64_t timeMs, std::string* error = nullptr);

// Per file (lens 0 first) the first frame at or after the time, else the last one, with the file
// time in its metadata; empty when a file gives none.
std::shared_ptr<vel::VideoSampleGroup> DecodeGroup(const std::vector<std::string>& paths, int64_t timeMs);

// The type a media source stitches a file with: the offset's lenses, one or two pictures, and
// moving vertices for videos of cameras other than Mica, Wisp and Mica S.
kelrender::RenderModelType StitchingModelType(const kelrender::Asset& asset, const std::string& offset, bool twoFiles);

class ReferenceRender {
public:
    // An own offscreen context (Qt display) on the calling thread, and a render of width x height.
    ReferenceRender(int width, int height);
    ~ReferenceRender();
    ReferenceRender(const ReferenceRender&) = delete;
    ReferenceRender& operator=(const ReferenceRender&) = delete;

    bool IsValid() const;
    // PLANE gives the flat model; otherwise the stitching model, with the stabiliser when there is one.
    void SetModel(const kelrender::RenderModelType& type, const std::shared_ptr<kelrender::Stabilizer>& stabilizer,
                  bool stabilize);
    // A video moment, or (group empty) the photo; AV_PIX_FMT_RGBA (top row first) or
    // AV_PIX_FMT_YUV420P. Empty when nothing could be drawn.
    std::shared_ptr<AVFrame> Render(const std::shared_ptr<vel::VideoSampleGroup>& group,
                                    const std::shared_ptr<kelrender::Asset>& photo, int pixelFormat);

private:
    int width_;
    int height_;
    std::unique_ptr<Oryol::OffscreenEnv> env_;
    std::unique_ptr<kelrender::OffscreenRender> renderer_;
    std::shared_ptr<kelrender::RenderModel> model_;
};

}  // namespace vel_testing
