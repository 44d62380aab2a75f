#include "knife/MachineBudget.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace knife {

namespace {

constexpr int64_t kBoundedEncodePixels = 3840 * 1920;
constexpr int64_t kLargeEncodePixels = 5760 * 2880;
// On 16 cores: from 3840x1920 on, x264's automatic threads (1.5 a core) each hold pictures of
// their own, over 3 GB at 5.7K and growing with the export. There the export runs at the
// encoder's pace: x264 alone encodes 16 s of 3840x1920 in 12.6 s with thirteen threads against
// 15.9 s with nine, and thirteen (fourteen from 5760x2880) keep the whole export within 0.67 of
// ffmpeg's memory.
constexpr int kBoundedEncodeThreads = 13;
constexpr int kLargeEncodeThreads = 14;
// x264's automatic count: three threads for every two cores it sees.
constexpr int kAutoEncodeThreadsPerTwoCores = 3;
// Fewer frame threads leave x264 behind the stitch on a small machine.
constexpr int kMinSmallMachineEncodeThreads = 4;
// Beyond this x264's frame threads only add latency and pictures held.
constexpr int kMaxEncodeThreads = 64;
// What one more x264 thread holds, in bytes a pixel (about 70 MB at 3840x1920).
constexpr int64_t kEncodeThreadBytesPerPixel = 9;
// What one more x264 thread maps, in bytes a pixel, besides its stack: x264 maps 250 MB more for
// each thread at 5760x2880. Its allocations are large enough to be mapped apart from the arenas.
constexpr int64_t kEncodeThreadAddressBytesPerPixel = 15;
constexpr int64_t kThreadStackBytes = int64_t(8) << 20;
// What the rest of an export maps once the encoder opens, whatever its threads: x264's look-ahead
// pictures, the decoder, the stitch's textures and the allocator's arenas. A 5760x2880 export
// maps 4.5 GB beyond its start with six encoder threads, and with five it ran out under 3.9 GB
// of address space left and finished under 4.2 GB.
constexpr int64_t kExportAddressBytes = int64_t(256) << 20;
constexpr int64_t kExportAddressBytesPerPixel = 168;
// The encoder's threads may hold at most this share of the free memory.
constexpr int64_t kEncodeMemoryShare = 2;

// Under an address-space limit a thread costs its stack (8 MiB) and, once it allocates, an arena
// of glibc's allocator (64 MiB reserved); the stitch threads may take this share of what is left.
constexpr int64_t kThreadAddressBytes = int64_t(72) << 20;
constexpr int64_t kThreadAddressShare = 4;
// The allocator's arenas may reserve this share of it.
constexpr int64_t kArenaAddressBytes = int64_t(64) << 20;
constexpr int64_t kArenaAddressShare = 4;

// Bands of rows per stitch thread: the seam's bands cost more than the others.
constexpr int kStitchBandsPerThread = 3;

// FFmpeg's automatic count (a thread a core) holds a picture per thread, 400 MB at 3840x1920 on
// 16 cores for a paused picture; six still decode 5.7K faster than it plays. Half the cores at
// most leaves the rest to the renderer.
constexpr int kMaxPreviewDecodeThreads = 6;

// One decode thread feeds an export of 5760x2880 on 16 cores several times faster than the
// stitch and the encoder use the pictures, and holds no pictures for other threads; larger
// machines export faster and get one more for each 16 cores, at most half of the 16 that FFmpeg's
// automatic count stops at.
constexpr int kCoresPerExportDecodeThread = 16;
constexpr int kMaxExportDecodeThreads = 8;

// Two units waiting at each stage keep the pipeline as fast as five do; each one is a decoded and
// an encoded picture, 3 bytes a pixel (22 MB at 3840x1920), and each queue may hold this share
// of the free memory.
constexpr int kMaxExportQueueLength = 2;
constexpr int64_t kExportQueueBytesPerPixel = 3;
constexpr int64_t kExportQueueMemoryShare = 32;

std::mutex& TestMachineMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<MachineBudget>& TestMachine() {
    static std::optional<MachineBudget> machine;
    return machine;
}

int64_t Pixels(int width, int height) { return width > 0 && height > 0 ? int64_t(width) * height : 0; }

// v1 reports "no limit" as a page-rounded LONG_MAX; anything this large bounds nothing.
constexpr int64_t kNoMemoryLimit = int64_t(1) << 60;

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool HasToken(const std::string& list, const std::string& token) {
    for (const std::string& t : Split(list, ',')) {
        if (t == token) return true;
    }
    return false;
}

// A whole non-negative decimal number, else nullopt ("max", "-1", text).
std::optional<int64_t> Number(const std::string& text) {
    const std::vector<std::string> words = Words(text);
    if (words.empty()) return std::nullopt;
    const char* begin = words[0].c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE || value < 0) return std::nullopt;
    return int64_t(value);
}

