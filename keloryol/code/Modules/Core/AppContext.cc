//------------------------------------------------------------------------------
//  AppContext.cc
//------------------------------------------------------------------------------
#include "Core/AppContext.h"
#include <atomic>

namespace Oryol {

namespace {
// Null means no factory is registered, and the AppContext constructor tests for it before calling
// one. Each pointer is atomic by itself; a create/destroy pair is not stored as one unit.
struct moduleFactories {
    std::atomic<AppContext::CreateGfxFunc> createGfx{nullptr};
    std::atomic<AppContext::DestroyGfxFunc> destroyGfx{nullptr};
    std::atomic<AppContext::CreateInputFunc> createInput{nullptr};
    std::atomic<AppContext::DestroyInputFunc> destroyInput{nullptr};
};
// function-local: registrars run during static initialisation
moduleFactories&
factories() {
    // The first caller constructs f, whichever translation unit it comes from, and later callers
    // share that object.
    static moduleFactories f;
    return f;
}
} // namespace

//------------------------------------------------------------------------------
void
AppContext::SetGfxFactory(CreateGfxFunc create, DestroyGfxFunc destroy) {
    // A later registration replaces this pair for new contexts only; existing ones keep the
    // destroy function they copied.
    factories().createGfx = create;
    factories().destroyGfx = destroy;
}

//------------------------------------------------------------------------------
void
AppContext::SetInputFactory(CreateInputFunc create, DestroyInputFunc destroy) {
    factories().createInput = create;
    factories().destroyInput = destroy;
}

//------------------------------------------------------------------------------
AppContext::AppContext() {
    this->core = new Core();
    CreateGfxFunc createGfx = factories().createGfx;
    if (createGfx) {
        // The factory gets a context that is still under construction: core is set, but input and
        // platformData are still null.
        this->gfx = createGfx(this);
        // Kept per context, so the destructor uses the function registered at this point even if
        // the factory is replaced later.
        this->destroyGfx = factories().destroyGfx;
    }
    CreateInputFunc createInput = factories().createInput;
    if (createInput) {
        this->input = createInput(this);
        this->destroyInput = factories().destroyInput;
    }
}

//------------------------------------------------------------------------------
AppContext::~AppContext() {
    delete this->core;
    this->core = nullptr;
    if (this->gfx && this->destroyGfx) {
        this->destroyGfx(this->gfx);
    }
    this->gfx = nullptr;
    if (this->input && this->destroyInput) {
        this->destroyInput(this->input);
    }
    this->input = nullptr;
    // Released after the destroy functions have run, so GetPlatformData() still returns it during
    // those calls.
    this->platformData.reset();
}

//------------------------------------------------------------------------------
void
AppContext::SetPlatformData(const Ptr<PlatformData>& ptr) {
    if (ptr == this->platformData) {
        return;
    }
    this->platformData = ptr;
}

} // namespace Oryol
