/*
 * Ties FFmpeg frames and packets to shared pointers whose deleters release the buffers, and turns
 * FFmpeg error codes into text.
 */
#include "knife/AVUtils.h"

extern "C" {
#include <libavutil/error.h>
}

const char* AVErr2Str(int errnum) {
    thread_local char buffer[128];
    if (av_strerror(errnum, buffer, sizeof buffer) < 0) return "AVErr2Str: unknown error";
    return buffer;
}

namespace knife {

std::shared_ptr<AVFrame> MakeSharedAVFrame() {
    return std::shared_ptr<AVFrame>(av_frame_alloc(), [](AVFrame* frame) { av_frame_free(&frame); });
}

std::shared_ptr<kelmedia::ExtAVPacket> MakeSharedExtAVPacket() {
    auto* packet = new kelmedia::ExtAVPacket();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    av_init_packet(packet);
#pragma GCC diagnostic pop
    // av_init_packet leaves data and size alone, so they are set here.
    packet->data = nullptr;
    packet->size = 0;
    return std::shared_ptr<kelmedia::ExtAVPacket>(packet, [](kelmedia::ExtAVPacket* p) {
        // Drops the buffer reference first; the struct itself came from new, so delete frees it.
        av_packet_unref(p);
        delete p;
    });
}

std::shared_ptr<kelmedia::ExtAVPacket> CloneExtAVPacket(const std::shared_ptr<kelmedia::ExtAVPacket>& source) {
    auto packet = MakeSharedExtAVPacket();
    // A null source gives a blank packet, not a null pointer.
    if (source) {
        if (av_packet_ref(packet.get(), source.get()) < 0) return nullptr;
        // av_packet_ref knows only the AVPacket part.
        packet->extraPts = source->extraPts;
        packet->extraDts = source->extraDts;
    }
    return packet;
}

}  // namespace knife
