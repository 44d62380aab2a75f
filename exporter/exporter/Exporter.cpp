#include "exporter/exporter/Exporter.h"

namespace vel {

Exporter::~Exporter() = default;

double Exporter::getProgress() const { return progress.load(); }

void Exporter::setProgress(double x) {
    progress.store(x);
    if (progressCallback) progressCallback(x);
}

void Exporter::notifyState(State state, const std::shared_ptr<Error>& error) {
    if (stateCallback) stateCallback(state, error);
}

}  // namespace vel
