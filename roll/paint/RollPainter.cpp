/*
 * Builds a painter on the view it reads and the profile it keeps.
 */
#include "roll/paint/RollPainter.h"
#include "roll/paint/TextRaster.h"

#include <cstdint>

namespace quirkstave
{

RollPainter::RollPainter (const RollView& v, PaintProfile& p) : RollViewReader (v), profile (p) {}

RollPainter::~RollPainter () = default;

} // namespace quirkstave
