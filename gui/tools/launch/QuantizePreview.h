#pragma once

#include "tools/timing/Quantize.h"

namespace quirkstave
{

class RollLaunchers;

/** The open Quantize dialog's live result: the notes as they were when it opened, moved by the
    settings and written back by id in one publication (a note deleted meanwhile stays deleted);
    the dialog shows the divisions the engine inferred. Message thread. */
void applyQuantizePreview (RollLaunchers& launchers, const QuantizeSettings& settings);

} // namespace quirkstave
