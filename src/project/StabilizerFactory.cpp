/*
 * Forwards lookups to a cache held by a single shared instance, and derives from a cached
 * stabiliser the one a render may change.
 */
#include "project/StabilizerFactory.h"

#include "Source/Asset.h"
#include "Stabilization/SequenceStabilizer.h"

namespace studio {

namespace {
constexpr size_t kCapacity = 32;
}  // namespace

StabilizerFactory::StabilizerFactory() : cache_(kCapacity) {}

StabilizerFactory* StabilizerFactory::instance() {
    // Built on the first call; the language makes that happen once even if several threads arrive
    // together.
    static StabilizerFactory factory;
    return &factory;
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(const std::shared_ptr<kelrender::Asset>& asset) {
    return Resolve(asset.get());
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(kelrender::Asset* asset) {
    return cache_.Resolve(asset);
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::ForRender(
    const std::shared_ptr<kelrender::Stabilizer>& file) {
    kelrender::SequenceStabilizer* sequence = file ? file->AsSequence() : nullptr;
    // Covers both no stabiliser and one that is not a sequence: the argument is handed back.
    if (!sequence) return file;
    // The render's own stabiliser starts in the file's current mode.
    return sequence->WithMode(sequence->GetMode());
}

int StabilizerFactory::DirectionLockMode(kelrender::Asset& asset, bool lock) {
    return lock || asset.IsKiteStatusMode() ? 1 : 0;
}

size_t StabilizerFactory::CachedCount() { return cache_.Size(); }

bool StabilizerFactory::IsCached(const std::string& path) { return cache_.Holds(path); }

}  // namespace studio
