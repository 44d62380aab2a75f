/*
 * Turns one photo into a timeline entry and, on request, into a clip for playing. The path
 * constructor settles which picture image_ holds, which file the asset is loaded from and whether
 * two lens photos were joined; the other methods rely on those results. CreateMediaClip takes one
 * of three ways: the joined pixels, the photo's path handed on, or a DNG developed afresh by
 * ReadDngPicture. The first and third end in an RGB frame. Split builds its halves from image_
 * alone, so they have no asset.
 */
#include "project/items/SingleImageSequenceItem.h"

#include <QFileInfo>
#include <QPainter>
#include <cstring>

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "Source/ImageAsset.h"
#include "av_toolbox/frame_util.h"
#include "editor2/preview2/ImageClip.h"
#include "llog/llog.h"
#include "utilities/path_resolver.h"
#include "utilities/raw_dng_utils.h"

namespace studio {

namespace {
// Trailer, camera metadata and the Exif and XMP tags.
constexpr int kImageLoadFlags = 0x11D;
}  // namespace

SingleImageSequenceItem::SingleImageSequenceItem(const QString& path, int64_t durationMs, float frameRate)
    : duration_(durationMs), frameRate_(frameRate), path_(path) {
    QString loadPath = path;
    if (util::PathResolver::isDngFile(path)) {
        // The camera keeps a photo of the same shot beside its raw file: its metadata stand for
        // the DNG's. What is shown is the DNG itself, developed (CreateMediaClip).
        const QFileInfo info(path);
        // IMG_0001.dng looks for IMG_0001.velp in the same folder. path_ keeps naming the DNG, so
        // GetFiles and CreateMediaClip still work on the raw file.
        const QString photo = info.path() + "/" + info.completeBaseName() + ".velp";
        if (QFileInfo::exists(photo)) {
            loadPath = photo;
            image_ = QImage(photo);
        }
    } else {
        image_ = QImage(path);
        // One lens photo of a per-lens shot whose twin lies beside it: both lenses side by side,
        // the picture the offset of either file describes.
        const std::vector<QString> lenses = util::PathResolver::resolveInputFileNames(path);
        if (lenses.size() == 2 && QFileInfo::exists(lenses[0]) && QFileInfo::exists(lenses[1])) {
            const QImage first(lenses[0]);
            const QImage second(lenses[1]);
            // Two unreadable files would both measure 0 x 0 and pass as equal squares, hence the
            // null test.
            if (!first.isNull() && first.size() == second.size() && first.width() == first.height()) {
                QImage pair(2 * first.width(), first.height(), QImage::Format_RGB888);
                QPainter painter(&pair);
                painter.drawImage(0, 0, first);
                painter.drawImage(first.width(), 0, second);
                painter.end();
                image_ = pair;
                lensPair_ = true;
                // The asset comes from the first resolved file, whichever of the two lenses the
                // item was given.
                loadPath = lenses[0];
            } else {
                LLOG(WARNING) << "The lens photos " << lenses[0].toStdString() << " and " << lenses[1].toStdString()
                              << " are not two square pictures of one size";
            }
        }
    }
    asset_ = std::make_shared<kelrender::ImageAsset>(std::string(loadPath.toLocal8Bit().constData()));
    asset_->Load(kImageLoadFlags);
}

SingleImageSequenceItem::SingleImageSequenceItem(const QImage& image, int64_t durationMs, float frameRate)
    : duration_(durationMs), frameRate_(frameRate), image_(image) {}

int64_t SingleImageSequenceItem::GetFrameCount() {
    // Part frames are cut off: 1050 ms at 30 fps is 31.5, so 31 frames.
    return static_cast<int64_t>(double(duration_) / 1000.0 * frameRate_);
}

int SingleImageSequenceItem::GetWidth() {
    // The asset was loaded from one lens file, while the joined picture is twice as wide.
    if (lensPair_) return image_.width();
    return asset_ ? asset_->GetWidth() : 0;
}

int SingleImageSequenceItem::GetHeight() {
    if (lensPair_) return image_.height();
    return asset_ ? asset_->GetHeight() : 0;
}

std::vector<std::string> SingleImageSequenceItem::GetFiles() { return {std::string(path_.toLocal8Bit().constData())}; }

std::shared_ptr<kelrender::Asset> SingleImageSequenceItem::GetAsset() { return asset_; }

std::shared_ptr<vel::Clip> SingleImageSequenceItem::CreateMediaClip(int trackType) {
    if (trackType != 0) return nullptr;  // stills have no sound
    const std::string local = path_.toLocal8Bit().constData();
    cv::Mat picture;
    if (lensPair_) {
        // Wraps the pixels of image_ without a copy and passes Qt's own row length, since QImage
        // pads rows to four bytes. The cast only satisfies cv::Mat's constructor; the pixels are
        // just read here.
        picture = cv::Mat(image_.height(), image_.width(), CV_8UC3, const_cast<uchar*>(image_.constBits()),
                          size_t(image_.bytesPerLine()));
    } else if (!util::PathResolver::isDngFile(path_)) {
        return std::make_shared<vel::ImageClip>(local, duration_, frameRate_, 0);
    } else if (!ReadDngPicture(local, picture)) {
        return nullptr;
    }
    const int width = picture.cols;
    const int height = picture.rows;
    std::shared_ptr<AVFrame> frame = vel::NewVideoAVFrame(width, height, AV_PIX_FMT_RGB24, 1);
    if (!frame) return nullptr;
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Frame and source may pad their rows differently, so only the picture bytes go over, row
        // by row.
        std::memcpy(frame->data[0] + size_t(y) * frame->linesize[0], picture.ptr<uint8_t>(y), row);
    }
    return std::make_shared<vel::ImageClip>(frame, duration_, frameRate_, 0);
}

bool SingleImageSequenceItem::ReadDngPicture(const std::string& path, cv::Mat& picture) {
    std::unique_ptr<vel::DngNegative> negative;
    cv::Mat developed;
    int width = 0, height = 0;
    const int code = vel::ReadDngImage(negative, path, developed, 1, width, height);
    // picture is written only after this test, so a refused file leaves the caller's matrix as it
    // was.
    if (code != vel::kDngOk || developed.type() != CV_8UC3 || developed.empty()) {
        LLOG(VERBOSE) << "Cannot develop the DNG " << path << ", code " << code;
        return false;
    }
    cv::Mat rgb;
    cv::cvtColor(developed, rgb, cv::COLOR_BGR2RGB);
    // A 200 x 400 picture splits into rows 0 to 199 and 200 to 399 and comes out 400 x 200.
    if (rgb.rows != 2 * rgb.cols) {
        picture = rgb;
        return true;
    }
    // Lens 0 above lens 1: put them side by side.
    cv::hconcat(rgb.rowRange(0, rgb.cols), rgb.rowRange(rgb.cols, rgb.rows), picture);
    return true;
}

void SingleImageSequenceItem::Split(int64_t at, std::shared_ptr<ProjectItem>& first,
                                    std::shared_ptr<ProjectItem>& second) {
    // at is in milliseconds from the item's start: 30000 split at 10000 gives 10000 and 20000.
    first = std::make_shared<SingleImageSequenceItem>(image_, at, frameRate_);
    second = std::make_shared<SingleImageSequenceItem>(image_, duration_ - at, frameRate_);
}

}  // namespace studio
