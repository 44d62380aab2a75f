#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::AppState
    @brief the states of an App's state machine
*/
#include <cstdint>

namespace Oryol {

class AppState {
public:
    enum Code : int32_t {
        NoState = 0, ///< nothing entered yet
        Init = 1,
        Running = 2,
        Cleanup = 3,
        Destroy = 4,
        Blocked = 5,
        InvalidAppState = 7, ///< nothing pending / the App has finished
    };
    /// the name of a state; unknown values give "InvalidAppState"
    static const char* ToString(Code c);
};

} // namespace Oryol