std::optional<int64_t> NumberFile(const MachineBudget::FileReader& read, const std::string& path) {
    const std::optional<std::string> text = read(path);
    return text ? Number(*text) : std::nullopt;
}

// The value of a "key value" line of a memory.stat text.
std::optional<int64_t> StatValue(const std::optional<std::string>& stat, const std::string& key) {
    if (!stat) return std::nullopt;
    for (const std::string& line : Split(*stat, '\n')) {
        const std::vector<std::string> words = Words(line);
        if (words.size() == 2 && words[0] == key) return Number(words[1]);
    }
    return std::nullopt;
}

// A mounted hierarchy: the part of it mounted (its root) and where.
struct Mount {
    std::string root;
    std::string point;
};

struct Hierarchies {
    std::optional<Mount> unified;
    std::optional<Mount> cpu;     // v1
    std::optional<Mount> memory;  // v1
};

Hierarchies MountedHierarchies(const std::optional<std::string>& mountinfo) {
    Hierarchies h;
    if (!mountinfo) return h;
    for (const std::string& line : Split(*mountinfo, '\n')) {
        // id parent major:minor root point options [optional fields] - type source super-options
        const std::vector<std::string> words = Words(line);
        const auto dash = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || dash == words.end() || words.end() - dash < 4) continue;
        const Mount mount{words[3], words[4]};
        const std::string& type = dash[1];
        if (type == "cgroup2") {
            if (!h.unified) h.unified = mount;
        } else if (type == "cgroup") {
            if (HasToken(dash[3], "cpu") && !h.cpu) h.cpu = mount;
            if (HasToken(dash[3], "memory") && !h.memory) h.memory = mount;
        }
    }
    return h;
}

struct Groups {
    std::optional<std::string> unified;
    std::optional<std::string> cpu;
    std::optional<std::string> memory;
};

Groups ProcessGroups(const std::optional<std::string>& cgroup) {
    Groups g;
    if (!cgroup) return g;
    for (const std::string& line : Split(*cgroup, '\n')) {
        // hierarchy-id:controllers:path; the path may hold ':'.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) g.unified = path;
        if (HasToken(controllers, "cpu")) g.cpu = path;
        if (HasToken(controllers, "memory")) g.memory = path;
    }
    return g;
}

// The folders of the group and of its ancestors up to the mount, the group's first. A group
// outside the mounted part (another namespace's) is read at the mount.
std::vector<std::string> GroupFolders(const Mount& mount, const std::string& group) {
    std::string relative = group;
    if (mount.root != "/") {
        if (group.compare(0, mount.root.size(), mount.root) == 0 &&
            (group.size() == mount.root.size() || group[mount.root.size()] == '/')) {
            relative = group.substr(mount.root.size());
        } else {
            relative.clear();
        }
    }
    std::vector<std::string> folders;
    std::vector<std::string> parts;
    for (const std::string& part : Split(relative, '/')) {
        if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    }
    for (size_t n = parts.size() + 1; n-- > 0;) {
        std::string folder = mount.point;
        for (size_t i = 0; i < n; ++i) folder += "/" + parts[i];
        folders.push_back(folder);
    }
    return folders;
}

