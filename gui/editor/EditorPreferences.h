#pragma once

namespace quirkstave
{

class QuirkstaveAudioProcessorEditor;

/** Hands the roll's User Preferences what they show and change outside the roll: the
    processor's metronome, preview routing and per-note switch, the version line's format, the
    header and the window's size for a new UI scale. Message thread. */
void wirePreferences (QuirkstaveAudioProcessorEditor& editor);

} // namespace quirkstave
