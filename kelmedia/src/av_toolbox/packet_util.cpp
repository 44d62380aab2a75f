/*
 * Builds reference-counted packets and trims H.264 ones. The factories share NewPacketUnchecked,
 * which pairs FFmpeg's allocator with av_packet_free, and copied payloads carry zeroed padding
 * behind the data. The trimmer takes the layout of the first unit as that of the whole packet,
 * walks over leading SEI and delimiter units, and copies what is left through NewPacketFromBuf.
 */
#include "av_toolbox/packet_util.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include "llog/llog.h"

namespace vel {
namespace {

constexpr const char* kTag = "packet_util";
constexpr NaluType kNaluSei = 6;
constexpr NaluType kNaluDelimiter = 9;

// av_packet_free drops the payload reference and then frees the struct itself with FFmpeg's
// allocator, so the struct has to come from av_mallocz and not from plain new.
void FreePacket(KELPacket* packet) {
    AVPacket* p = packet;
    av_packet_free(&p);
}

// FFmpeg 5.1 deprecates av_init_packet; these are the defaults it set.
void InitPacketDefaults(AVPacket* packet) {
    // Zero is a valid timestamp and file position, so the zeroed struct needs these values to say
    // "unknown".
    packet->pts = AV_NOPTS_VALUE;
    packet->dts = AV_NOPTS_VALUE;
    packet->pos = -1;
    packet->time_base = AVRational{0, 1};
}

std::shared_ptr<KELPacket> NewPacketUnchecked() {
    void* memory = av_mallocz(sizeof(KELPacket));
    if (!memory) return nullptr;
    auto* packet = new (memory) KELPacket();
    InitPacketDefaults(packet);
    return std::shared_ptr<KELPacket>(packet, &FreePacket);
}

bool IsStrippable(NaluType type) { return type == kNaluSei || type == kNaluDelimiter; }

// The low five bits hold the type: 0x67 gives 7 and 0x65 gives 5, while 0 and 13 to 31 all become
// 13.
NaluType TypeOfHeader(uint8_t header) {
    auto it = kNaluTypes.find(header & 0x1f);
    return it == kNaluTypes.end() ? 13 : it->second;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

const std::map<NaluStartCode, int> kNaluHeaderOffsets = {{0, 3}, {1, 4}, {2, 4}};
const std::map<uint8_t, NaluType> kNaluTypes = {{1, 1}, {2, 2}, {3, 3}, {4, 4},   {5, 5},   {6, 6},
                                                {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}};

std::shared_ptr<KELPacket> NewPacket() {
    auto packet = NewPacketUnchecked();
    CHECK_MSG(packet != nullptr, "malloc AVPacket return nullptr");
    return packet;
}

std::shared_ptr<KELPacket> NewPacketFromBuf(const uint8_t* data, int size, int64_t pts, int64_t dts, bool key,
                                            int streamIndex) {
    auto pkt = NewPacketUnchecked();
    CHECK_MSG(pkt != nullptr, "");
    AVBufferRef* buf = av_buffer_alloc(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE);
    CHECK_MSG(buf != nullptr, "");
    // Decoders may read a little past the payload, so FFmpeg asks for this zeroed tail; the
    // packet's size leaves it out.
    std::memset(buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    if (size > 0) std::memcpy(buf->data, data, static_cast<size_t>(size));
    pkt->buf = buf;
    pkt->data = buf->data;
    pkt->size = size;
    pkt->pts = pts;
    pkt->dts = dts;
    pkt->flags = key ? AV_PKT_FLAG_KEY : 0;
    pkt->stream_index = streamIndex;
    return pkt;
}

std::shared_ptr<KELPacket> NewAACPacket(const uint8_t* data, int size, int64_t pts, int streamIndex) {
    auto pkt = NewPacketUnchecked();
    CHECK_MSG(pkt != nullptr, "");
    // Without data the packet keeps a null buffer and size 0 but still carries its timestamp.
    if (data != nullptr && size > 0) {
        AVBufferRef* buf = av_buffer_alloc(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE);
        CHECK_MSG(buf != nullptr, "");
        std::memcpy(buf->data, data, static_cast<size_t>(size));
        std::memset(buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        pkt->buf = buf;
        pkt->data = buf->data;
        pkt->size = size;
    }
    pkt->pts = pts;
    // AAC packets come out in decoding order, so one time serves as both.
    pkt->dts = pts;
    pkt->flags = AV_PKT_FLAG_KEY;
    pkt->stream_index = streamIndex;
    return pkt;
}

std::shared_ptr<KELPacket> NewPacketRef(const AVPacket* packet) {
    if (!packet) return nullptr;
    auto ref = NewPacket();
    if (av_packet_ref(ref.get(), packet) < 0) return nullptr;
    return ref;
}

std::shared_ptr<AVPacket> ClonePacket(const std::shared_ptr<AVPacket>& packet) { return NewPacketRef(packet.get()); }

NaluStartCode GetNaluStartCode(const uint8_t* data) {
    if (data[0] == 0 && data[1] == 0 && data[2] == 1) return 0;
    if (data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) return 1;
    return 2;
}

NaluType GetNaluType(const uint8_t* unit) { return TypeOfHeader(unit[kNaluHeaderOffsets.at(GetNaluStartCode(unit))]); }

void RemoveNaluPacketUselessData(const std::shared_ptr<AVPacket>& in, std::shared_ptr<AVPacket>& out) {
    const uint8_t* d = in->data;
    const int n = in->size;
    // Shorter than a start code and a header: nothing to strip.
    if (n < 5) {
        out = in;
        return;
    }
    const NaluStartCode k = GetNaluStartCode(d);
    const int m = kNaluHeaderOffsets.at(k);
    int c = 0;
    if (k == 0 || k == 1) {
        static const uint8_t kCodes[2][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}};
        const uint8_t* pattern = kCodes[k];
        // A unit is read only while its start code and header byte lie inside the packet.
        while (c + m < n) {
            if (!IsStrippable(GetNaluType(d + c))) break;
            // In 00 00 00 01 09 F0 00 00 00 01 65 the delimiter is skipped: the search starts at
            // 4, finds the next code at 6, and type 5 then ends the walk with the tail from 6
            // kept. When no further code exists the search returns the end, so c becomes n.
            const uint8_t* next = std::search(d + c + m, d + n, pattern, pattern + m);
            c = static_cast<int>(next - d);
        }
    } else {
        // A unit whose length prefix or body runs past the end stops the walk; it is kept.
        while (c + 4 < n) {
            // The header follows the prefix directly; a length such as 256 (00 00 01 00) must not
            // be taken for a start code.
            if (!IsStrippable(TypeOfHeader(d[c + 4]))) break;
            // Summed in 64 bits, since a prefix can be as large as 2^32 - 1. With 00 00 00 02 09
            // F0 the next unit starts at 0 + 4 + 2 = 6.
            const int64_t next = int64_t(c) + 4 + ReadBigEndian32(d + c);
            if (next > n) break;
            c = static_cast<int>(next);
        }
    }
    if (c == 0) {
        out = in;
    } else if (c < n) {
        out = NewPacketFromBuf(d + c, n - c, in->pts, in->dts, (in->flags & 1) != 0, in->stream_index);
    } else {
        STLOGE(kTag, "in_pkt data not valid nalu");
        out.reset();
    }
}

}  // namespace vel
