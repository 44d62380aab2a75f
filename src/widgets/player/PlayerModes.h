// The int-valued modes that travel through the player's signals.
#pragma once

#include <QMetaType>

// The projection of a view: 0 fisheye, 1 asteroid, 2 crystal ball, 3 perspective,
// 4 equirectangular, 5 no preset.
using PanoViewMode = int;
// The player mode: 0 pano mode (free preview), 1 capture mode (flat view steered by keyframes).
using PreviewerMode = int;