// Cores of a quota of `quota` microseconds each `period`: a part of a core counts as one.
std::optional<int> QuotaCores(std::optional<int64_t> quota, std::optional<int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return int(std::min<int64_t>((*quota + *period - 1) / *period, std::numeric_limits<int>::max()));
}

std::optional<int> UnifiedCpuCores(const MachineBudget::FileReader& read, const std::string& folder) {
    const std::optional<std::string> text = read(folder + "/cpu.max");
    if (!text) return std::nullopt;
    const std::vector<std::string> words = Words(*text);  // "max 100000" or "400000 100000"
    if (words.size() != 2) return std::nullopt;
    return QuotaCores(Number(words[0]), Number(words[1]));
}

std::optional<int> LegacyCpuCores(const MachineBudget::FileReader& read, const std::string& folder) {
    return QuotaCores(NumberFile(read, folder + "/cpu.cfs_quota_us"), NumberFile(read, folder + "/cpu.cfs_period_us"));
}

// What a limit leaves: the limit less the memory in use, the page cache that can be dropped not
// counted as used.
std::optional<int64_t> MemoryLeft(std::optional<int64_t> limit, std::optional<int64_t> used,
                                  std::optional<int64_t> reclaimable) {
    if (!limit || *limit >= kNoMemoryLimit) return std::nullopt;
    const int64_t inUse = std::max<int64_t>(0, used.value_or(0) - reclaimable.value_or(0));
    // Nothing left still bounds: a byte, not 0, which would be "unknown".
    return std::max<int64_t>(1, *limit - inUse);
}

std::optional<int64_t> UnifiedMemoryLeft(const MachineBudget::FileReader& read, const std::string& folder) {
    return MemoryLeft(NumberFile(read, folder + "/memory.max"), NumberFile(read, folder + "/memory.current"),
                      StatValue(read(folder + "/memory.stat"), "inactive_file"));
}

std::optional<int64_t> LegacyMemoryLeft(const MachineBudget::FileReader& read, const std::string& folder) {
    return MemoryLeft(NumberFile(read, folder + "/memory.limit_in_bytes"),
                      NumberFile(read, folder + "/memory.usage_in_bytes"),
                      StatValue(read(folder + "/memory.stat"), "total_inactive_file"));
}

// What the address-space limit ("Max address space" of a /proc/self/limits text, the soft
// limit) leaves beyond the process's mapped size ("VmSize" of /proc/self/status): every mapping
// counts against it, the pictures and every thread's stack and allocator arena among them.
std::optional<int64_t> AddressSpaceLeft(const std::optional<std::string>& limits,
                                        const std::optional<std::string>& status) {
    if (!limits) return std::nullopt;
    std::optional<int64_t> limit;
    for (const std::string& line : Split(*limits, '\n')) {
        const char key[] = "Max address space";
        if (line.compare(0, sizeof key - 1, key) != 0) continue;
        const std::vector<std::string> words = Words(line.substr(sizeof key - 1));
        if (!words.empty()) limit = Number(words[0]);  // "unlimited" bounds nothing
    }
    std::optional<int64_t> mappedKib;
    if (status) {
        for (const std::string& line : Split(*status, '\n')) {
            const std::vector<std::string> words = Words(line);
            if (words.size() >= 2 && words[0] == "VmSize:") mappedKib = Number(words[1]);
        }
    }
    const int64_t mapped =
        mappedKib && *mappedKib < kNoMemoryLimit / 1024 ? *mappedKib * 1024 : int64_t(0);
    return MemoryLeft(limit, mapped, std::nullopt);
}

template <class T, class Reader>
std::optional<T> Tightest(const Mount& mount, const std::string& group, Reader limitOf) {
    std::optional<T> tightest;
    for (const std::string& folder : GroupFolders(mount, group)) {
        const std::optional<T> limit = limitOf(folder);
        if (limit && (!tightest || *limit < *tightest)) tightest = limit;
    }
    return tightest;
}

}  // namespace

