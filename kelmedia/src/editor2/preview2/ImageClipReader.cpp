#include "editor2/preview2/ImageClipReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <exiv2/exiv2.hpp>
#include <httplib.h>
#include <libyuv.h>
#include <stb/stb_image.h>

#include "av_toolbox/frame_util.h"
#include "editor2/preview2/PreviewError.h"
#include "knife/FileUtils.h"
#include "knife/StringUtils.h"
#include "knife/Url.h"
#include "llog/llog.h"

namespace vel {

namespace {

constexpr int kHttpTimeoutSeconds = 300;

// exiv2 must be set up before any thread reads metadata; the weaver exists from the start.
const bool kImageReadingReady = [] {
    Exiv2::XmpParser::initialize();
    GlobalImageClipReaderWeaver();
    return true;
}();

std::shared_ptr<Error> ImageError(const std::string& desc) { return NewError(-1, kPreviewErrorDomain, desc); }

template <typename Client>
httplib::Result Fetch(Client& client, const std::string& requestPath) {
    client.set_connection_timeout(kHttpTimeoutSeconds, 0);
    client.set_read_timeout(kHttpTimeoutSeconds, 0);
    client.set_write_timeout(kHttpTimeoutSeconds, 0);
    return client.Get(requestPath.c_str());
}

std::shared_ptr<Error> TakeBody(const httplib::Result& result, std::vector<uint8_t>* body) {
    if (!result) return ImageError("Send http request failed");
    if (result->status < 200 || result->status >= 300) {
        char text[64];
        std::snprintf(text, sizeof(text), "http status : %d", result->status);
        return ImageError(text);
    }
    body->assign(result->body.begin(), result->body.end());
    return nullptr;
}

// The body of a GET of the URL. https goes over TLS with the server's certificate checked.
std::shared_ptr<Error> FetchUrl(const std::string& path, std::vector<uint8_t>* body) {
    const std::string shown = RedactUrlCredentials(path);
    const knife::Url url = knife::ParseUrl(path);
    if (!url.valid) return ImageError("Invalid image http url: " + shown);
    if (knife::StartsWithIgnoreCase(url.scheme, "https")) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        httplib::SSLClient client(url.host, url.port);
        client.enable_server_certificate_verification(true);
        return TakeBody(Fetch(client, url.requestPath), body);
#else
        return ImageError("https is not supported: " + shown);
#endif
    }
    httplib::Client client(url.host, url.port);
    return TakeBody(Fetch(client, url.requestPath), body);
}

}  // namespace

knife::JobWeaver& GlobalImageClipReaderWeaver() {
    static knife::JobWeaver* weaver = new knife::JobWeaver(8, "GlobalImageClipReader");
    return *weaver;
}

bool IsHttpUrl(const std::string& text) {
    return knife::StartsWithIgnoreCase(text, "http://") || knife::StartsWithIgnoreCase(text, "https://");
}

std::string RedactUrlCredentials(const std::string& text) {
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return text;
    const size_t start = scheme + 3;
    const size_t end = std::min(text.find_first_of("/?#", start), text.size());
    const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start) return text;
    return text.substr(0, start) + text.substr(at + 1);
}

double GetRotateValue(const std::vector<uint8_t>& bytes) {
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        if (image.get() == nullptr) return 0;
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) return 0;
        auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end()) return 0;
        const long orientation = it->toLong();
        switch (orientation) {
            case 1: return 0;
            case 3: return 180;
            case 6: return 90;
            case 8: return 270;
            case 2:
            case 4:
            case 5:
            case 7:
                LLOG(VERBOSE) << "Image has orientation type: " << orientation
                              << " value, this orientation is not support yet";
                return 0;
            default: LLOG(VERBOSE) << "unknown image rotation type: " << orientation; return 0;
        }
    } catch (const Exiv2::AnyError& error) {
        LLOG(INFO) << "failed read exif: " << error.what();
        return 0;
    }
}

std::shared_ptr<Error> LoadImageRGBA(const std::string& path, std::shared_ptr<uint8_t>* pixels, int* width, int* height,
                                     int* channels, double* rotation) {
    std::vector<uint8_t> bytes;
    if (IsHttpUrl(path)) {
        if (auto error = FetchUrl(path, &bytes)) return error;
    } else {
        std::string local = path;
        if (local.compare(0, 7, "file://") == 0) local = local.substr(7);
        if (!knife::ReadFile(local, &bytes)) return ImageError("Failed open image: " + path);
    }
    int w = 0;
    int h = 0;
    int fileChannels = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &fileChannels, 4);
    if (decoded == nullptr) {
        const char* reason = stbi_failure_reason();
        return ImageError("Failed decoding image: " + RedactUrlCredentials(path) + ". " + (reason ? reason : ""));
    }
    *pixels = std::shared_ptr<uint8_t>(decoded, [](uint8_t* p) { std::free(p); });
    *width = w;
    *height = h;
    *channels = 4;
    *rotation = GetRotateValue(bytes);
    return nullptr;
}

