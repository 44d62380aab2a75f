// Standard base64 ("=" padded) used for offsets and small binary values in texts.
#pragma once

#include <string>

namespace knife {

std::string Base64Encode(const void* bytes, unsigned int length);
// Decoding stops at the first "=" or at any character outside the alphabet; what follows is
// ignored. Never fails: bad input just ends the output early.
std::string Base64Decode(const std::string& text);

}  // namespace knife
