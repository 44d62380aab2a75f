// Exif, GPS and GPano XMP tags of the stills the program writes, and the camera model text of a
// photo. No state; several threads may copy tags at once on different files.
#pragma once

#include <string>

namespace Exiv2 {
class Image;
}

class ImageMetadata {
public:
    // Copies the source photo's Exif (less resolution, thumbnail pointers, maker note, user
    // comment and GPS) into the target, then its GPS position and the GPano tags. A TIFF-based
    // target (a DNG) keeps its own image directories and takes only the Exif and GPS groups.
    bool copyExifInfo(const std::string& source, const std::string& target);
    // Make, model, software and date; the GPano tags too for a 2:1 image.
    bool addPanoXMPInfo(const std::string& path);
    std::string getCameraType(const std::string& path);

    void readAllExifInfo(Exiv2::Image* source, Exiv2::Image* target);
    void copyGpsInfo(const std::string& sourcePath, Exiv2::Image* source, Exiv2::Image* target);
    void writePanoXmp(Exiv2::Image* image);
    void writeBasicExif(Exiv2::Image* image);
    std::string cameraModel(Exiv2::Image* image);
    bool FindKey(const std::string& key, std::string& out, Exiv2::Image* image);
};
