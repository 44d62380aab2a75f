#include "flow/SeamStrips.h"

#include <cmath>
#include <vector>

#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A 1024-wide scene picture gives the seam band's fine texture a period of about 3 degrees, which
// both strip sizes resolve; at the camera's own width it would alias near the poles, where the
// seam circle meets the texture's meridians.
FootageConfig PhotoConfig() {
    FootageConfig c;
    c.scene = SceneOptions{1024, 512, false, 0.0};
    return c;
}

struct SeamPhoto {
    FootageGenerator generator{PhotoConfig()};
    Image picture;
    SeamPhoto() {
        std::vector<Image> files;
        generator.RenderPhoto(&files);
        picture = std::move(files.at(0));
    }
};

const SeamPhoto& Photo() {
    static const SeamPhoto photo;
    return photo;
}

cv::Mat SampleLens(const SeamPhoto& photo, int lens, cv::Size size) {
    const FisheyeLens& fisheye = photo.generator.Rig().Lens(lens);
    cv::Mat out(size, CV_8UC3);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const double seam = (10.0 - 20.0 * (r + 0.5) / size.height) * kPi / 180.0;
            uint8_t* row = out.ptr<uint8_t>(r);
            for (int c = 0; c < size.width; ++c) {
                const double azimuth = 2 * kPi * (c + 0.5) / size.width;
                // Positive angles lie toward lens 0's axis, -Z.
                const Eigen::Vector3d d(std::cos(seam) * std::cos(azimuth), std::cos(seam) * std::sin(azimuth),
                                        -std::sin(seam));
                const Eigen::Vector2d m = fisheye.Project(d);
                float rgb[3];
                SampleBilinear(photo.picture, m.x(), m.y(), false, rgb);
                for (int k = 0; k < 3; ++k) row[3 * c + k] = cv::saturate_cast<uint8_t>(rgb[2 - k]);
            }
        }
    });
    return out;
}

}  // namespace

FlowPair SeamStrips(cv::Size size) {
    const SeamPhoto& photo = Photo();
    FlowPair p;
    p.name = "seam strips " + std::to_string(size.width) + "x" + std::to_string(size.height);
    p.first = SampleLens(photo, 0, size);
    p.second = SampleLens(photo, 1, size);
    p.forward = cv::Mat(size, CV_32FC2, cv::Scalar::all(0));
    p.backward = cv::Mat(size, CV_32FC2, cv::Scalar::all(0));
    CompletePair(&p);
    return p;
}

}  // namespace vel_testing
