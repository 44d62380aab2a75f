#include "extra_info/reader/i_reader.h"

namespace extra_info {

IReader::FramePosition IReader::Locate(uint8_t type, int64_t length, int64_t offset) const {
  FramePosition position;
  if (state_->total <= 0) {
    position.error = "no extra info found.";
    return position;
  }
  auto it = state_->frames.find(type);
  if (it == state_->frames.end()) {
    position.error = "no frame found. type: " + std::to_string(type);
    return position;
  }
  const FrameInfo& frame = it->second;
  if (offset < 0 || length < 0 || offset + length > frame.size) {
    position.error = "read frame out of range.";
    return position;
  }
  position.absolute = state_->base + frame.offset + offset;
  return position;
}

}  // namespace extra_info
