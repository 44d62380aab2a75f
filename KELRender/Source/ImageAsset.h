// The asset of a photo: besides the trailer it reads the photo's Exif and XMP data, for the
// picture's size and orientation, equirectangular panoramas, and the lens offset of photos
// without a trailer (Exif model text, maker note, private tag).
#pragma once

#include <memory>

#include "Source/Asset.h"

namespace Exiv2 {
class Image;
}

namespace kelrender {

class ImageAsset : public Asset {
public:
    explicit ImageAsset(const std::string& pathOrUri);
    explicit ImageAsset(const std::vector<uint8_t>& bytes);
    ~ImageAsset() override;

    bool Load(int flags) override;
    bool IsEquirectangular() override;
    bool IsVideo() const override { return false; }
    int GetWidth() override;
    int GetHeight() override;
    bool HasMetadata(const std::string& key, int flags) override;
    void RemoveMetadata(const std::string& key, int flags) override;

    bool ParseExif();
    bool ProbeModelOffset();
    bool ProbeMakerNote();
    bool ProbeOffsetTag();

private:
    // Pixel size with the Exif orientation applied; the "dimension" value before the photo was opened.
    void OrientedSize(int& width, int& height);

    std::unique_ptr<Exiv2::Image> image_;
};

}  // namespace kelrender
