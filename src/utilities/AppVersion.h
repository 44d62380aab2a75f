// The program's version text, shown in dialogs, written into stills and compared with updates.
#pragma once

namespace studio {

inline constexpr char kStudioVersion[] = "3.2.2";

}  // namespace studio
