#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GLTurn
    @brief the one turn that a thread of the process holds while it issues GL

    Mesa's software rasterizer checks a resource against the pending work of
    every context of the display without those contexts' locks, so GL on two
    threads at once can crash it, whatever the contexts share. Render threads,
    texture loaders, offscreen exports and the GUI thread's GL painting take
    the turn; a thread takes it again inside its own turn at no cost.

    A thread that waits inside its turn for another GL thread (a join) lets
    the turn go for the wait with a Suspended, or the two would wait on each
    other.
*/
#include <thread>

namespace Oryol {

class GLTurn {
public:
    /// waits for the turn
    GLTurn();
    ~GLTurn();
    GLTurn(const GLTurn&) = delete;
    GLTurn& operator=(const GLTurn&) = delete;

    /// the calling thread holds the turn
    static bool Held();

    /// gives up the calling thread's turn, if it holds it, until destroyed
    class Suspended {
    public:
        Suspended();
        ~Suspended();
        Suspended(const Suspended&) = delete;
        Suspended& operator=(const Suspended&) = delete;

    private:
        int depth = 0;
    };
};

} // namespace Oryol
