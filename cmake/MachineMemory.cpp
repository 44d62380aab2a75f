// Prints the bytes this process may still take on this machine, as the program's budget reads
// them (free memory, bounded by the control groups' and the address-space limits), for the build
// to size its link jobs by.
#include <cstdio>

#include "knife/MachineBudget.h"

int main() {
    std::printf("%lld\n", static_cast<long long>(knife::MachineBudget::Current().AvailableBytes()));
    return 0;
}
