#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::InputSetup
    @brief set-up record of the input module
*/
#include "Core/Containers/Map.h"
#include "Core/String/StringAtom.h"
#include "Input/GamepadMapping.h"

namespace Oryol {

class InputSetup {
public:
    /// gamepad mappings by gamepad type id ("__default" replaces the default mapping)
    Map<StringAtom, GamepadMapping> GamepadMappings;
    bool TapEnabled = true;
    bool DoubleTapEnabled = true;
    bool PinchEnabled = true;
    bool PanEnabled = true;
    /// not read by the input module
    bool AccelerometerEnabled = true;
    /// not read by the input module
    bool GyrometerEnabled = true;
};

} // namespace Oryol
