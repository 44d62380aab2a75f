// The camera files the media library's tests open, made by the footage generator: their
// configurations (the frames test rebuilds a generator from one for the truth) and the maker.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "footage/FootageGenerator.h"

namespace vel_testing {

// "merged" Velmora 4K one file with audio; "two" one file per lens; "arc2" Velmora Arc2 with an
// "original_offset" of other lenses; "arc2case27" Arc2 whose offset names lens type 27; "photo";
// "photo27", "photo24" photos whose offset names those lens types; "long" a 4K clip of two seconds,
// "rate44" one of 1.5 s with 44.1 kHz sound; "arc2pan" (Arc2) and "pan4k" (4K) of 768 x 384 under a
// brisk pan and shake. Pictures of 384 x 192 unless said, videos of one second at 30 fps.
vel_testing::FootageConfig FixtureConfig(const std::string& name);

// Every file into the folder, plus "twocut" (lens 1 of "two" cut to half a second), "sound" (mp4
// with sound only), "plainaac" (a 2 s .velv without camera metadata whose AAC has no noise
// substitution), "odd" (402 x 201 mp4 without camera metadata), "damaged" and "missing". One
// entry per name, lens 0 first; false with a message.
bool MakeFixtures(const std::string& folder, std::map<std::string, std::vector<std::string>>* files,
                  std::string* error);

}  // namespace vel_testing
