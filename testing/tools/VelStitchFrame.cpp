// Stitches one frame of a camera file (video or photo, merged or one file per lens) to a flat
// panorama, or draws it as the sphere view from a given camera pose, through the render core's own
// path: asset, resolution, stabiliser, source, render model, offscreen render and read-back.
// Prints one line describing what it did.
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include "Core/private/qt/qtPlatform.h"
#include "Gfx/OffscreenEnv.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "InputCheck.h"
#include "ReferenceRender.h"
#include "ToolOutput.h"
#include "project/StabilizerFactory.h"
#include "project/items/SingleImageSequenceItem.h"
#include "Renderer/OffscreenRender.h"
#include "Source/ImageAsset.h"
#include "Source/ImageAssetSource.h"
#include "Source/SequenceSource.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "CameraModel/FisheyeModel.h"
#include "CameraModel/VelmoCamera.h"
#include "CameraModel/VelmoCamera.h"
#include "av_toolbox/ffmpeg_util.h"
#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"
#include "editor2/MediaSample.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"
#include "extra_info/trailer_info.h"
#include "utilities/offset_utils.h"

namespace {

// ParseOptions fills this and Run only reads it. After parsing, a zero size and an empty offset
// stand for "not given", and Run works out the value itself.
struct Options {
    std::vector<std::string> inputs;
    std::string out;
    int64_t timeMs = 0;
    bool stabilize = true;
    int width = 0;
    int height = 0;
    bool sphere = false;
    // Sphere view: the built-in mode and the pose on top of it, degrees.
    int mode = kelrender::SphereViewMode::kInside;
    // Left unset, each of these four keeps what the view mode brings. Being optional, they let a
    // plain 0, as in --yaw 0, count as a request.
    std::optional<double> yaw;
    std::optional<double> pitch;
    std::optional<double> fov;
    std::optional<double> distance;  // in sphere radii
    // The lens offset to stitch with in place of the file's own.
    std::string offset;
};

// Indexed by Options::mode: ParseOptions stores the position of the matching name, and Run both
// hands that number to SphereViewMode::OfType and prints the name found at it. The order must
// therefore follow the SphereViewMode numbers.
const char* const kModeNames[] = {"inside", "center", "topdown", "outside"};

const char kUsage[] =
    "usage: vel_stitch_frame INPUT... --out OUT.png [--time MS] [--no-stabilize] [--size WxH] [--model flat|sphere]\n"
    "                        [--offset TEXT] [--mode inside|center|topdown|outside]\n"
    "                        [--yaw D --pitch D --fov D --distance R]\n"
    "Stitches one frame of a camera file (video, photo or raw DNG; lens 0 first when one file per lens) to a flat\n"
    "panorama, or draws it as the sphere view from the given pose.\n";

// Where the one error line goes; the library's own logging is kept off the console.
FILE* g_errors = stderr;

// Returns 1, the exit code, so that callers can write "return Fail(...)". The flush puts the line
// out at once even when g_errors is the buffered stream main opens.
int Fail(const std::string& message) {
    std::fprintf(g_errors, "vel_stitch_frame: %s\n", message.c_str());
    std::fflush(g_errors);
    return 1;
}

// A finite number of degrees within [low, high].
bool ParseDegrees(const char* text, double low, double high, std::optional<double>* value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // With no number at all end stays at text, and with trailing characters, as in "90deg", it
    // stops before the terminator. The isfinite test is needed because NaN is neither below low
    // nor above high and would pass the range check. --distance goes through here too, with sphere
    // radii as its unit.
    if (end == text || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    *value = v;
    return true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
    char x = 0;
    char rest = 0;
    // The fourth conversion is there to catch trailing text: "1920x1080" fills three fields and
    // passes, "1920x1080p" fills four and "1920" only one. Both numbers may already be written
    // when this returns false, so a caller must not use them then.
    return std::sscanf(text.c_str(), "%d%c%d%c", width, &x, height, &rest) == 3 && (x == 'x' || x == 'X') &&
           *width > 0 && *height > 0 && *width <= 16384 && *height <= 16384;
}

// Empty on success, else what is wrong with the command line.
std::string ParseOptions(int argc, char** argv, Options* o) {
    // Set by each option that only makes sense for the sphere view. It is judged after the loop,
    // because --model sphere may come later on the command line than --yaw.
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value take it with ++i, so the loop never looks at it as an option
        // itself. That is what lets "--yaw -30" work although -30 starts with a dash.
        const bool hasValue = i + 1 < argc;
        if (arg == "--out") {
            if (!hasValue) return "--out needs a file";
            o->out = argv[++i];
        } else if (arg == "--time") {
            if (!hasValue) return "--time needs milliseconds";
            char* end = nullptr;
            o->timeMs = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || o->timeMs < 0) return std::string("bad --time: ") + argv[i];
        } else if (arg == "--model") {
            if (!hasValue) return "--model needs flat or sphere";
            const std::string model = argv[++i];
            if (model != "flat" && model != "sphere") return "--model " + model + " is not flat or sphere";
            o->sphere = model == "sphere";
        } else if (arg == "--mode") {
            if (!hasValue) return "--mode needs inside, center, topdown or outside";
            const std::string mode = argv[++i];
            // The -1 marks "no match" and also drops the default or an earlier --mode, so an
            // unknown name cannot pass as the previous choice. "topdown" ends up as 2.
            o->mode = -1;
            for (int m = 0; m < 4; ++m) {
                if (mode == kModeNames[m]) o->mode = m;
            }
            if (o->mode < 0) return "--mode " + mode + " is not inside, center, topdown or outside";
            modeGiven = true;
        } else if (arg == "--yaw") {
            // The order of the two tests matters: ++i runs only when a next argument exists, so
            // argv is not read past its last entry.
            if (!hasValue || !ParseDegrees(argv[++i], -36000.0, 36000.0, &o->yaw)) return "--yaw needs degrees";
            modeGiven = true;
        } else if (arg == "--pitch") {
            if (!hasValue || !ParseDegrees(argv[++i], -90.0, 90.0, &o->pitch)) {
                return "--pitch needs degrees from -90 to 90";
            }
            modeGiven = true;
        } else if (arg == "--fov") {
            if (!hasValue || !ParseDegrees(argv[++i], 1.0, 179.0, &o->fov)) return "--fov needs degrees from 1 to 179";
            modeGiven = true;
        } else if (arg == "--distance") {
            if (!hasValue || !ParseDegrees(argv[++i], 0.0, 10.0, &o->distance)) {
                return "--distance needs sphere radii from 0 to 10";
            }
            modeGiven = true;
        } else if (arg == "--offset") {
            if (!hasValue) return "--offset needs an offset text";
            o->offset = argv[++i];
            if (o->offset.empty()) return "--offset needs an offset text";
        } else if (arg == "--no-stabilize") {
            o->stabilize = false;
        } else if (arg == "--size") {
            if (!hasValue || !ParseSize(argv[++i], &o->width, &o->height)) return "--size needs WxH";
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            o->inputs.push_back(arg);
        }
    }
    if (o->inputs.empty()) return "no input file";
    if (o->inputs.size() > 2) return "at most two inputs (lens 0 first)";
    // One file of a per-lens recording stands for the recording, as in the studio.
    if (o->inputs.size() == 1) o->inputs = vel_testing::RecordingFiles(o->inputs[0]);
    if (o->out.empty()) return "--out is required";
    if (modeGiven && !o->sphere) return "--mode, --yaw, --pitch, --fov and --distance need --model sphere";
    return {};
}