MachineBudget::MachineBudget(int cores, int64_t availableBytes, int64_t addressSpaceBytes)
    : cores_(std::max(1, cores)),
      availableBytes_(std::max<int64_t>(0, availableBytes)),
      addressSpaceBytes_(std::max<int64_t>(0, addressSpaceBytes)) {
    // Whatever is allocated needs room in both.
    if (addressSpaceBytes_ > 0) {
        availableBytes_ = availableBytes_ > 0 ? std::min(availableBytes_, addressSpaceBytes_) : addressSpaceBytes_;
    }
}

MachineBudget MachineBudget::Current() {
    {
        std::lock_guard<std::mutex> lock(TestMachineMutex());
        if (TestMachine()) return *TestMachine();
    }
    return FromFiles(UsableCores(), ReadWholeFile);
}

MachineBudget MachineBudget::FromFiles(int cores, const FileReader& read) {
    const std::optional<std::string> meminfo = read("/proc/meminfo");
    int64_t available = meminfo ? MemAvailableBytes(meminfo->c_str()) : 0;
    const Hierarchies mounted = MountedHierarchies(read("/proc/self/mountinfo"));
    const Groups groups = ProcessGroups(read("/proc/self/cgroup"));

    std::optional<int> quota;
    std::optional<int64_t> memory;
    auto tighten = [](auto& bound, const auto& limit) {
        if (limit && (!bound || *limit < *bound)) bound = limit;
    };
    if (mounted.unified && groups.unified) {
        tighten(quota, Tightest<int>(*mounted.unified, *groups.unified,
                                     [&](const std::string& f) { return UnifiedCpuCores(read, f); }));
        tighten(memory, Tightest<int64_t>(*mounted.unified, *groups.unified,
                                          [&](const std::string& f) { return UnifiedMemoryLeft(read, f); }));
    }
    if (mounted.cpu && groups.cpu) {
        tighten(quota, Tightest<int>(*mounted.cpu, *groups.cpu,
                                     [&](const std::string& f) { return LegacyCpuCores(read, f); }));
    }
    if (mounted.memory && groups.memory) {
        tighten(memory, Tightest<int64_t>(*mounted.memory, *groups.memory,
                                          [&](const std::string& f) { return LegacyMemoryLeft(read, f); }));
    }
    if (memory) available = available > 0 ? std::min(available, *memory) : *memory;
    const std::optional<int64_t> addressSpace = AddressSpaceLeft(read("/proc/self/limits"), read("/proc/self/status"));
    MachineBudget budget(quota ? std::min(cores, *quota) : cores, available, addressSpace.value_or(0));
    budget.quotaBelowAffinity_ = quota && *quota < cores;
    return budget;
}

void MachineBudget::SetCurrentForTesting(std::optional<MachineBudget> machine) {
    std::lock_guard<std::mutex> lock(TestMachineMutex());
    TestMachine() = machine;
}

int64_t MachineBudget::ExportAddressBytes(int width, int height, int encoderThreads) const {
    const int64_t pixels = Pixels(width, height);
    const int64_t threads = encoderThreads > 0 ? encoderThreads : AutomaticEncoderThreads();
    return kExportAddressBytes + pixels * kExportAddressBytesPerPixel +
           threads * (pixels * kEncodeThreadAddressBytesPerPixel + kThreadStackBytes);
}

int MachineBudget::AutomaticEncoderThreads() const { return std::max(1, cores_ * kAutoEncodeThreadsPerTwoCores / 2); }

