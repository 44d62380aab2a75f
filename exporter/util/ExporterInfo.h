// The settings of one export: output file, size, rates and encoder options.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace vel {

struct ExporterInfo {
    std::string outputPath;
    int width = 0;
    int height = 0;
    int videoBitrate = 0;  // bit/s
    int fps = 0;           // replaced at prepare when frameRate is set
    bool sphericalMetadata = false;
    bool softwareDecoding = false;
    bool softwareEncoding = false;
    // Pictures the render and the writer stage each hold at most, queued or in work.
    int renderQueueLength = 2;
    int writerQueueLength = 2;
    int fragmentedMp4 = 0;
    std::shared_ptr<std::string> encoderPreset;  // empty means "veryfast"
    std::shared_ptr<std::string> make;
    std::shared_ptr<std::string> model;
    std::shared_ptr<std::string> comment;
    std::shared_ptr<AVRational> frameRate;  // exact output rate; decides time base and fps when set
    bool forceCompatibleProfile = false;
    // An export none of whose clips (nor music) has sound still gets a silent sound track as long
    // as its video; false leaves the track out then.
    bool silentAudioTrack = true;
    // The source's colours, which the rendered pictures keep; unspecified ones are written as BT.709.
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
};

}  // namespace vel
