#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** What the LFO window's files share: its sizes, its colours and how it reads a preset. */
namespace lfodialog
{
inline int scaled (int length, float s)
{
    return (int) ((float) length * s);
}

inline const juce::Colour dark0 (0xE0080C14), dark1 (0xF0040810), muted (0xFF94A3B8), idleOutline (0xFF475569);
constexpr juce::int64 maxPresetBytes = 4 * 1024 * 1024;

// A number from a preset, clamped as a double before any cut to int; not finite: the default.
double presetNumber (const juce::var& object, const char* key, double fallback, double lo, double hi);
} // namespace lfodialog

} // namespace quirkstave