int MachineBudget::EncoderThreads(int width, int height) const {
    const int64_t pixels = Pixels(width, height);
    // Under an address-space limit, the threads that fit beside the rest of the export: x264
    // cannot be flushed once an allocation failed in one of its frame threads.
    int64_t addressFit = std::numeric_limits<int64_t>::max();
    if (addressSpaceBytes_ > 0) {
        const int64_t thread = pixels * kEncodeThreadAddressBytesPerPixel + kThreadStackBytes;
        addressFit = (addressSpaceBytes_ - ExportAddressBytes(width, height, 1)) / thread + 1;
    }
    if (pixels < kBoundedEncodePixels) {
        const int automatic = AutomaticEncoderThreads();
        if (addressFit < automatic) return int(std::max<int64_t>(addressFit, 1));
        return quotaBelowAffinity_ ? automatic : 0;
    }
    const int reference = pixels >= kLargeEncodePixels ? kLargeEncodeThreads : kBoundedEncodeThreads;
    // The reference count's share of the cores, rounded up; on fewer cores, where the encoder is
    // most of the work, at least three for every four cores and four (never more than the cores
    // or the reference count). At 3840x1920 four threads on 4 cores export 13 % faster than three,
    // and seven on 8 cores 11 % faster than six for 5 % more memory.
    const int share = int((int64_t(reference) * cores_ + kReferenceCores - 1) / kReferenceCores);
    const int small = std::max(kMinSmallMachineEncodeThreads, (3 * cores_ + 3) / 4);
    int threads = std::max(share, std::min({small, cores_, reference}));
    threads = std::min(std::max(threads, 1), kMaxEncodeThreads);
    if (availableBytes_ > 0) {
        const int64_t fit = availableBytes_ / kEncodeMemoryShare / (pixels * kEncodeThreadBytesPerPixel);
        threads = int(std::min<int64_t>(threads, std::max<int64_t>(fit, 1)));
    }
    return int(std::min<int64_t>(threads, std::max<int64_t>(addressFit, 1)));
}

int MachineBudget::StitchThreads() const {
    if (addressSpaceBytes_ == 0) return cores_;
    const int64_t fit = addressSpaceBytes_ / kThreadAddressShare / kThreadAddressBytes;
    return int(std::min<int64_t>(cores_, std::max<int64_t>(fit, 1)));
}

int MachineBudget::StitchBands() const { return kStitchBandsPerThread * StitchThreads(); }

int MachineBudget::PreviewDecodeThreads() const { return std::min(kMaxPreviewDecodeThreads, std::max(1, cores_ / 2)); }

int MachineBudget::ExportDecodeThreads() const {
    return std::min(kMaxExportDecodeThreads, (cores_ + kCoresPerExportDecodeThread - 1) / kCoresPerExportDecodeThread);
}

int MachineBudget::ExportQueueLength(int width, int height) const {
    const int64_t unitBytes = std::max<int64_t>(1, Pixels(width, height) * kExportQueueBytesPerPixel);
    if (availableBytes_ == 0) return kMaxExportQueueLength;
    const int64_t fit = availableBytes_ / kExportQueueMemoryShare / unitBytes;
    return int(std::min<int64_t>(std::max<int64_t>(fit, 1), kMaxExportQueueLength));
}

int FitAllocatorToAddressSpace(const MachineBudget& machine) {
    if (machine.AddressSpaceBytes() == 0) return 0;
    const int64_t fit = machine.AddressSpaceBytes() / kArenaAddressShare / kArenaAddressBytes;
    const int arenas = int(std::min<int64_t>(machine.Cores(), std::max<int64_t>(fit, 1)));
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, arenas);
#endif
    return arenas;
}

int64_t MemAvailableBytes(const char* meminfo) {
    if (!meminfo) return 0;
    const char key[] = "MemAvailable:";
    for (const char* line = meminfo; *line;) {
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            char* end = nullptr;
            const long long kib = std::strtoll(line + sizeof key - 1, &end, 10);
            return end != line + sizeof key - 1 && kib > 0 ? int64_t(kib) * 1024 : 0;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return 0;
}

int UsableCores() {
#if defined(__linux__)
    // The thread whose id is the process's is the main thread; 0 would be the calling thread's
    // mask, which a worker may have narrowed for itself.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(::getpid(), sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    return HardwareCores();
}

int HardwareCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace knife
