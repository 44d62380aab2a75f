/*
 * Produces expected pictures in two independent ways and measures how close another picture comes.
 * One way decodes source frames and draws them with a render model offscreen; the other computes
 * each pixel on the CPU by sampling the generator's scene along a direction. Both yield RGB888
 * images for the comparison functions, and the ray-cast pictures come with a mask that keeps
 * pixels near the lens seam out of it.
 */
#include "RenderingTestSupport.h"

#include "RunProcess.h"
#include "footage/PictureCompare.h"

#include <QDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <Eigen/Geometry>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "Gfx/OffscreenEnv.h"
#include "QtTestEnvironment.h"
#include "ReferenceRender.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "editor2/MediaSample.h"

namespace vel_testing {

QImage RenderReference(const std::vector<std::string>& files, int64_t timeMs, const kelrender::RenderModelType& type,
                       const std::shared_ptr<kelrender::Stabilizer>& stabilizer, int width, int height,
                       const kelrender::CameraTransform& pose) {
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    // The samples keep the order of the files and later form one group, so one file that fails to
    // decode voids the whole picture.
    for (const std::string& file : files) {
        auto sample = vel_testing::DecodeFrameAt(file, timeMs);
        if (!sample) return {};
        samples.push_back(sample);
    }
    // Declared before the model and the source, so it is destroyed after both of them.
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) return {};
    std::shared_ptr<kelrender::RenderModel> model;
    if (type.GetCategory() == kelrender::RenderModelType::CATEGORY_SPHERE) {
        auto controller = std::make_shared<kelrender::CameraController>(kelrender::SphereViewMode::OfType(0, false));
        controller->SetPose(pose);
        model = std::make_shared<kelrender::SphereRenderModel>(type, controller);
    } else {
        model = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
    }
    if (stabilizer) {
        // A cross-cast from the model to its stabiliser interface; a model without it gives a null
        // picture rather than an unstabilised one.
        auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(model.get());
        if (!feature) return {};
        feature->SetStabilizer(stabilizer);
        feature->SetStabilizationEnabled(true);
    }
    kelrender::SequenceSource source(0);
    source.appContext = env.appContext;
    source.Prepare();
    source.QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(samples));
    // The queued group becomes available some time later, so this polls for at most 20 seconds.
    // The steady clock keeps the limit unaffected by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!source.CheckUpdate()) {
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::yield();
    }
    source.Update();
    QImage result;
    {
        // The inner block ends the renderer's life before the source releases its resources below.
        kelrender::OffscreenRender offscreen(width, height, true);
        offscreen.Init(env.appContext, nullptr);
        offscreen.SetRootRenderModel(model);
        offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
        std::shared_ptr<AVFrame> rgba(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        rgba->format = AV_PIX_FMT_RGBA;
        rgba->width = width;
        rgba->height = height;
        // Format and size must be set before the buffer is allocated. Alignment 0 lets libavutil
        // choose the row padding, so a row may be longer than width * 4 bytes and the image below
        // takes the frame's own line size.
        if (av_frame_get_buffer(rgba.get(), 0) == 0 &&
            offscreen.RenderToSample(std::make_shared<vel::MediaSample>(rgba))) {
            // The first QImage only wraps the frame's memory. Converting to another format makes a
            // copy, which lets the result outlive the frame.
            result = QImage(rgba->data[0], width, height, rgba->linesize[0], QImage::Format_RGBA8888)
                         .convertToFormat(QImage::Format_RGB888);
        }
        model.reset();
    }
    source.ReleaseResources();
    return result;
}

double Psnr(const QImage& a, const QImage& b) {
    // Both pictures become three bytes per pixel to fit the matrix type. The converted images stay
    // in locals because the matrices only point into them.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    const auto mat = [](const QImage& image) {
        // The row stride is passed because QImage pads its lines: 5 pixels take 15 bytes but
        // usually occupy 16. The const_cast only satisfies the constructor's parameter type.
        return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    };
    return vel_testing::PictureCompare::Psnr(mat(x), mat(y));
}

double Psnr(const QImage& a, const QImage& b, const std::vector<uint8_t>& mask) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    const auto mat = [](const QImage& image) {
        return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    };
    // The mask matrix below has no size check of its own and would read past the end of a short
    // vector.
    if (mask.size() != size_t(x.width()) * size_t(x.height())) throw std::invalid_argument("mask of the wrong size");
    return vel_testing::PictureCompare::Psnr(
        mat(x), mat(y), cv::Mat(x.height(), x.width(), CV_8UC1, const_cast<uint8_t*>(mask.data())));
}

Eigen::Matrix3d SceneTurn(const vel_testing::FootageGenerator& generator, int frame) {
    const Eigen::Matrix3d orientation = generator.Rig().Orientation();
    // A change of basis: into the lens frame, the frame's rotation there, and back. With no
    // rotation in the frame the product is the identity.
    return orientation.transpose() * generator.FrameRotation(frame) * orientation;
}

