#pragma once

#include <map>

namespace quirkstave
{

/** What a live Expression preview wrote into one note's group layer, so that putting the note
    back can tell the model's own refits (phrase, pitch, window) from the preview. */
struct ExprPreviewGeometry
{
    int groupId = 0;
    double pa = 0.0, pl = 0.0, kp = -1000.0, u0 = 0.0, u1 = 1.0;
};

using ExprPreviewGeometryMap = std::map<int, ExprPreviewGeometry>;
using ExprPreviewVelocityMap = std::map<int, int>;

} // namespace quirkstave
