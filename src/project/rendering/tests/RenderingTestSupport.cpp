#include "RenderingTestSupport.h"

#include <QDir>
#include <QProcess>
#include <chrono>
#include <cmath>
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

namespace rendering_testing {

QImage RenderReference(const std::vector<std::string>& files, int64_t timeMs, const kelrender::RenderModelType& type,
                       const std::shared_ptr<kelrender::Stabilizer>& stabilizer, int width, int height,
                       const kelrender::CameraTransform& pose) {
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    for (const std::string& file : files) {
        auto sample = vel_testing::DecodeFrameAt(file, timeMs);
        if (!sample) return {};
        samples.push_back(sample);
    }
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
        auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(model.get());
        if (!feature) return {};
        feature->SetStabilizer(stabilizer);
        feature->SetStabilizationEnabled(true);
    }
    kelrender::SequenceSource source(0);
    source.appContext = env.appContext;
    source.Prepare();
    source.QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(samples));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!source.CheckUpdate()) {
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::yield();
    }
    source.Update();
    QImage result;
    {
        kelrender::OffscreenRender offscreen(width, height, true);
        offscreen.Init(env.appContext, nullptr);
        offscreen.SetRootRenderModel(model);
        offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
        std::shared_ptr<AVFrame> rgba(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        rgba->format = AV_PIX_FMT_RGBA;
        rgba->width = width;
        rgba->height = height;
        if (av_frame_get_buffer(rgba.get(), 0) == 0 && offscreen.RenderToSample(std::make_shared<vel::MediaSample>(rgba))) {
            result = QImage(rgba->data[0], width, height, rgba->linesize[0], QImage::Format_RGBA8888)
                         .convertToFormat(QImage::Format_RGB888);
        }
        model.reset();
    }
    source.ReleaseResources();
    return result;
}

double Psnr(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height() * 3);
    return mse <= 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<QImage> DecodeFrames(const QString& video, const QString& folder) {
    QDir().mkpath(folder);
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", video, folder + "/frame%04d.png"});
    std::vector<QImage> frames;
    for (int i = 1;; ++i) {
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

}  // namespace rendering_testing
