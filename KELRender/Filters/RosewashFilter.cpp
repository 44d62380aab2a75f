#include "Filters/RosewashFilter.h"

namespace kelrender {
namespace {
const std::string kRosewashName = "RosewashFilter";
const std::string kRosewashShort = "Rosewas";
}  // namespace

// The table is named before the first binding, so every binding loads it in its own context.
RosewashFilter::RosewashFilter() { lookup_.SetLookupImage("lookup_rose_wash.png"); }
const std::string& RosewashFilter::GetClassName() const { return kRosewashName; }
const std::string& RosewashFilter::GetShortName() const { return kRosewashShort; }

}  // namespace kelrender