// Empty when the file carries no trailer or a sound one.
std::string TrailerFault(const std::string& path) {
    extra_info::FileSource source(path);
    // The tool holds a pointer to source, so source is declared first and destroyed last.
    extra_info::IOTool tool(&source);
    const int32_t rc = tool.SetupReader();
    // A missing trailer is no fault here. Such a file goes on, and Run turns it down later if it
    // resolves to a plain flat picture with nothing to stitch.
    if (rc == 0 || rc == extra_info::kNoTrailer) return {};
    return "damaged trailer in " + path + " (code " + std::to_string(rc) + ")";
}

bool IsDng(const std::string& path) {
    const auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined. Lowering the case makes "SHOT.DNG" count as well.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "dng";
}

// A raw photo as the studio shows it: developed with its lenses side by side, written to
// `developed`; false with the reason in `error` when it cannot be developed.
bool DevelopDng(const std::string& path, const std::string& developed, std::string* error) {
    cv::Mat rgb;
    if (!studio::SingleImageSequenceItem::ReadDngPicture(path, rgb)) {
        *error = "cannot develop the raw photo " + path;
        return false;
    }
    // QImage only wraps the matrix's pixels here, so rgb has to live until save returns. The row
    // length is passed because QImage would otherwise assume rows padded to four bytes: five RGB
    // pixels take 15 bytes, and it would step 16.
    if (!QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888)
             .save(QString::fromStdString(developed), "PNG")) {
        *error = "cannot write " + developed;
        return false;
    }
    return true;
}

