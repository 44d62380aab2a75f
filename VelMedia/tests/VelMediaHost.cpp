// A host of the tests' own: loads the media library by its path in a fresh process and drives its
// sources as the command line says, printing one line per step.
//   velmedia_host <library> open=<file> [op]... [open=<file> [op]...]...
//   ops on the last opened source: options=<stabilisation>,<case>  bgra=<ms>=<out>  yuv=<ms>=<out>
//   (strides wider than the picture)  yuvtight=<ms>=<out> (exact strides, guard bytes after each
//   plane)  close  dialog=<stabilisation>,<case>,<changed> (the settings dialog for the source's
//   own path, printing the record afterwards)  dialog=null (no record)
// Each picture's line ends with the microseconds its request took.
// Pictures are written as they arrive: BGRA bottom row first; YUV as the Y, U and V rows without
// the stride padding. Sources stay open until the end. Bad arguments: one line on stderr, exit 1.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source.h"

namespace {

// Returns the exit code so that main can leave with "return Fail(...)". Leaving that way skips the
// loop that destroys the sources; they end with the process.
int Fail(const std::string& message) {
    std::fprintf(stderr, "velmedia_host: %s\n", message.c_str());
    return 1;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// "<ms>=<out>" of an op.
bool TimeAndPath(const std::string& text, int64_t* ms, std::string* out) {
    const size_t eq = text.find('=');
    // An empty number must be refused here: for "=out" strtoll would stop at position 0, which is
    // also where '=' stands, and the last check would accept it as 0 ms.
    if (eq == std::string::npos || eq == 0) return false;
    char* end = nullptr;
    *ms = std::strtoll(text.c_str(), &end, 10);
    *out = text.substr(eq + 1);
    // The number must end right at the '='. "40=a.yuv" gives 40 and "a.yuv", while "4x=a.yuv"
    // stops at the x and is refused. Further '=' signs stay in the path.
    return end == text.c_str() + eq && !out->empty();
}

// Requests one picture into three separate buffers, checks the bytes behind each and appends the
// bare rows to packed, which must come in empty. The rows are appended whatever the result; the
// caller decides whether to use them.
int32_t Yuv(Source& source, int64_t ms, bool tight, std::vector<uint8_t>* packed, bool* guardIntact) {
    constexpr size_t kGuard = 256;
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    int32_t strides[3] = {w, w / 2, w / 2};
    // At width 384 the strides become 448, 224 and 240. U and V get different padding, so code
    // that uses one chroma stride for both planes yields a wrong picture.
    if (!tight) {
        strides[0] += 64;
        strides[1] += 32;
        strides[2] += 48;
    }
    std::vector<std::vector<uint8_t>> buffers(3);
    uint8_t* planes[3];
    for (int i = 0; i < 3; ++i) {
        // The guard sits directly behind the last row. At 384 x 192 with exact strides, Y takes
        // 73728 + 256 bytes and each chroma plane 18432 + 256.
        buffers[i].assign(size_t(strides[i]) * (i == 0 ? h : h / 2) + kGuard, 0xAB);
        planes[i] = buffers[i].data();
    }
    const int32_t result = source.GetVideoFrameYUV420P(ms, planes, strides);
    *guardIntact = true;
    for (int i = 0; i < 3; ++i) {
        // Looks only at the bytes past the plane, not at the padding between rows.
        for (size_t b = buffers[i].size() - kGuard; b < buffers[i].size(); ++b) {
            if (buffers[i][b] != 0xAB) *guardIntact = false;
        }
        const int rows = i == 0 ? h : h / 2;
        const int bytes = i == 0 ? w : w / 2;
        // Copies the picture's width from each row and steps by the stride, so both stride modes
        // give the same layout: 110592 bytes for 384 x 192.
        for (int y = 0; y < rows; ++y) {
            packed->insert(packed->end(), buffers[i].begin() + size_t(y) * strides[i],
                           buffers[i].begin() + size_t(y) * strides[i] + bytes);
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: velmedia_host <library> open=<file> [op]...");
    // RTLD_NOW resolves the library's functions at once, so an unresolved one is reported here and
    // not in the middle of a run. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return Fail(dlerror());
    auto allocate = reinterpret_cast<MediaSourceAllocatorFunc>(dlsym(library, "mediaSourceAllocator"));
    auto destroy = reinterpret_cast<MediaSourceDeleterFunc>(dlsym(library, "mediaSourceDeleter"));
    if (allocate == nullptr || destroy == nullptr) return Fail("the library lacks its exports");

    // Holds every source handed out by the library until the end; current only points at the
    // latest one.
    std::vector<Source*> sources;
    Source* current = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=' only, so "yuv=40=a.yuv" gives "yuv" and "40=a.yuv". Without an
        // '=' the whole argument is the op, as for "close".
        const size_t eq = arg.find('=');
        const std::string op = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        if (op == "open") {
            current = allocate(value);
            if (current == nullptr) return Fail("no source for " + value);
            sources.push_back(current);
            // A failed Prepare is printed and does not end the run, so a caller can look at how
            // such a source behaves afterwards.
            const bool prepared = current->Prepare();
            std::printf("%s prepare=%d width=%d height=%d\n", value.c_str(), prepared ? 1 : 0, current->GetWidth(),
                        current->GetHeight());
        } else if (current == nullptr) {
            return Fail(arg + " before any open=");
        } else if (op == "options") {
            // Starts from a copy of the current options, so fields not named on the command line
            // keep their values.
            MediaOptions options = *current->GetOptions();
            int stabilization = 0;
            int mediaCase = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &stabilization, &mediaCase) != 2) return Fail("bad " + arg);
            options.stabilizationOn = static_cast<uint8_t>(stabilization);
            options.mediaCase = mediaCase;
            current->SetOptions(options);
            std::printf("%s\n", arg.c_str());
        } else if (op == "bgra" || op == "yuv" || op == "yuvtight") {
            int64_t ms = 0;
            std::string out;
            if (!TimeAndPath(value, &ms, &out)) return Fail("bad " + arg);
            std::vector<uint8_t> bytes;
            int32_t result = 0;
            bool guardIntact = true;
            const auto start = std::chrono::steady_clock::now();
            if (op == "bgra") {
                // Four bytes per pixel, 294912 for 384 x 192. The cast comes first so that the
                // product is computed in size_t and not in int.
                bytes.resize(size_t(current->GetWidth()) * current->GetHeight() * 4);
                result = current->GetVideoFrameBGRA(ms, bytes.data());
            } else {
                result = Yuv(*current, ms, op == "yuvtight", &bytes, &guardIntact);
            }
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            // Only a result of 0 leaves a file; any other result still prints its line below.
            if (result == 0 && !WriteFile(out, bytes)) return Fail("cannot write " + out);
            std::printf("%s %lld result=%d guard=%s stabilization=%d case=%d us=%lld\n", op.c_str(),
                        static_cast<long long>(ms), result, guardIntact ? "intact" : "overwritten",
                        current->GetOptions()->stabilizationOn, current->GetOptions()->mediaCase,
                        static_cast<long long>(us.count()));
        } else if (op == "dialog") {
            if (value == "null") {
                current->ShowSettingsDialog(nullptr, current->GetUrl());
                std::printf("dialog null\n");
            } else {
                // A fresh record, not the source's own options, so what is printed afterwards
                // comes from the command line and the dialog.
                MediaOptions options;
                int stabilization = 0, mediaCase = 0, changed = 0;
                if (std::sscanf(value.c_str(), "%d,%d,%d", &stabilization, &mediaCase, &changed) != 3) {
                    return Fail("bad " + arg);
                }
                options.stabilizationOn = static_cast<uint8_t>(stabilization);
                options.mediaCase = mediaCase;
                options.changed = static_cast<uint8_t>(changed);
                current->ShowSettingsDialog(&options, current->GetUrl());
                const SourceInfo* info = current->GetSourceInfo();
                std::printf("dialog options=%d,%d,%d available=%d video=%d model=%d\n", options.stabilizationOn,
                            options.mediaCase, options.changed, info->stabilizationAvailable ? 1 : 0,
                            info->isVideo ? 1 : 0, info->cameraModel);
            }
        } else if (op == "close") {
            // The source stays in the list and stays current, so later ops still reach it and it
            // is destroyed at the end.
            current->Close();
            std::printf("close\n");
        } else {
            return Fail("unknown op " + arg);
        }
        // Into a pipe stdout is buffered in blocks; flushing after each step keeps the finished
        // lines if a later one crashes.
        std::fflush(stdout);
    }
    // The library allocated these objects, so its own deleter has to release them, closed ones
    // included.
    for (Source* source : sources) destroy(source);
    return 0;
}
