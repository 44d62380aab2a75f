// Any text as a file's lens offset, through what every path that takes one asks of it: the fault
// check, the unknown-camera check, the lens model, its text form and its projections.
#include <cstddef>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "CameraModel/FisheyeModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kelrender::FisheyeModel::OffsetFault(text);
    kelrender::FisheyeModel::UnknownLensCode(text);
    const auto model = kelrender::FisheyeModel::CreateFromOffset(text);
    if (!model || !model->Fault().empty()) return 0;
    // A model that can be drawn prints and reads back, and projects every direction into numbers.
    const auto again = kelrender::FisheyeModel::CreateFromOffset(model->ToOffsetString());
    if (!again) __builtin_trap();
    float u = 0.0f;
    float v = 0.0f;
    for (size_t i = 0; i < model->lenses.size(); ++i) {
        for (const glm::vec3& d : {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 0, 0)}) {
            model->ProjectLens(i, d, u, v);
        }
    }
    return 0;
}
