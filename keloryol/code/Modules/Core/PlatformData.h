#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::PlatformData
    @brief reference-counted record of an App's Qt side

    Carries the OpenGL context that the App's offscreen contexts share with
    and the App's Qt bridge. Held through Oryol::Ptr by every AppContext,
    bridge and widget that uses it.
*/
#include "Core/Ptr.h"

class QOpenGLContext;

namespace Oryol {
namespace _priv {

class qtBridge;

class platformDataBase : public RefCounted {
public:
    ~platformDataBase() override = default;
    /// the context whose share group offscreen contexts join (not owned)
    QOpenGLContext* shareContext = nullptr;
};

class qtPlatformData : public platformDataBase {
public:
    ~qtPlatformData() override = default;
    /// the App's bridge (not owned)
    qtBridge* bridge = nullptr;
};

} // namespace _priv

class PlatformData : public _priv::qtPlatformData {
public:
    ~PlatformData() override = default;
};

} // namespace Oryol
