#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::AppContext
    @brief the engine modules of one render loop (core, graphics, input)
           and its platform data

    The module objects exist from construction to destruction; setting a
    module up or discarding it does not create or delete the object.

    The graphics and input facades live in their own libraries. Each of them
    registers a factory here (SetGfxFactory / SetInputFactory), typically from
    a static registrar in the translation unit that defines the facade, so
    every program that uses the facade has it registered before main. A
    context made while no factory is registered has a null facade.
*/
#include "Core/Core.h"
#include "Core/PlatformData.h"
#include "Core/Ptr.h"

namespace Oryol {

class Gfx;
class Input;

class AppContext {
public:
    typedef Gfx* (*CreateGfxFunc)(AppContext* ctx);
    typedef void (*DestroyGfxFunc)(Gfx* gfx);
    typedef Input* (*CreateInputFunc)(AppContext* ctx);
    typedef void (*DestroyInputFunc)(Input* input);

    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Core* GetCore() const { return this->core; }
    Gfx* GetGfx() const { return this->gfx; }
    Input* GetInput() const { return this->input; }
    const Ptr<PlatformData>& GetPlatformData() const { return this->platformData; }
    /// replace the platform data (setting the one already held changes nothing)
    void SetPlatformData(const Ptr<PlatformData>& ptr);

    /// register how graphics facades are made and freed (one per context)
    static void SetGfxFactory(CreateGfxFunc create, DestroyGfxFunc destroy);
    /// register how input facades are made and freed (one per context)
    static void SetInputFactory(CreateInputFunc create, DestroyInputFunc destroy);

private:
    Ptr<PlatformData> platformData;
    Core* core = nullptr;
    Gfx* gfx = nullptr;
    Input* input = nullptr;
    DestroyGfxFunc destroyGfx = nullptr;
    DestroyInputFunc destroyInput = nullptr;
};

} // namespace Oryol
