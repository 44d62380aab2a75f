// MachineBudget::Current() answers a test's machine while this lives, and what it answered before
// (another guard's machine, or the real one) once it is gone, however the scope is left.
#pragma once

#include <optional>

#include "ScopedSeam.h"
#include "knife/MachineBudget.h"

namespace vel_testing {

class TestMachineBudget {
public:
    explicit TestMachineBudget(const knife::MachineBudget& machine) : seam_(machine, &Apply) {}

private:
    static void Apply(const knife::MachineBudget* machine) {
        knife::MachineBudget::SetCurrentForTesting(machine ? std::optional<knife::MachineBudget>(*machine)
                                                           : std::nullopt);
    }

    ScopedSeam<TestMachineBudget, knife::MachineBudget> seam_;
};

}  // namespace vel_testing
