/*
 * The parts of any_cast that need no template: the type comparison and the failure path.
 */
#include "editor2/utils/any.h"

#include <cstring>

#include "llog/llog.h"

namespace vel {
namespace detail {

bool SameTypeName(const std::type_info& a, const std::type_info& b) { return std::strcmp(a.name(), b.name()) == 0; }

void ThrowBadAnyCast(const std::type_info& wanted, const std::type_info& held) {
    // The wanted type comes first, then the held one, which is void for an empty any.
    LLOG(ERROR) << "any_cast badcast. name: " << wanted.name() << ", " << held.name();
    throw std::bad_cast();
}

}  // namespace detail
}  // namespace vel
