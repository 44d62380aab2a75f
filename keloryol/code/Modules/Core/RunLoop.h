#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::RunLoop
    @brief callbacks run once per frame, in the order they were added

    Adding and removing is deferred to the start and end of Run, so that a
    callback may add or remove callbacks (itself included) while it runs.
    Render-thread only, not locked.
*/
#include <cstdint>
#include <functional>
#include "Core/Containers/Map.h"
#include "Core/Containers/Set.h"

namespace Oryol {

class RunLoop {
public:
    typedef int32_t Id;
    static const Id InvalidId = 0;

    /// add a callback, return its id (1, 2, 3, ...); it runs from the next Run on
    Id Add(std::function<void()> func);
    /// remove a callback at the next Run (removing twice before it aborts)
    void Remove(Id id);
    /// true when the id is registered or pending to be added
    bool HasCallback(Id id) const;
    /// run the callbacks
    void Run();

private:
    struct item {
        std::function<void()> func;
        bool valid = false;
    };
    void removePending();
    void addPending();

    Id curId = 0;
    Map<Id, item> callbacks;
    Map<Id, item> toAdd;
    Set<Id> toRemove;
};

} // namespace Oryol