std::shared_ptr<Error> NewSampleFromImageFile(const std::string& path, std::shared_ptr<MediaSample>* sample) {
    PerformanceTrackingObj timer("LoadImageToSample");
    std::shared_ptr<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int channels = 0;
    double rotation = 0;
    if (auto error = LoadImageRGBA(path, &pixels, &width, &height, &channels, &rotation)) return error;
    LLOG(INFO) << "image rotate: " << rotation;
    std::shared_ptr<AVFrame> frame = NewVideoAVFrame(width, height, AV_PIX_FMT_YUV420P, 32);
    if (!frame) return ImageError("Failed decoding image: " + RedactUrlCredentials(path) + ". out of memory");
    libyuv::ABGRToI420(pixels.get(), width * 4, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                       frame->data[2], frame->linesize[2], width, height);
    *sample = std::make_shared<MediaSample>(frame);
    (*sample)->GetMeta()->rotation = rotation;
    return nullptr;
}

std::shared_ptr<Error> NewSampleFromImageFrame(const std::shared_ptr<AVFrame>& frame,
                                               std::shared_ptr<MediaSample>* sample) {
    *sample = std::make_shared<MediaSample>(CloneAVFrame(frame));
    return nullptr;
}

ImageClipReader::ImageClipReader(const std::shared_ptr<ImageClip>& clip) : clip_(clip) {
    (void)kImageReadingReady;
    std::shared_ptr<ImageClip> decodeClip = clip;
    decodeJob_ = knife::MakeJob(
        [decodeClip](knife::Job* job) -> knife::Any {
            if (job->IsCanceled()) {
                job->MarkCanceled();
                return knife::Any();
            }
            DecodeJobResult result;
            if (decodeClip->IsFromFrame()) {
                result.error = NewSampleFromImageFrame(decodeClip->GetFrame(), &result.sample);
            } else {
                result.error = NewSampleFromImageFile(decodeClip->GetUri(), &result.sample);
            }
            return knife::Any(result);
        },
        nullptr);
    GlobalImageClipReaderWeaver().AddJob(decodeJob_);
}

ImageClipReader::~ImageClipReader() {
    if (decodeJob_->GetStatus() != knife::Job::COMPLETE) {
        LLOG(INFO) << "cancel decoding image clip";
        decodeJob_->Cancel();
    }
    imageSample_.reset();
    error_.reset();
    decodeJob_.reset();
    clip_.reset();
}

std::shared_ptr<Error> ImageClipReader::NextSample(std::shared_ptr<MediaSample>* sample) {
    const double end = clip_->GetMediaStart() + clip_->GetDuration() - clip_->GetEndCutscenes();
    const int32_t scaled = sampleIndex_ * 1000;
    const double mediaTime =
        clip_->GetMediaStart() + static_cast<double>(static_cast<int64_t>(scaled / clip_->GetFrameRate()));
    if (mediaTime >= end) {
        sample->reset();
        return nullptr;
    }
    decodeJob_->Wait();
    LLOG_CHECK(decodeJob_->GetStatus() == knife::Job::COMPLETE);
    const DecodeJobResult result = decodeJob_->GetResult().AnyCast<DecodeJobResult>();
    error_ = result.error;
    imageSample_ = result.sample;
    if (error_) return error_;
    auto out = std::make_shared<MediaSample>(CloneAVFrame(imageSample_->GetFrame()));
    double srcTime = 0;
    if (!clip_->AccurateMapMediaTimeToSrcTime(mediaTime, &srcTime)) srcTime = 0;
    auto meta = std::make_shared<MediaSampleMeta>(*imageSample_->GetMeta());
    meta->trackName = clip_->GetTrackName();
    meta->clipIndex = clip_->GetIndex();
    meta->mediaTimeMs = std::llround(mediaTime);
    meta->sourceTimeMs = std::llround(srcTime);
    meta->fileIndex = 0;
    meta->fileCount = 1;
    out->SetMeta(meta);
    ++sampleIndex_;
    *sample = out;
    return nullptr;
}

void ImageClipReader::Seek(double mediaTimeMs) {
    double srcTime = 0;
    // Outside the clip the map fails: the index then stays where it is.
    if (!clip_->AccurateMapMediaTimeToSrcTime(mediaTimeMs, &srcTime)) return;
    sampleIndex_ = static_cast<int32_t>(std::floor(clip_->GetFrameRate() * srcTime / 1000));
}

void ImageClipReader::SeekToLast() {
    sampleIndex_ = static_cast<int32_t>(
                       std::ceil(clip_->GetFrameRate() * (clip_->GetDuration() - clip_->GetEndCutscenes()) / 1000)) -
                   1;
}

void ImageClipReader::SeekToFirst() { sampleIndex_ = 0; }

}  // namespace vel
