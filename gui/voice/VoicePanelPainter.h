#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The panel's painting under its controls: the source strip, input cards, meters, pages and
    the cached page card. Message thread only. */
class VoicePanelPainter
{
public:
    explicit VoicePanelPainter (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    /** The last frames' pitch over a note grid with the scale, the range and the held notes; the
        centre follows the pitch and is written back. Mask blanks frames without a sounding note. */
    void paintPitchRoll (juce::Graphics&, juce::Rectangle<int> area, float span, float& centre, bool labels, bool mask);
    /** The pitch class on a ring of twelve with a smoothed needle and the cents. */
    void paintPitchWheel (juce::Graphics&, juce::Rectangle<int> area);
    float cardRollCentre = -1.0f, tuneRollCentre = -1.0f, wheelAngle = -1.0f;
    std::array<float, 512> rollTrace{};
    std::array<std::uint8_t, 512> rollHeld{};
    juce::Image pageCardCache;
    /** The cached card's inner rows as runs of one colour, and how far in from its edge they start
        (the corners, outline and top highlight lie within it). Empty: the image is copied whole. */
    struct PageCardRun
    {
        juce::Range<int> rows;
        juce::Colour colour;
    };
    std::vector<PageCardRun> pageCardRuns;
    static constexpr int pageCardEdge = 4;
    void renderPageCard (juce::Rectangle<int> page, juce::Colour cardColour);
    void drawPageCard (juce::Graphics& g, juce::Rectangle<int> page) const;
    /** The card over the page while the calibrator runs: step, holds, level and the five vowels. */
    void paintCalibrationPanel (juce::Graphics&);
    juce::Colour pageCardColour;
    void paintSourceStrip (juce::Graphics&);
    void paintInputCards (juce::Graphics&);
    void paintCardHeader (juce::Graphics&, juce::Rectangle<int> card, const juce::String& title,
                          const juce::String& value, bool active, bool lit);
    void paintWaveform (juce::Graphics&, juce::Rectangle<int> area);
    void paintSpectrum (juce::Graphics&, juce::Rectangle<int> area);
    void paintLevelBar (juce::Graphics&);
    void paintStatusLine (juce::Graphics&);
    void paintCaptureCells (juce::Graphics&);
    void paintTunePage (juce::Graphics&);
    void paintRouteRows (juce::Graphics&);
    void paintCalPage (juce::Graphics&);
    void paintTriggerPage (juce::Graphics&);
    juce::Rectangle<float> meterArea () const;

    JUCE_DECLARE_NON_COPYABLE (VoicePanelPainter)
};

} // namespace quirkstave