namespace {

// Colours the picture and the mask along the scene direction of each pixel.
template <class DirectionOf>
QImage CastScene(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn, double sceneTime,
                 int width, int height, double seamMargin, std::vector<uint8_t>* mask, DirectionOf&& direction) {
    // The transpose of a rotation is its inverse, so this takes a shown direction back to the
    // unturned scene.
    const Eigen::Matrix3d back = sceneTurn.transpose();
    const Eigen::Matrix3d toCamera = generator.Rig().Orientation();
    QImage image(width, height, QImage::Format_RGB888);
    // Whatever the vector held before is replaced. Entries run row by row without padding, the
    // layout the masked comparison expects.
    mask->assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const Eigen::Vector3d shown = direction(x, y);
            // The colour comes from the direction turned back, while the seam angle below is taken
            // from the shown direction itself.
            const Eigen::Vector3d scene = back * shown;
            float c[3];
            generator.GetScene().Sample(scene, sceneTime, c);
            // Clamping comes before the cast, which would otherwise wrap: 300 becomes 255, and
            // 254.6 rounds to 255.
            for (int k = 0; k < 3; ++k) line[x * 3 + k] = uchar(std::lround(std::clamp(c[k], 0.0f, 255.0f)));
            (*mask)[size_t(y) * size_t(width) + size_t(x)] =
                std::abs(vel_testing::LensRig::SeamAngle(toCamera * shown)) > seamMargin;
        }
    }
    return image;
}

}  // namespace

QImage SphereViewTruth(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn,
                       double sceneTime, double yaw, double pitch, double distance, double fov, int width, int height,
                       double seamMargin, std::vector<uint8_t>* mask) {
    // The right-hand factor acts first, so pitch is applied before yaw and the view gets no roll.
    const Eigen::Matrix3d turn =
        (Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitY()) * Eigen::AngleAxisd(pitch, Eigen::Vector3d::UnitX()))
            .toRotationMatrix();
    const Eigen::Vector3d eye = turn * Eigen::Vector3d(0, 0, distance);
    // Half the height of the image plane at distance 1; the width follows from the aspect ratio.
    const double t = std::tan(fov * 0.5);
    const double aspect = double(width) / height;
    return CastScene(generator, sceneTurn, sceneTime, width, height, seamMargin, mask, [&](int x, int y) {
        // Rays pass through pixel centres: with a width of 4, x = 0 gives -0.75 and x = 3 gives
        // 0.75 before scaling. The vertical term is flipped because rows run downwards.
        const double nx = (2.0 * (x + 0.5) / width - 1.0) * t * aspect;
        const double ny = (1.0 - 2.0 * (y + 0.5) / height) * t;
        const Eigen::Vector3d ray = (turn * Eigen::Vector3d(nx, ny, -1.0)).normalized();
        // The far crossing of the unit sphere, seen from inside it.
        const double b = eye.dot(ray);
        // Solves |eye + s * ray| = 1 for s and takes the larger root. With distance 0.6 and the
        // central ray, b = -0.6 and root = 1, so s = 1.6 and the hit is 1 from the centre on the
        // far side. The max keeps rounding from putting a negative number under the root.
        const double root = std::sqrt(std::max(0.0, b * b - (eye.dot(eye) - 1.0)));
        // The explicit vector type forces evaluation; a returned Eigen expression could refer to
        // locals that are already gone.
        return Eigen::Vector3d((eye + (-b + root) * ray).normalized());
    });
}

QImage PanoramaTruth(const vel_testing::FootageGenerator& generator, const Eigen::Matrix3d& sceneTurn, double sceneTime,
                     int width, int height, double seamMargin, std::vector<uint8_t>* mask) {
    return CastScene(generator, sceneTurn, sceneTime, width, height, seamMargin, mask, [&](int x, int y) {
        // Pixel centres as fractions of the picture: with a width of 4, x = 0 maps to 0.125.
        return vel_testing::Scene::DirectionAt((x + 0.5) / width, (y + 0.5) / height);
    });
}

std::vector<QImage> DecodeFrames(const QString& video, const QString& folder) {
    QDir().mkpath(folder);
    vel_testing::RunProcess(
        {"ffmpeg", "-v", "error", "-y", "-i", video.toStdString(), (folder + "/frame%04d.png").toStdString()});
    std::vector<QImage> frames;
    // ffmpeg numbers its pictures from 1, and the first one that cannot be read ends the list. If
    // nothing was decoded the result is empty.
    for (int i = 1;; ++i) {
        // Pads the number to four digits to match the pattern given to ffmpeg: 7 becomes
        // frame0007.png.
        const QString path = folder + QString("/frame%1.png").arg(i, 4, 10, QChar('0'));
        QImage image(path);
        if (image.isNull()) break;
        frames.push_back(image.convertToFormat(QImage::Format_RGB888));
    }
    return frames;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    return vel_testing::PumpUntil(condition, timeoutMs);
}

}  // namespace vel_testing
