#pragma once

#include "model/CurvePoints.h"

#include <vector>

namespace quirkstave
{

// The built-in curves, each a fresh list from t 0 to t 1. Bipolar ones swing -1..1, unipolar ones lie
// in 0..1. Any thread.
std::vector<AutomationPoint> sineShapePoints ();
std::vector<AutomationPoint> sawShapePoints ();
std::vector<AutomationPoint> squareShapePoints ();
std::vector<AutomationPoint> pluckShapePoints ();
std::vector<AutomationPoint> dipShapePoints ();
std::vector<AutomationPoint> pulseShapePoints ();
std::vector<AutomationPoint> domeShapePoints ();
std::vector<AutomationPoint> bumpShapePoints ();
std::vector<AutomationPoint> triangleShapePoints ();
std::vector<AutomationPoint> softFadeInShapePoints ();
std::vector<AutomationPoint> unityShapePoints ();

} // namespace quirkstave
