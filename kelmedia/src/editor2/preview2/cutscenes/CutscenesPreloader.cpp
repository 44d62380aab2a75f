/*
 * A single task on loadQueue_ fills clipCaches_ with one entry, in track order, for each clip but
 * the last, taking its frames from a cache item or sending the clip's tail through one shared
 * encoder. Playback then chains two streams: the first turns the listed files into packets, the
 * second decodes them and rebuilds the groups, and Head looks at the second. MixCutsceneForSample
 * walks that stream forward in step with the main track's samples. clipCaches_ and loadError_ have
 * no lock, so Prepare must have returned before SetCurrentReadingClip or any reading call. Once
 * loadError_ is set, the peek, pop and mix calls return it without touching the stream.
 */
#include "editor2/preview2/cutscenes/CutscenesPreloader.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "av_toolbox/packet_util.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/ImageClip.h"
#include "editor2/preview2/PreviewError.h"
#include "editor2/preview2/VideoTrackReader.h"
#include "editor2/preview2/cutscenes/CutscenesDecoder.h"
#include "editor2/preview2/cutscenes/CutscenesEncoder.h"
#include "knife/FileUtils.h"
#include "knife/Random.h"
#include "llog/llog.h"

namespace vel {

namespace {

// 20 * 1024 * 1024 bytes, the size limit given for reading one packet file, which is held in
// memory whole.
constexpr size_t kMaxPacketFileBytes = 20971520;

// The static cast checks nothing itself, so the clip type test must come first. Other clip types
// give null; the clip must not be null.
std::shared_ptr<ImageClip> AsImageClip(const std::shared_ptr<Clip>& clip) {
    return clip->GetClipType() == ClipType::IMAGE ? std::static_pointer_cast<ImageClip>(clip) : nullptr;
}

// The first sample's time and clip index stand for the whole group. An empty group makes at(0)
// throw, so callers pass groups with at least one sample.
std::shared_ptr<MediaSampleMeta> MetaOfFirst(const std::shared_ptr<VideoSampleGroup>& group) {
    return group->samples.at(0)->GetMeta();
}

}  // namespace

CutscenesPreloader::CutscenesPreloader(const std::shared_ptr<RenderTrack>& track, const std::string& cacheRoot,
                                       const OutputSettings& settings)
    : track_(track), cacheRoot_(cacheRoot), settings_(settings), loadQueue_(new knife::DispatchQueue(2)) {
    cacher_ = CutscenesCacher::GetOrCreate(cacheRoot_);
    auto found = settings_.find(kSmoothSwitchCachingDuration);
    if (found != settings_.end()) {
        // The value must be stored as an int. A negative one is taken as 0, so -200 caches just
        // the end cut scene; when the setting is absent the member keeps its initial 1000.
        const int value = any_cast<int>(found->second);
        smoothSwitchCachingDurationMs_ = value < 0 ? 0 : value;
        LLOG(INFO) << "smooth switch caching duration: " << smoothSwitchCachingDurationMs_ << "ms";
    } else {
        LLOG(INFO) << "use default smooth switch caching duration: " << 1000 << "ms";
    }
}

// The stream callbacks hold this object's pointer and read its clip caches, so the streams are
// released before anything else goes.
CutscenesPreloader::~CutscenesPreloader() {
    readingStream_.reset();
    loadQueue_.reset();
}

// Polls every 10 ms, so a cancel request is noticed while the task is still working. The cancel
// test comes before the empty test, so a cancel seen in the same round wins and any loading error
// is not returned.
std::shared_ptr<Error> CutscenesPreloader::Prepare(const std::function<bool()>& cancelled) {
    Load();
    for (;;) {
        if (cancelled && cancelled()) {
            // The task looks at this flag between clips and between sample groups. Waiting here
            // for it to stop means nothing writes to clipCaches_ after the return.
            canceled_.exchange(true);
            loadQueue_->WaitEmpty();
            return nullptr;
        }
        if (loadQueue_->Empty()) {
            // loadError_ is written by the task, so the queue is waited on before the value is
            // read.
            loadQueue_->WaitEmpty();
            return loadError_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CutscenesPreloader::Load() {
    loadQueue_->Dispatch([this] { LoadClipTask(); });
}

// Meant to run once for each object: entries are added to clipCaches_ without clearing it, and
// ReadCachedSamples checks that entry n belongs to clip n.
void CutscenesPreloader::LoadClipTask() {
    auto encoder = std::make_unique<CutscenesEncoder>("mjpeg", 0);
    sourceManager_ = std::make_shared<SourceManager>();
    const int32_t count = track_->GetClipCount();
    bool completed = true;
    // The last clip has no clip after it to blend into, so its tail is not cached. Three clips
    // give entries 0 and 1; a track of one clip gives none.
    for (int32_t k = 0; k + 1 < count; ++k) {
        if (canceled_) {
            LLOG(INFO) << "CutscenesPreloader: load canceled";
            completed = false;
            break;
        }
        const std::shared_ptr<Clip> clip = track_->GetClip(k);
        const double endCutscenes = clip->GetEndCutscenes();
        const double duration = clip->GetDuration();
        // A cut scene as long as the clip is accepted; a longer one cannot be cut from it and ends
        // the whole load with an error.
        if (endCutscenes > duration) {
            std::ostringstream text;
            text << "CutscenesPreloader: clip cutscenes too long, cutscenes: " << endCutscenes << "ms, "
                 << "clip duration: " << duration;
            LLOG(VERBOSE) << text.str();
            loadError_ = NewError(-2, kPreviewErrorDomain, text.str());
            completed = false;
            break;
        }
        // The tail is the smooth-switch stretch plus the end cut scene, cut to the clip's length.
        // With 1000 ms and a 500 ms cut scene it is 1500 ms, but a clip of 1200 ms gives 1200.
        double length = static_cast<double>(smoothSwitchCachingDurationMs_) + endCutscenes;
        if (duration < length) {
            LLOG(WARNING) << "smooth switch cache too long, clip duration: " << duration
                          << ", cutscenes end duration: " << endCutscenes
                          << ", smooth switch cache duration: " << smoothSwitchCachingDurationMs_;
            length = duration;
        }
        auto cache = std::make_shared<ClipCache>();
        cache->clipIndex = k;
        cache->cacheDurationMs = length;
        // The entry is added before the zero-length test and the lookup, so a clip with nothing to
        // cache still takes its place and the entry positions stay equal to the clip indexes.
        clipCaches_.push_back(cache);
        if (length <= 0) continue;
        if (FindClipCache(cache)) {
            LLOG(INFO) << "load clip " << k << " cs samples from cache";
            cache->loadedFromCache = true;
            continue;
        }
        // False means either a cancel or an error already held in loadError_. In both cases the
        // closing step below is skipped and no item is added to the cache.
        if (!ReadClipTail(k, cache, *encoder)) {
            completed = false;
            break;
        }
    }
    if (completed) {
        // Packets can still be waiting inside the encoder, so it is closed before any item is
        // recorded. This assignment overwrites no earlier error, since each failure above clears
        // completed.
        loadError_ = encoder->CloseEncoder();
        // Only a load that ended without error may be recorded: its files are all complete.
        if (!loadError_) {
            for (const auto& cache : clipCaches_) {
                // Tails found in the cache already have their item, and an entry without groups
                // has no files to record.
                if (!cache->loadedFromCache && !cache->sampleGroups.empty()) AddClipCache(cache);
            }
            if (!clipCaches_.empty()) cacher_->Save();
        }
    }
    encoder.reset();
    sourceManager_.reset();
}

// Works on a copy placed alone on a private track, so clearing its end cut scene and building that
// track leave the main track's clip as it was. Returns true at the end of the samples and false on
// an error or a cancel; loadError_ tells the two apart.
bool CutscenesPreloader::ReadClipTail(int32_t k, const std::shared_ptr<ClipCache>& cache, CutscenesEncoder& encoder) {
    const std::shared_ptr<Clip> origin = track_->GetClip(k);
    std::shared_ptr<Clip> copy;
    if (origin->GetClipType() == ClipType::FILE) {
        copy = std::make_shared<FileClip>(*origin->AsFileClip());
    } else {
        LLOG_CHECK(origin->GetClipType() == ClipType::IMAGE);
        copy = std::make_shared<ImageClip>(*AsImageClip(origin));
    }
    copy->SetOriginDesc(origin->DumpBaseDesc());
    copy->SetEndCutscenes(0);
    auto tailTrack = std::make_shared<RenderTrack>(TrackType::VIDEO, track_->GetName());
    tailTrack->AddClip(copy);
    tailTrack->BuildVideoRenderTrack();
    const OutputSettings readerSettings = {{OutputSettingKey::kEnableVideoHwaccel, true},
                                           {OutputSettingKey::kCopyVideoHwaccel, true}};
    VideoTrackReader reader(sourceManager_.get(), tailTrack, readerSettings);
    // Starts at the tail. For a copy that begins at 0 and lasts 3000 ms with a 1500 ms tail,
    // reading starts at 1500.
    reader.Seek(copy->GetMediaStart() + copy->GetDuration() - cache->cacheDurationMs);
    // The distance from the private track's times to the main track's. If the original starts at
    // 4000 and the copy at 0, the offset is 4000 and a frame read at 1600 becomes 5600.
    const int64_t offset = RoundMs(origin->GetMediaStart() - copy->GetMediaStart());
    const bool image = origin->GetClipType() == ClipType::IMAGE;
    std::string imagePath;
    for (;;) {
        std::shared_ptr<VideoSampleGroup> group;
        loadError_ = reader.NextSampleGroup(group);
        if (loadError_) return false;
        if (!group) return true;
        if (canceled_) {
            LLOG(INFO) << "CutscenesPreloader: load canceled";
            return false;
        }
        for (const auto& sample : group->samples) {
            // The samples move to the outgoing clip's place on the main track.
            const auto frame = sample->GetFrame();
            // AV_NOPTS_VALUE marks a missing time. Adding the offset to it would turn the marker
            // into a number that looks like a real time.
            if (frame && frame->pts != AV_NOPTS_VALUE) frame->pts += offset;
            const auto meta = sample->GetMeta();
            meta->mediaTimeMs += offset;
            meta->clipIndex = origin->GetIndex();
            meta->trackName = track_->GetName();
        }
        auto cached = std::make_shared<CacheSampleGroup>();
        cache->sampleGroups.push_back(cached);
        for (const auto& sample : group->samples) {
            std::string path = knife::JoinPath(cacher_->GetCacheDir(), knife::NewUuidString());
            // Each sample of a file clip gets a packet file of its own. An image shows the same
            // picture throughout, so just its first sample is encoded and the later ones point to
            // that path.
            if (!image) {
                loadError_ = encoder.Encode(sample, path);
            } else if (!imagePath.empty()) {
                path = imagePath;
            } else {
                loadError_ = encoder.Encode(sample, path);
                imagePath = path;
                LLOG(INFO) << "image sample cache: " << path;
            }
            // The encoder may write a file during a later call, so an error here can belong to an
            // earlier sample; either way the whole load ends.
            if (loadError_) return false;
            auto meta = std::make_shared<CacheSampleMeta>();
            // Copies just the MediaSampleMeta part, with the times and clip index already moved to
            // the main track; the path is the one field the derived type adds.
            static_cast<MediaSampleMeta&>(*meta) = *sample->GetMeta();
            meta->path = path;
            cached->sampleMetas.push_back(meta);
        }
    }
}

// Builds the key used both to look up and to record a tail, so the two agree. A file clip is keyed
// by its URIs and the source times of the tail's start and the clip's end, which means that moving
// the clip along the track need not change the key. Null means the tail is neither looked up nor
// recorded.
std::shared_ptr<CacheItem> CutscenesPreloader::QueryOf(const std::shared_ptr<ClipCache>& cache) {
    const std::shared_ptr<Clip> clip = track_->GetClip(cache->clipIndex);
    auto query = std::make_shared<CacheItem>();
    if (const FileClip* file = clip->AsFileClip()) {
        double srcStart = 0;
        file->AccurateMapMediaTimeToSrcTime(file->GetMediaStart() + file->GetDuration() - cache->cacheDurationMs,
                                            &srcStart);
        query->uriGroup = file->GetUris();
        query->srcStartTimeMs = RoundMs(srcStart);
        query->srcEndTimeMs = file->GetSrcEndTimeMs();
        return query;
    }
    auto image = AsImageClip(clip);
    if (!image || image->IsFromFrame()) return nullptr;
    query->uriGroup = {image->GetUri()};
    // An image's single stored picture serves a tail of any length, so the times are fixed at 0
    // and the URI alone tells images apart.
    query->srcStartTimeMs = 0;
    query->srcEndTimeMs = 0;
    return query;
}

// Rebuilds the sample groups from a stored item as if the tail had just been read. Stored items
// hold source times, so media times are worked out again from where the clip stands now. A
// matching item without files still counts as found and leaves the entry without groups.
bool CutscenesPreloader::FindClipCache(const std::shared_ptr<ClipCache>& cache) {
    const std::shared_ptr<Clip> clip = track_->GetClip(cache->clipIndex);
    auto query = QueryOf(cache);
    if (!query || !cacher_->FindItem(query)) return false;
    if (const FileClip* file = clip->AsFileClip()) {
        for (const auto& entry : query->sampleGroupList) {
            auto group = std::make_shared<CacheSampleGroup>();
            for (size_t i = 0; i < entry.pathList.size(); ++i) {
                auto meta = std::make_shared<CacheSampleMeta>();
                meta->path = entry.pathList[i];
                meta->clipIndex = file->GetIndex();
                meta->trackName = file->GetTrackName();
                // The position in the path list and the list's length let DecodeCachedSamples put
                // the files of one group back together.
                meta->fileIndex = static_cast<int32_t>(i);
                meta->fileCount = static_cast<int32_t>(entry.pathList.size());
                meta->sourceTimeMs = entry.srcTimeMs;
                meta->rotation = entry.rotate;
                double mediaTime = 0;
                file->AccurateMapSrcTimeToMediaTime(static_cast<double>(entry.srcTimeMs), &mediaTime);
                meta->mediaTimeMs = RoundMs(mediaTime);
                group->sampleMetas.push_back(meta);
            }
            cache->sampleGroups.push_back(group);
        }
        return true;
    }
    auto image = AsImageClip(clip);
    if (query->sampleGroupList.empty() || query->sampleGroupList[0].pathList.empty()) return true;
    const auto& first = query->sampleGroupList[0];
    const double fps = image->GetFrameRate();
    // One group for each whole frame in the tail, all sharing the stored picture. At 30 fps and
    // 1500 ms n is 45; at 25 fps and 1010 ms, 25.25 is cut to 25. For a tail starting at 5500, the
    // second group at 30 fps falls at about 5533.3 before rounding.
    const int64_t n = static_cast<int64_t>(fps * cache->cacheDurationMs / 1000);
    for (int64_t i = 0; i < n; ++i) {
        const double t = image->GetMediaStart() + image->GetDuration() - cache->cacheDurationMs +
                         static_cast<double>(i) * 1000 / fps;
        auto meta = std::make_shared<CacheSampleMeta>();
        meta->path = first.pathList[0];
        meta->clipIndex = image->GetIndex();
        meta->trackName = image->GetTrackName();
        meta->fileIndex = 0;
        meta->fileCount = 1;
        meta->rotation = first.rotate;
        meta->mediaTimeMs = RoundMs(t);
        double src = 0;
        image->AccurateMapMediaTimeToSrcTime(t, &src);
        meta->sourceTimeMs = RoundMs(src);
        auto group = std::make_shared<CacheSampleGroup>();
        group->sampleMetas.push_back(meta);
        cache->sampleGroups.push_back(group);
    }
    return true;
}

// Turns a freshly read tail into a cache item. It adds nothing when QueryOf gives no key, as for
// an image made from a frame.
void CutscenesPreloader::AddClipCache(const std::shared_ptr<ClipCache>& cache) {
    const std::shared_ptr<Clip> clip = track_->GetClip(cache->clipIndex);
    if (clip->GetClipType() != ClipType::FILE && clip->GetClipType() != ClipType::IMAGE) {
        std::ostringstream type;
        type << clip->GetClipType();
        LLOG(VERBOSE) << "clip type cache not support: " << type.str();
        return;
    }
    auto item = QueryOf(cache);
    if (!item) return;
    if (clip->GetClipType() == ClipType::FILE) {
        for (const auto& group : cache->sampleGroups) {
            if (group->sampleMetas.empty()) continue;
            CacheItemSampleGroup entry;
            for (const auto& meta : group->sampleMetas) entry.pathList.push_back(meta->path);
            // An item keeps one source time and one rotation for each group, taken from its last
            // sample. FindClipCache later gives both to every file of the group.
            entry.srcTimeMs = group->sampleMetas.back()->sourceTimeMs;
            entry.rotate = group->sampleMetas.back()->rotation;
            item->sampleGroupList.push_back(entry);
        }
    } else {
        // One path stands for the whole image tail; FindClipCache repeats it for as many frames as
        // the tail then needs.
        if (cache->sampleGroups.empty() || cache->sampleGroups[0]->sampleMetas.empty()) return;
        const auto& meta = cache->sampleGroups[0]->sampleMetas[0];
        CacheItemSampleGroup entry;
        entry.srcTimeMs = 0;
        entry.rotate = meta->rotation;
        entry.pathList = {meta->path};
        item->sampleGroupList.push_back(entry);
    }
    cacher_->AddItem(item);
}

// The old stream is released before new ones are made. The decoding stream's callback holds the
// reading stream, so keeping readingStream_ keeps both alive.
void CutscenesPreloader::SetCurrentReadingClip(int32_t clipIndex, double mediaTimeMs) {
    readingStream_.reset();
    auto first = std::make_shared<DataStream>(
        3, [this, clipIndex, mediaTimeMs](DataStream* stream) { ReadCachedSamples(clipIndex, mediaTimeMs, stream); });
    readingStream_ =
        std::make_shared<DataStream>(1, [this, first](DataStream* stream) { DecodeCachedSamples(first, stream); });
}

void CutscenesPreloader::ReadCachedSamples(int32_t ci, double t, DataStream* stream) {
    auto fail = [stream](const std::string& text) {
        stream->Put({nullptr, NewError(-5, kPreviewErrorDomain, text)});
        stream->EndPut();
    };
    // The frames to blend come from the clip before ci, so reading starts there: ci 3 starts at
    // entry 2, while 0 and 1 both start at entry 0. It then runs on through all later entries, so
    // playback can pass into the next clips without a restart.
    const size_t start = ci > 1 ? static_cast<size_t>(ci - 1) : 0;
    for (size_t n = start; n < clipCaches_.size(); ++n) {
        const auto& clipCache = clipCaches_[n];
        LLOG_CHECK(clipCache->clipIndex == static_cast<int32_t>(n));
        for (const auto& cachedGroup : clipCache->sampleGroups) {
            std::vector<std::shared_ptr<MediaSample>> samples;
            for (const auto& meta : cachedGroup->sampleMetas) {
                // Samples before the start time are skipped without opening their files; one
                // exactly at t is kept. A group that loses all its samples is still sent, empty,
                // and gives the decoder nothing to do.
                if (t > static_cast<double>(meta->mediaTimeMs)) continue;
                std::vector<uint8_t> bytes;
                if (!knife::ReadFileUpTo(meta->path, kMaxPacketFileBytes, &bytes)) {
                    fail("failed read file: " + meta->path);
                    return;
                }
                PacketFileHeader header;
                if (auto error = ParsePacketFile(bytes, meta->path, &header)) {
                    fail(error->desc);
                    return;
                }
                auto packet = NewPacketFromBuf(bytes.data() + kPacketHeaderSize,
                                               static_cast<int>(bytes.size()) - kPacketHeaderSize, meta->mediaTimeMs,
                                               meta->mediaTimeMs, true, 0);
                auto sample = std::make_shared<MediaSample>(std::shared_ptr<AVPacket>(packet));
                auto sampleMeta = std::make_shared<MediaSampleMeta>(static_cast<const MediaSampleMeta&>(*meta));
                // These entries carry the file header to DecodeCachedSamples, which reads them
                // back with any_cast. Key names and stored types must match on both sides: int for
                // the sizes, bool for the range and a shared byte vector for the extradata.
                sampleMeta->extras["width"] = header.width;
                sampleMeta->extras["height"] = header.height;
                sampleMeta->extras["isFullRange"] = header.fullRange != 0;
                sampleMeta->extras["extradata"] = std::make_shared<std::vector<uint8_t>>(header.extradata);
                sample->SetMeta(sampleMeta);
                samples.push_back(sample);
            }
            if (!stream->Put({std::make_shared<VideoSampleGroup>(samples), nullptr})) return;
        }
    }
    // An element with neither group nor error marks the end, which tells the decoding side to
    // flush.
    stream->Put({nullptr, nullptr});
    stream->EndPut();
}

// The decoder need not return a frame in the call that fed it, so its output gathers in pending
// and groups are rebuilt from the file index and count in each sample's metadata, not from the
// incoming groups.
void CutscenesPreloader::DecodeCachedSamples(const std::shared_ptr<DataStream>& source, DataStream* stream) {
    auto fail = [stream](const std::shared_ptr<Error>& error) {
        stream->Put({nullptr, error});
        stream->EndPut();
    };
    CutscenesDecoder decoder("mjpeg");
    std::vector<std::shared_ptr<MediaSample>> pending;
    bool ended = false;
    Data element;
    if (!source->Next(&element)) return;
    for (;;) {
        if (element.error) {
            fail(element.error);
            return;
        }
        if (!element.group) ended = true;
        // After the end mark no more packets come, so the decoder is flushed to bring out the
        // frames it still holds.
        if (ended) {
            if (auto error = decoder.Flush(pending)) {
                fail(error);
                return;
            }
        } else {
            for (const auto& sample : element.group->samples) {
                const auto meta = sample->GetMeta();
                const int width = any_cast<int>(meta->extras["width"]);
                const int height = any_cast<int>(meta->extras["height"]);
                const bool fullRange = any_cast<bool>(meta->extras["isFullRange"]);
                const auto extradata = any_cast<std::shared_ptr<std::vector<uint8_t>>>(meta->extras["extradata"]);
                if (auto error = decoder.Decode(sample, width, height, fullRange, extradata->data(),
                                                static_cast<int32_t>(extradata->size()), pending)) {
                    fail(error);
                    return;
                }
            }
        }
        while (!pending.empty()) {
            size_t found = pending.size();
            for (size_t i = 0; i < pending.size(); ++i) {
                const auto meta = pending[i]->GetMeta();
                // The sample whose index is its count minus one closes a group. With two files,
                // pending holding just index 0 has no such sample and waits for more; once index 1
                // arrives, both leave as one group.
                if (meta->fileIndex == meta->fileCount - 1) {
                    found = i;
                    break;
                }
            }
            // An index of -1 with a count of 0 also passes the test above. Such a sample has no
            // place in a group, so it is left in pending and reported once the stream has ended.
            if (found == pending.size() || pending[found]->GetMeta()->fileIndex == -1) break;
            const int32_t last = pending[found]->GetMeta()->fileIndex;
            const size_t size = static_cast<size_t>(last) + 1;
            // The closing index fixes the group's size, and that many samples must be at the front
            // with a matching count. If pending holds just index 1 of 2, the size is 2 but one
            // sample is there, so decoding stops with an error.
            if (pending.size() < size || pending[last]->GetMeta()->fileCount != last + 1) {
                const int32_t expect =
                    pending.size() < size ? pending[found]->GetMeta()->fileCount : pending[last]->GetMeta()->fileCount;
                const std::string text = "bad sample sequence, some meta may incorrect, expect continuous samples: " +
                                         std::to_string(expect) + ", have: " + std::to_string(last + 1);
                LLOG(VERBOSE) << text;
                fail(NewError(-6, kPreviewErrorDomain, text));
                return;
            }
            std::vector<std::shared_ptr<MediaSample>> groupSamples(pending.begin(), pending.begin() + size);
            pending.erase(pending.begin(), pending.begin() + size);
            if (!stream->Put({std::make_shared<VideoSampleGroup>(groupSamples), nullptr})) return;
        }
        // After the flush nothing can complete a group any more, so samples left over mean that
        // their metadata does not add up.
        if (ended && !pending.empty()) {
            const std::string text =
                "bad sample sequence, some meta may incorrect, count: " + std::to_string(pending.size());
            LLOG(VERBOSE) << text;
            fail(NewError(-6, kPreviewErrorDomain, text));
            return;
        }
        if (!source->Next(&element)) return;
    }
}

// Shared by peek and pop. An empty out with no error means the stream has nothing more to give.
// SetCurrentReadingClip must have been called first, unless loading failed.
std::shared_ptr<Error> CutscenesPreloader::Head(bool remove, std::shared_ptr<VideoSampleGroup>& out) {
    out.reset();
    if (loadError_) return loadError_;
    LLOG_CHECK(readingStream_ != nullptr);
    Data* head = nullptr;
    if (!readingStream_->Peek(&head)) return nullptr;
    // An error is returned without being removed, so it stays at the head and later calls return
    // it again.
    if (head->error) return head->error;
    // The group is copied out while head still points at the element, before Next removes it.
    out = head->group;
    if (remove) {
        Data dropped;
        readingStream_->Next(&dropped);
    }
    return nullptr;
}

std::shared_ptr<Error> CutscenesPreloader::PeekSampleGroup(std::shared_ptr<VideoSampleGroup>& out) {
    return Head(false, out);
}

std::shared_ptr<Error> CutscenesPreloader::PopSampleGroup(std::shared_ptr<VideoSampleGroup>& out) {
    return Head(true, out);
}

// Calls are expected in rising media time, since cached frames that have been passed are dropped
// for good. Where nothing can be blended, out is the given group itself; on an error out is left
// as it was.
std::shared_ptr<Error> CutscenesPreloader::MixCutsceneForSample(const std::shared_ptr<VideoSampleGroup>& group,
                                                                std::shared_ptr<VideoSampleGroup>& out) {
    if (loadError_) return loadError_;
    const auto m = MetaOfFirst(group);
    const int32_t ci = m->clipIndex;
    const std::shared_ptr<Clip> clip = track_->GetClip(ci);
    const int64_t time = m->mediaTimeMs;
    // The end of the cut scene is not part of it: for a clip starting at 5000 with a 500 ms start
    // cut scene, 5499 is inside and 5500 is not.
    const bool inCutscene =
        clip->GetStartCutscenes() > 0 && static_cast<double>(time) < clip->GetMediaStart() + clip->GetStartCutscenes();
    for (;;) {
        std::shared_ptr<VideoSampleGroup> head;
        if (auto error = PeekSampleGroup(head)) return error;
        if (!head) {
            out = group;
            return nullptr;
        }
        const auto c = MetaOfFirst(head);
        // Cached frames of an earlier clip are candidates for blending. A head from clip ci or
        // later means the earlier clips' frames are used up, and it stays in the stream for the
        // clip after its own.
        if (c->clipIndex < ci) {
            // Picks the first cached frame at or after the sample's time. With cached frames at
            // 5000 and 5033, a sample at 5010 drops the first and pairs with the second.
            if (time <= c->mediaTimeMs) {
                if (!inCutscene) {
                    out = group;
                    return nullptr;
                }
                if (c->mediaTimeMs - time > 500) {
                    LLOG(WARNING) << "cutscenes msample far away from main sample, delta: " << (c->mediaTimeMs - time)
                                  << ", cutscenes sample time: " << c->mediaTimeMs << ", main sample time: " << time;
                }
                // The cached frame is not removed, so several main samples can share it when the
                // main clip has the higher frame rate: one at 5020 pairs with 5033 again. A gap
                // above 500 ms is logged but still blended.
                out = std::make_shared<VideoSampleGroup>(group->samples, head->samples);
                return nullptr;
            }
            Data dropped;
            // This frame is older than the sample, so it is dropped and the next one is tried.
            readingStream_->Next(&dropped);
            continue;
        }
        if (inCutscene) {
            LLOG(WARNING) << "no enough cutscenes frame(" << c->clipIndex << "), sample time: " << m->mediaTimeMs
                          << ", clip index: " << ci;
        }
        out = group;
        return nullptr;
    }
}

}  // namespace vel
