#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave::panelcolours
{
// The tool panel's fixed tones; the accent comes from the skin.
inline const juce::Colour background{0xf20a0e16}, line{0xff334155}, ink{0xffe2e8f0}, muted{0xff94a3b8},
    faint{0xff64748b}, edge{0xff475569}, well{0xf0040810}, bannerFill{0xff0d1320}, chip{0xd90a0e16}, grip{0x40ffffff};
} // namespace quirkstave::panelcolours
