/*
 * Translates between masks and AVChannelLayout, with mask 0 standing for an unknown layout in both
 * directions. Temporary layouts are uninitialised before returning; ChannelLayoutFromMask hands
 * its result to the caller to release.
 */
#include "editor2/codec/ChannelLayoutUtil.h"

namespace vel {

uint64_t FrameChannelLayoutMask(const AVFrame* frame) {
    const AVChannelLayout& layout = frame->ch_layout;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) return layout.u.mask;
    if (layout.nb_channels <= 0) return 0;
    AVChannelLayout fallback;
    av_channel_layout_default(&fallback, layout.nb_channels);
    // FFmpeg has no native default for some channel counts, and those read as 0.
    const uint64_t mask = fallback.order == AV_CHANNEL_ORDER_NATIVE ? fallback.u.mask : 0;
    av_channel_layout_uninit(&fallback);
    return mask;
}

int FrameChannelCount(const AVFrame* frame) { return frame->ch_layout.nb_channels; }

AVChannelLayout ChannelLayoutFromMask(uint64_t mask) {
    AVChannelLayout layout{};
    // A rejected mask may leave the struct partly filled, so it is cleared to zero channels, which
    // callers can test for.
    if (mask == 0 || av_channel_layout_from_mask(&layout, mask) < 0) {
        layout = AVChannelLayout{};
        layout.order = AV_CHANNEL_ORDER_UNSPEC;
    }
    return layout;
}

void SetFrameChannelLayout(AVFrame* frame, uint64_t mask) {
    // Releases a custom channel map the frame may own before it is overwritten.
    av_channel_layout_uninit(&frame->ch_layout);
    frame->ch_layout = ChannelLayoutFromMask(mask);
}

int ChannelCountOfMask(uint64_t mask) {
    AVChannelLayout layout = ChannelLayoutFromMask(mask);
    const int count = layout.nb_channels;
    av_channel_layout_uninit(&layout);
    return count;
}

std::string ChannelLayoutName(uint64_t mask) {
    AVChannelLayout layout = ChannelLayoutFromMask(mask);
    char name[128] = {0};
    if (av_channel_layout_describe(&layout, name, sizeof(name)) < 0) name[0] = '\0';
    av_channel_layout_uninit(&layout);
    return name;
}

}  // namespace vel
