#include "roll/paint/RollPainter.h"
#include "roll/paint/TextRaster.h"

#include <cstdint>

namespace quirkstave
{

RollPainter::RollPainter (const RollView& v, PaintProfile& p) : RollViewReader (v), profile (p) {}

RollPainter::~RollPainter () = default;

void RollPainter::markPaintStage (const char* label)
{
    if (profile.active || profile.probe.active)
        profile.mark (label, profile.active ? juce::Time::getMillisecondCounterHiRes () : 0.0);
}

} // namespace quirkstave
