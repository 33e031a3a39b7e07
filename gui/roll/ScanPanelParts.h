#pragma once

namespace quirkstave
{

class RollGestures;
class RollMenus;
class RollPainter;
class RollScanLayers;
class RollTick;
class RollToolWindows;
class RulerClicks;
class ScanLayerCalls;
struct RollPointerContext;

/** What the Scan panel and the note extraction are given instead of the roll: the pointer context,
    the scan layers they show, the menus they open, the painter's record of the grip tab, the tick
    they restart, the gestures (the layer move, the hover hint), the tool windows' extraction flag,
    the ruler's time selection and the roll's few calls of its own. Message thread. */
struct ScanPanelParts
{
    RollPointerContext& ctx;
    RollScanLayers& scans;
    RollMenus& menus;
    RollPainter& painter;
    RollTick& tick;
    RollGestures& gestures;
    RollToolWindows& toolWindows;
    RulerClicks& ruler;
    ScanLayerCalls& calls;
};

} // namespace quirkstave
