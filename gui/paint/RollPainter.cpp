/*
 * Constructs and destroys the painter where TextRaster, held by unique_ptr, is complete.
 */
#include "gui/paint/RollPainter.h"
#include "gui/paint/TextRaster.h"

#include <cstdint>

namespace quirkstave
{

RollPainter::RollPainter (const RollView& v, PaintProfile& p) : RollViewReader (v), profile (p) {}

RollPainter::~RollPainter () = default;

} // namespace quirkstave
