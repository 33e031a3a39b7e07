#pragma once

#include "voice/InputRecorder.h"

#include <cstdint>

namespace quirkstave
{

/** The beat at which input sample position of a plug-in take was heard, from the recorder's
    timeline marks: interpolated between the two marks around it; on from the mark before it at
    bpm when it lies past the newest mark or where the transport jumped back between the two;
    on from the capture start when it lies before every mark kept. Message thread: it reads the
    marks while the audio thread adds to them, and leaves out the slot the next mark overwrites.
    Logarithmic in the marks kept. */
double beatAtInputSample (const InputRecorder& recorder, std::int64_t position, double bpm) noexcept;

} // namespace quirkstave
