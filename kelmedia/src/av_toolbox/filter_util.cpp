/*
 * Looks up a bitstream filter by name and wraps its context so that the last holder frees it; the
 * caller still has to run av_bsf_init before sending packets.
 */
#include "av_toolbox/filter_util.h"

#include "llog/llog.h"

namespace vel {

std::shared_ptr<AVBSFContext> NewAVBSFContext(const std::string& name, const AVStream* stream) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name(name.c_str());
    if (!filter) return nullptr;
    AVBSFContext* raw = nullptr;
    if (av_bsf_alloc(filter, &raw) < 0 || !raw) return nullptr;
    std::shared_ptr<AVBSFContext> ctx(raw, [](AVBSFContext* c) { av_bsf_free(&c); });
    CHECK_MSG(avcodec_parameters_copy(ctx->par_in, stream->codecpar) >= 0, "");
    ctx->time_base_in = stream->time_base;
    return ctx;
}

}  // namespace vel
