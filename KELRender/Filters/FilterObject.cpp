#include "Filters/FilterObject.h"

namespace kelrender {

void FilterObject::SetAppContext(Oryol::AppContext* context) {
    if (context == nullptr || (ready_ && context == appContext_)) return;
    appContext_ = context;
    Setup();
    ready_ = true;
}

}  // namespace kelrender
