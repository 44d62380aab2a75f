// Plays media files laid end to end through the preview player, headless, and prints once a
// second the frames delivered in that second and the audio-video offset, then the notifications.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include "ToolOutput.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/MediaAsset.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/RenderTrack.h"

namespace {

// A negative seconds means no time limit.
struct Options {
    std::vector<std::string> files;
    int64_t seekMs = 0;
    double rate = 1.0;
    bool loop = false;
    double seconds = -1;
};

// A notification copied by value, so that it can be printed after the player is gone.
struct Note {
    vel::PreviewerNotifyType type;
    int value;
    int extra;
    std::string domain;
    std::string desc;
};

using vel_testing::g_err;
using vel_testing::g_out;
using vel_testing::QuietProductLog;

const char kUsage[] =
    "usage: vel_play FILE... [--seek MS] [--rate R] [--loop] [--seconds S]\n"
    "Plays the files end to end through the preview player, headless, and prints the frames delivered and the\n"
    "audio-video offset once a second.\n";

int Fail(const std::string& message) {
    std::fprintf(g_err, "vel_play: %s\n", message.c_str());
    std::fflush(g_err);
    return 1;
}

// strtod also accepts "inf" and "nan", and nan would slip through range checks such as number <=
// 0, so only finite values pass.
bool ParseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(*value);
}

// Empty when the arguments are fine, else the complaint.
std::string Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop doesn't see it as an argument of its own. In
        // "--seek -5" the -5 is read as a number and refused by the range check, not as an unknown
        // option.
        auto value = [&](double* out) -> bool {
            if (i + 1 >= argc) return false;
            return ParseNumber(argv[++i], out);
        };
        double number = 0;
        if (arg == "--seek") {
            if (!value(&number) || number < 0) return "--seek needs a time in ms, 0 or more";
            options->seekMs = std::llround(number);
        } else if (arg == "--rate") {
            if (!value(&number) || number <= 0) return "--rate needs a number above 0";
            options->rate = number;
        } else if (arg == "--seconds") {
            if (!value(&number) || number <= 0) return "--seconds needs a number above 0";
            options->seconds = number;
        } else if (arg == "--loop") {
            options->loop = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and is taken as a file name.
            return "unknown option " + arg;
        } else {
            options->files.push_back(arg);
        }
    }
    if (options->files.empty()) return std::string(kUsage, std::strchr(kUsage, '\n'));
    return "";
}

