//------------------------------------------------------------------------------
//  OffscreenEnv.cc
//------------------------------------------------------------------------------
#include "Gfx/OffscreenEnv.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gfxState.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/Log.h"

namespace Oryol {

//------------------------------------------------------------------------------
OffscreenEnv::OffscreenEnv(AppContext* parent, GfxSetup::DisplayKind display) {
    // The environment owns this AppContext and deletes it in the destructor. It needs its platform
    // data and a set-up core before the graphics module is set up at the end.
    this->appContext = new AppContext();
    this->appContext->SetPlatformData(Ptr<PlatformData>(new PlatformData()));
    this->core()->Setup();
    Gfx* g = this->gfx();
    g->appContext = this->appContext;

    QOpenGLContext* shareContext = nullptr;
    // The share context is taken only for the Qt display. In the other cases it stays null and the
    // new context stands alone.
    if (parent && parent->GetPlatformData() && (GfxSetup::QtDisplay == display)) {
        shareContext = parent->GetPlatformData()->shareContext;
    }
    this->setup = GfxSetup::Offscreen(shareContext, 0);
    // These fields override what Offscreen() filled in, so they have to be set after it and before
    // g->Setup().
    if (GfxSetup::GlfwDisplay == display) {
        this->setup.Display = GfxSetup::GlfwDisplay;
        this->setup.Width = 1;
        this->setup.Height = 1;
        this->setup.HiddenWindow = true;
    }
    if (parent) {
        const Gfx* parentGfx = parent->GetGfx();
        // The parent's state is read only once its module is valid. Otherwise the sample count
        // from Offscreen() stays and a warning is logged; without a parent there is no warning.
        if (parentGfx && parentGfx->IsValid()) {
            this->setup.SampleCount = parentGfx->GetState()->gfxSetup.SampleCount;
        } else {
            Log::Warn("OffscreenEnv: parent graphics module not set up, default sample count used\n");
        }
    }
    g->Setup(this->setup);
}

//------------------------------------------------------------------------------
OffscreenEnv::~OffscreenEnv() {
    o_assert(this->appContext);
    Gfx* g = this->gfx();
    // Setup may have failed in the constructor, so the module is discarded only when valid.
    // Graphics goes first, then the core, and the AppContext that hands out both is deleted last.
    if (g->IsValid()) {
        g->Discard();
    }
    this->core()->Discard();
    delete this->appContext;
    this->appContext = nullptr;
}

//------------------------------------------------------------------------------
Gfx*
OffscreenEnv::gfx() const {
    o_assert(this->appContext);
    Gfx* g = this->appContext->GetGfx();
    o_assert2(g, "no graphics module registered");
    return g;
}

//------------------------------------------------------------------------------
Core*
OffscreenEnv::core() const {
    o_assert(this->appContext);
    return this->appContext->GetCore();
}

//------------------------------------------------------------------------------
bool
OffscreenEnv::IsValid() const {
    return this->gfx()->IsValid();
}

//------------------------------------------------------------------------------
bool
OffscreenEnv::IsShared() const {
    // The validity test comes first, so the display manager is not asked when setup failed.
    const Gfx* g = this->gfx();
    return g->IsValid() && g->GetState()->displayManager.IsShared();
}

} // namespace Oryol
