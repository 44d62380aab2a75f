// The gyro stabiliser of each asset, made once per path and shared.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelrender {
class Asset;
class Stabilizer;
}  // namespace kelrender

namespace studio {

class StabilizerFactory {
public:
    static StabilizerFactory* instance();

    // Empty when the asset has no camera record or no usable gyroscope data.
    std::shared_ptr<kelrender::Stabilizer> Resolve(const std::shared_ptr<kelrender::Asset>& asset);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<kelrender::Stabilizer>> stabilizers_;
};

}  // namespace studio