// Duration in ms of the file's first video stream and whether it has sound; empty error text on success.
std::string Probe(const std::string& file, int64_t* durationMs, bool* hasAudio) {
    vel::MediaAsset asset(file);
    if (auto error = asset.Open()) return file + ": cannot read media (" + error->desc + ")";
    const auto video = asset.GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    if (video.empty()) return file + ": no video stream";
    const auto& track = *video.front();
    // The time base turns into ms below: 900000 units of 1/90000 s are 10000 ms. A zero
    // denominator would divide by zero, and FFmpeg's mark for an unknown duration is negative, so
    // it is caught here too.
    if (track.duration <= 0 || track.timeBase.den == 0) return file + ": unknown duration";
    *durationMs = track.duration * 1000 * track.timeBase.num / track.timeBase.den;
    // The integer division cuts off fractions, so a stream shorter than 1 ms ends up as 0.
    if (*durationMs <= 0) return file + ": unknown duration";
    *hasAudio = !asset.GetTracksOfType(AVMEDIA_TYPE_AUDIO).empty();
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (vel_testing::AsksForHelp(argc, argv)) return vel_testing::PrintUsage(kUsage);
    Options options;
    const std::string complaint = Parse(argc, argv, &options);
    if (!complaint.empty()) return Fail(complaint);
    QuietProductLog();
    vel::InitFFmpeg();

    auto video = std::make_shared<vel::RenderTrack>(vel::TrackType::VIDEO);
    auto audio = std::make_shared<vel::RenderTrack>(vel::TrackType::AUDIO);
    bool anyAudio = false;
    // Each file adds one clip of the same length to both tracks, which keeps the start of every
    // later file aligned between picture and sound.
    for (const auto& file : options.files) {
        int64_t durationMs = 0;
        bool hasAudio = false;
        const std::string error = Probe(file, &durationMs, &hasAudio);
        if (!error.empty()) return Fail(error);
        video->AddClip(std::make_shared<vel::FileClip>(file, 0, durationMs, vel::TrackType::VIDEO,
                                                       std::vector<vel::TimeScale>{}, 0, 0, 1.0, 0, 0));
        if (hasAudio) {
            audio->AddClip(std::make_shared<vel::FileClip>(file, 0, durationMs, vel::TrackType::AUDIO,
                                                           std::vector<vel::TimeScale>{}, 0, 0, 1.0, 0, 0));
            anyAudio = true;
        } else {
            // Fills the place of the missing sound. Without it, after a silent file of 5000 ms,
            // the next file's sound would start 5000 ms before its picture.
            audio->AddClip(std::make_shared<vel::EmptyClip>(durationMs));
        }
    }
    std::vector<std::shared_ptr<vel::RenderTrack>> tracks{video};
    // If no file has sound, the audio track would hold nothing but empty clips and is left out.
    if (anyAudio) tracks.push_back(audio);

    // The mutex guards notes and the three flags, which the notifier writes and the loop below
    // reads. The two atomics are set by the render callback without the lock. The callbacks hold
    // all of these by reference, so the player has to be released before they go out of scope.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Note> notes;
    bool prepared = false;
    bool failed = false;
    bool complete = false;
    std::atomic<int64_t> delivered{0};
    std::atomic<int64_t> shownMs{AV_NOPTS_VALUE};

    auto player = std::make_shared<vel::Previewer2>();
    const bool loop = options.loop;
    player->SetNotifier([&](vel::Previewer2* self, vel::PreviewerNotifyType type, int value, int extra,
                            const std::string& domain, const std::string& desc, const vel::any&) {
        // Runs before the lock is taken: std::mutex isn't recursive, so a notification raised from
        // within Seek or Play on this thread would otherwise block on it.
        if (type == vel::COMPLETE && loop) {
            self->Seek(0);
            self->Play();
        }
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back({type, value, extra, domain, desc});
        // PREPARE carries its outcome in value, with 0 for success.
        if (type == vel::PREPARE && value != 0) failed = true;
        if (type == vel::PREPARE && value == 0) prepared = true;
        if (type == vel::FAIL) failed = true;
        // With --loop this is never set, so such a run ends through --seconds or a failure.
        if (type == vel::COMPLETE && !loop) complete = true;
        cond.notify_all();
    });
    player->SetSource(tracks);
    player->SetVideoRender([&](const std::shared_ptr<vel::VideoSampleGroup>& group) {
        ++delivered;
        // A group without samples resets the time, and the offset is then printed as "none".
        shownMs = group->samples.empty() ? AV_NOPTS_VALUE : group->samples.front()->GetMeta()->mediaTimeMs;
    });
    player->SetOutputSettings({{vel::OutputSettingKey::kEnableVideoHwaccel, false}});
    player->SetPlayRate(options.rate);
    player->PrepareAsync(options.seekMs);
    player->Play();

    const auto start = std::chrono::steady_clock::now();
    auto next = start + std::chrono::seconds(1);
    int64_t lastCount = 0;
    int exitCode = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        // Wakes at the next full second or as soon as playback fails or completes; the predicate
        // filters out spurious wakeups.
        cond.wait_until(lock, next, [&] { return failed || complete; });
        if (failed && !prepared) {
            exitCode = 1;
            break;
        }
        if (complete || failed) break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            // The player is queried without the lock, so a notification arriving meanwhile isn't
            // held up.
            lock.unlock();
            const int64_t count = delivered.load();
            const int64_t heard = player->GetAudioPlayingMs();
            const int64_t shown = shownMs.load();
            // Positive when sound is ahead of the picture: 1040 ms heard and 1000 ms shown gives
            // 40.
            const std::string offset = heard == AV_NOPTS_VALUE || shown == AV_NOPTS_VALUE
                                           ? std::string("none")
                                           : std::to_string(heard - shown);
            std::fprintf(g_out, "fps %lld av_offset_ms %s\n", static_cast<long long>(count - lastCount),
                         offset.c_str());
            std::fflush(g_out);
            lastCount = count;
            // Counts on from the previous deadline and not from now, so delays don't add up: after
            // a wakeup at 1.003 s the next is still due at 2 s.
            next += std::chrono::seconds(1);
        }
        // Looked at only after a wakeup, so --seconds 2.5 normally stops at the 3 s mark, after
        // the third line.
        if (options.seconds > 0 && now - start >= std::chrono::duration<double>(options.seconds)) break;
    }
    // The loop's lock is gone by now, so a callback still in progress can take the mutex and
    // finish.
    player->Release();
    player.reset();

    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& note : notes) {
        std::fprintf(g_out, "notify %s value %d extra %d domain \"%s\" desc \"%s\"\n",
                     vel::PreviewerNotifyTypeToString(note.type).c_str(), note.value, note.extra, note.domain.c_str(),
                     note.desc.c_str());
    }
    std::fflush(g_out);
    // All notifications are printed before the first failure among them decides the message. A
    // failure after preparation left exitCode at 0, and this is where it becomes 1.
    for (const auto& note : notes) {
        if (note.type == vel::PREPARE && note.value != 0) return Fail("preparation failed: " + note.desc);
        if (note.type == vel::FAIL) return Fail("playback failed: " + note.desc);
    }
    return exitCode;
}
