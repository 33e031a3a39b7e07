#pragma once

#include "voice/PitchTracker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The FILE input: loading a file, its view window and overview, its analysis for the pitch
    range and the tick's transport readout. Message thread only. */
class VoicePanelFileInput
{
public:
    explicit VoicePanelFileInput (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    void loadInputFile (const juce::File& file);
    void setFileInput (bool on);
    double fileViewStart = 0.0, fileViewEnd = 1.0;
    void tickFile ();
    void paintFileStrip (juce::Graphics&);
    double fileXToPosition (int x) const;
    void requestFileAnalysis (int attempt);
    /** The analysis of a loaded file, for that attempt: no frames yet asks again later (eight
        tries), else the trusted pitch range is set from its clear voiced frames. */
    void setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt);
    void refreshListenButton ();
    std::vector<float> fileOverview;
    double overviewStart = -1.0, overviewEnd = -1.0;
    std::int64_t overviewLength = -1;
    int overviewColumns = -1, listenGlyph = 0;

    JUCE_DECLARE_NON_COPYABLE (VoicePanelFileInput)
};

} // namespace quirkstave