// Goes by the extension alone, in either case; whatever is not listed here is handled as a video.
bool IsPhoto(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "dng" || ext == "velp";
}

std::string StabilizerName(const std::shared_ptr<kelrender::Stabilizer>& stabilizer) {
    // Covers both --no-stabilize and a file for which the factory found no stabiliser; the result
    // line shows "none" for either.
    if (!stabilizer) return "none";
    if (std::dynamic_pointer_cast<kelrender::SequenceStabilizer>(stabilizer)) return "sequence";
    if (std::dynamic_pointer_cast<kelrender::SingleGyroStabilizer>(stabilizer)) return "single-gyro";
    return "other";
}

// Returns the process's exit code. The checks that need no GL context come first, then the
// context, the model, the source and the render. Failures return from the middle, so cleanup on
// those paths rests on the destructors of the locals, and their order of declaration matters.
int Run(const Options& o, FILE* result) {
    // Parsed once the library's log lines go nowhere.
    if (!o.offset.empty() && !kelrender::FisheyeModel().ParseOffset(o.offset)) return Fail("bad --offset: " + o.offset);
    for (const std::string& path : o.inputs) {
        const std::string unreadable = vel_testing::UnreadableFile(path);
        if (!unreadable.empty()) return Fail(unreadable);
        const std::string fault = TrailerFault(path);
        if (!fault.empty()) return Fail(fault);
    }
    // The first input decides for the whole run; a second one is decoded and drawn as the same
    // kind.
    const bool photo = IsPhoto(o.inputs[0]);
    // What is drawn: a raw photo developed, as the studio shows it. Its metadata are those of the
    // camera's photo of the shot beside it (same stem, .velp), as in the studio, else its own.
    std::vector<std::string> pictures = o.inputs;
    std::string developed;
    std::string metadataFrom = o.inputs[0];
    bool ownDngMetadata = false;
    if (photo && IsDng(o.inputs[0]) && o.inputs.size() == 1) {
        // The picture lands beside the output under a name derived from it: --out shots/a.png
        // gives shots/a.developed.png.
        developed = std::filesystem::path(o.out).replace_extension(".developed.png").string();
        std::string error;
        if (!DevelopDng(o.inputs[0], developed, &error)) return Fail(error);
        // From here the picture drawn and the file named on the command line differ. Decoding and
        // the image source use pictures, while messages keep naming o.inputs[0].
        pictures[0] = developed;
        const std::string companion = std::filesystem::path(o.inputs[0]).replace_extension(".velp").string();
        // Remembered because the offset of a DNG needs converting further down, while that of a
        // companion photo is taken as it is.
        ownDngMetadata = !std::filesystem::is_regular_file(companion);
        if (!ownDngMetadata) metadataFrom = companion;
    }
    // The developed picture is the tool's own: gone with the run.
    struct Remove {
        std::string path;
        // Runs on every return below. An empty path means nothing was developed, so nothing is
        // deleted. As this object is declared before the source, the file goes only after the
        // source that reads it is destroyed.
        ~Remove() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } removeDeveloped{developed};
    std::shared_ptr<kelrender::Asset> asset;
    if (photo) {
        asset = std::make_shared<kelrender::ImageAsset>(metadataFrom);
    } else {
        asset = std::make_shared<kelrender::VideoAsset>(o.inputs[0]);
    }
    // Has to come before the camera data, duration, offset, camera and gyro state are asked of the
    // asset below.
    asset->Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample);
    // An offset given by the user replaces the file's own, so damage in the file's camera data
    // does not stop the run in that case.
    if (o.offset.empty()) {
        const std::string damaged =
            vel_testing::CameraDataLine(o.inputs[0], kelrender::Source::ReadCameraData(*asset));
        if (!damaged.empty()) return Fail(damaged);
    }
    if (!photo) {
        // The decoder would hand back the last picture for a time past the end.
        const auto durationMs =
            int64_t(std::llround(static_cast<kelrender::VideoAsset&>(*asset).GetDurationSeconds() * 1000.0));
        // A duration of zero is taken as unknown and lets any time through. For a clip of 10.0
        // seconds the limit is 10000 ms: 9999 is accepted and 10000 refused.
        if (durationMs > 0 && o.timeMs >= durationMs) {
            return Fail("--time " + std::to_string(o.timeMs) + " is past the end of " + o.inputs[0] + " (" +
                        std::to_string(durationMs) + " ms)");
        }
    }

    // Every input decoded at the time, checked before any GL work.
    std::vector<std::shared_ptr<vel::MediaSample>> samples;
    for (const std::string& path : pictures) {
        std::string error;
        // A photo has a single picture, so --time has no effect on it. The samples keep the order
        // of the inputs, which puts lens 0 first.
        auto sample = vel_testing::DecodeFrameAt(path, photo ? 0 : o.timeMs, &error);
        if (!sample) return Fail(error);
        samples.push_back(sample);
    }
    // A reference into samples[0], not a copy: the sample must stay alive while first is in use.
    const AVFrame& first = *samples[0]->GetFrame();
    // The width both lenses take side by side. Two files of 2880x2880 give 5760, and so does one
    // merged 5760x2880 frame; the flat output then defaults to 5760x2880, twice as wide as high.
    const int mergedWidth = first.width * int(samples.size());
    const int width = o.width > 0 ? o.width : o.sphere ? 1280 : mergedWidth;
    const int height = o.height > 0 ? o.height : o.sphere ? 720 : std::max(1, mergedWidth / 2);

    // The AUTO types are only a request. ResolveRenderModelType settles the actual type from the
    // asset, so the layout, offset and dynamic vertex setting must all be in place before that
    // call.
    kelrender::RenderModelType requested(o.sphere ? kelrender::RenderModelType::SPHERE_AUTO
                                                  : kelrender::RenderModelType::PLANE_AUTO);
    requested.SetImageLayout(samples.size() > 1 ? kelrender::ImageLayout::RESPECTIVE_2_IMAGES
                                                : kelrender::ImageLayout::HORIZONTAL_MERGED);
    std::string given = o.offset;
    // An offset from the command line wins, and a DNG with a companion photo does not come here.
    if (given.empty() && ownDngMetadata && asset->GetOffset().size()) {
        // The DNG's offset describes its stored picture, lenses one above the other, as the
        // studio converts it for the cameras it knows.
        given = studio::OffsetHelper::convertAssetOffset(asset->GetOffset(), asset);
        vel::LensOffset lenses;
        lenses.setOffset(given);
        int w = 0, h = 0;
        // A size higher than wide, say 3000x6000, means the converted offset still has the lenses
        // stacked. It is rewritten for lenses side by side, which is how the developed picture
        // holds them. One of 6000x3000 is left alone.
        if (lenses.getImageSize(w, h, 0) == 1 && h > w) vel::offsetStackedToSideBySide(given, given);
    }
    // Skipped when empty, so that the type is resolved from the asset's own offset.
    if (!given.empty()) requested.SetOffset(given);
    // Stabilised videos are drawn row by row at their sensor's reading times, as the studio and the
    // media library draw them (not for the cameras they leave out).
    requested.SetDynamicVertex(o.stabilize && !photo && kelrender::VelmoCamera::DrawnRowByRow(asset->GetCamera()));
    const kelrender::RenderModelType type = kelrender::Source::ResolveRenderModelType(*asset, requested);
    const std::string offset =
        !given.empty() ? given
                       : kelrender::Source::ResolveRenderOffset(*asset, kelrender::BasicOffsetConverter::Default(),
                                                                kelrender::AccessoryOptions{});
    // Tested ahead of the general check below, so that a request for the sphere view gets its own
    // message.
    if (o.sphere && type.GetType() == kelrender::RenderModelType::PLANE) {
        return Fail("no 360 picture in " + o.inputs[0] + " for the sphere view");
    }
    // A file without lens data (a plain video, a cut-off trailer) has nothing to stitch.
    if (type.GetType() == kelrender::RenderModelType::PLANE) {
        return Fail("not a camera file with a lens offset: " + o.inputs[0]);
    }
    // Only one picture can lack the other lens. With two, each lens has its own file and there is
    // nothing to look for.
    if (samples.size() == 1) {
        const std::string missing =
            vel_testing::MissingOtherLens(o.inputs[0], first.width, first.height, !offset.empty());
        if (!missing.empty()) return Fail(missing);
    }
    std::shared_ptr<kelrender::Stabilizer> stabilizer;
    if (o.stabilize) {
        // The studio's stabiliser of the file, with the camera's gyro delay and sweep.
        stabilizer = studio::StabilizerFactory::instance()->Resolve(asset.get());
        const std::string note = vel_testing::MotionDataNote("vel_stitch_frame", o.inputs[0], stabilizer != nullptr,
                                                             asset->GyroDataFault(), asset->GyroDataGaps());
        // Unlike Fail, this does not end the run: the note goes to the error stream and the frame
        // is still drawn, with or without a stabiliser.
        if (!note.empty()) {
            std::fprintf(g_errors, "%s\n", note.c_str());
            std::fflush(g_errors);
        }
    }

    // Declared before the model, the source and the offscreen renderer, so it is destroyed after
    // them. GL objects need their context to still exist when they are released.
    Oryol::OffscreenEnv env;
    if (!env.IsValid()) return Fail("no offscreen GL context");
    std::shared_ptr<kelrender::RenderModel> model;
    // A second, non-owning pointer to the object that model keeps alive, seen through its
    // stabiliser interface.
    kelrender::StabilizerFeature* stabilized = nullptr;
    std::string view;
    if (type.GetType() == kelrender::RenderModelType::PLANE) {
        model = std::make_shared<kelrender::PlaneRenderModel>(type);
    } else if (o.sphere) {
        auto sphere =
            std::make_shared<kelrender::SphereRenderModel>(type, kelrender::CameraControllerFactory::GetDefault());
        kelrender::ICameraController& controller = *sphere->GetCameraController();
        // The whole pose is set and read back under one lock. The view mode goes first, so that
        // the options given by the user are applied on top of it.
        controller.Lock();
        controller.SetViewMode(kelrender::SphereViewMode::OfType(o.mode, false));
        // The controller works in radians, so 90 degrees become about 1.571. The distance below is
        // in sphere radii and passes unconverted.
        if (o.yaw) controller.SetYaw(float(*o.yaw * M_PI / 180.0));
        if (o.pitch) controller.SetPitch(float(*o.pitch * M_PI / 180.0));
        if (o.fov) controller.SetFov(float(*o.fov * M_PI / 180.0));
        if (o.distance) controller.SetDistance(float(*o.distance));
        // Read back from the controller, so the result line also shows the values that the mode
        // supplied and no option set.
        const kelrender::CameraTransform pose = controller.GetPose();
        controller.Unlock();
        char text[160];
        // The pose tuple holds yaw, pitch, distance and field of view in that order, hence element
        // 3 is printed before element 2.
        std::snprintf(text, sizeof(text), " mode=%s yaw=%.1f pitch=%.1f fov=%.1f distance=%.2f", kModeNames[o.mode],
                      std::get<0>(pose) * 180.0 / M_PI, std::get<1>(pose) * 180.0 / M_PI,
                      std::get<3>(pose) * 180.0 / M_PI, std::get<2>(pose));
        view = text;
        stabilized = sphere.get();
        model = sphere;
    } else {
        auto stitching = std::make_shared<kelrender::PlaneStitchingRenderModel>(type);
        stabilized = stitching.get();
        model = stitching;
    }
    if (stabilizer && stabilized) {
        stabilized->SetStabilizer(stabilizer);
        stabilized->SetStabilizationEnabled(true);
    }

    std::unique_ptr<kelrender::Source> source;
    // A single photo is loaded by its source from the file, and the sample decoded above served
    // for its size and the checks. Videos and pairs of photos are drawn from the decoded samples,
    // which are queued below.
    if (photo && samples.size() == 1) {
        source = std::make_unique<kelrender::ImageAssetSource>(pictures[0]);
    } else {
        source = std::make_unique<kelrender::SequenceSource>(0);
    }
    source->appContext = env.appContext;
    source->Prepare();
    // The cast gives null for the image source, which has its file already and needs nothing
    // queued.
    if (auto* sequence = dynamic_cast<kelrender::SequenceSource*>(source.get())) {
        sequence->QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(samples));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until the source has something to update, giving up after 20 seconds so that a picture
    // that never arrives ends in an error, not a hang. The steady clock keeps the limit true if
    // the system time is changed.
    while (!source->CheckUpdate()) {
        if (std::chrono::steady_clock::now() > deadline) return Fail("the picture did not reach the GPU");
        std::this_thread::yield();
    }
    source->Update();
    if (!source->GetRenderFrameGroup()) return Fail("the picture did not reach the GPU");

    int written = 0;
    {
        // The enclosing braces destroy the renderer before source->ReleaseResources() below, since
        // it has been given the source's frame group.
        kelrender::OffscreenRender offscreen(width, height, true);
        offscreen.Init(env.appContext, nullptr);
        offscreen.SetRootRenderModel(model);
        offscreen.UpdateFrameGroup(source->GetRenderFrameGroup());
        // av_frame_free wants the address of a pointer, so the deleter passes that of its own
        // parameter.
        std::shared_ptr<AVFrame> rgba(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        rgba->format = AV_PIX_FMT_RGBA;
        rgba->width = width;
        rgba->height = height;
        // The format and both sides must be set before this call, which sizes the buffer from
        // them. Alignment 0 leaves the choice to FFmpeg, so a row may be longer than width * 4
        // bytes.
        if (av_frame_get_buffer(rgba.get(), 0) < 0) return Fail("out of memory");
        if (!offscreen.RenderToSample(std::make_shared<vel::MediaSample>(rgba))) return Fail("read-back failed");
        // Wraps the frame's memory without copying and so needs the frame's own row length. The
        // conversion to RGB888 below makes the copy that is saved, without the alpha channel.
        QImage image(rgba->data[0], width, height, rgba->linesize[0], QImage::Format_RGBA8888);
        if (!image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(o.out), "PNG")) {
            return Fail("cannot write " + o.out);
        }
        written = 1;
    }
    source->ReleaseResources();

    const kelrender::VelmoCamera* camera = asset->GetCamera();
    // A camera that is not recognised is still named by the file's metadata text, and "unknown" is
    // printed when that is empty too.
    std::string cameraName = camera ? camera->GetName() : asset->MetadataText("camera_type");
    std::fprintf(result, "camera=%s offset=%s size=%dx%d model=%s stabilizer=%s%s\n",
                 cameraName.empty() ? "unknown" : cameraName.c_str(), offset.empty() ? "none" : offset.c_str(), width,
                 height, type.ToString().c_str(), StabilizerName(stabilizer).c_str(), view.c_str());
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (vel_testing::AsksForHelp(argc, argv)) return vel_testing::PrintUsage(kUsage);
    Options options;
    const std::string usage = ParseOptions(argc, argv, &options);
    // The standard streams are still untouched here, so a usage error goes to the ordinary stderr.
    if (!usage.empty()) return Fail(usage);
    // The offscreen surface needs a GUI application; "offscreen" needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    // The engine and the libraries log to the console; only the result line and the error line go there.
    FILE* result = fdopen(dup(STDOUT_FILENO), "w");
    FILE* errors = fdopen(dup(STDERR_FILENO), "w");
    // The streams above are made from duplicates taken before descriptors 1 and 2 are pointed at
    // /dev/null. In the other order they would lead to /dev/null as well.
    const int devNull = open("/dev/null", O_WRONLY);
    if (result == nullptr || errors == nullptr || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0 ||
        dup2(devNull, STDERR_FILENO) < 0) {
        return Fail("cannot set up the output");
    }
    // Switched only after the redirection worked; a failure before this is reported through
    // stderr.
    g_errors = errors;
    vel_testing::KeepSanitizerReports(fileno(errors));
    // Asked before QGuiApplication is constructed, because Qt ends the process itself when it
    // cannot start its platform plugin.
    if (const char* why = vel_testing::MissingDisplay()) return Fail(why);
    vel::InitFFmpeg();
    // The two setup calls have to stay on either side of the QGuiApplication, which must also
    // outlive Run and the offscreen surface used there.
    Oryol::PlatformPreSetup();
    QGuiApplication app(argc, argv);
    Oryol::PlatformSetup();
    const int rc = Run(options, result);
    // Closing writes out the buffered result line. The error stream needs no such step, as its
    // writers flush after each message.
    std::fclose(result);
    return rc;
}
