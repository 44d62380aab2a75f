// One track of a media asset writer.
#pragma once

#include <memory>

#include "editor2/utils/Error.h"

namespace vel {

class Muxer;

class AbstractMediaAssetWriterInput {
public:
    // Prepares the input's encoder and stream on the muxer, before the header is written.
    virtual std::shared_ptr<Error> Init(const std::shared_ptr<Muxer>& muxer) = 0;
    // Drains the input and writes its last packets, before the trailer.
    virtual std::shared_ptr<Error> Finish() = 0;
    virtual ~AbstractMediaAssetWriterInput() = default;
};

}  // namespace vel
