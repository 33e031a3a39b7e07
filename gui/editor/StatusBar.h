#pragma once

#include "gui/roll/PlayheadHandOver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace quirkstave
{

/** The status bar over the roll's bottom edge: a hover hint, the roll's tool hint, or a card of
    the notes that sound (glyph U+266B). A new message shows at once at full opacity; a cleared one
    fades out over the following ticks. It takes no clicks. Message thread. */
class StatusBar : public juce::Component, public NativePlayheadOccluder
{
public:
    StatusBar ();

    /** The beamed eighth notes sign that makes the bar a note card. */
    static juce::String noteGlyph () { return juce::String::charToString ((juce::juce_wchar) 0x266B); }

    /** Shows a message at full opacity unless the same glyph, message and icon show already. */
    void setStatus (const juce::String& glyph, const juce::String& message, const juce::Image& icon = {});
    /** Forgets the wanted message; the next ticks fade the bar out and empty it at the end. */
    void clearStatus ();
    /** The 30 Hz step: hover ease, fade in or out, repaint. */
    void tick ();

    void paint (juce::Graphics&) override;

    const juce::String& getShownGlyph () const noexcept { return shownGlyph; }
    const juce::String& getShownMessage () const noexcept { return shownMessage; }
    const juce::String& getWantedMessage () const noexcept { return wantedMessage; }
    float getFade () const noexcept { return fade; }
    float getHoverEase () const noexcept { return hoverEase; }
    /** The fade, halved towards 0.5 for a note card that is not hovered. */
    float cardOpacity () const noexcept;
    juce::Rectangle<float> getDrawnCard () const noexcept { return drawnCard; }
    float getWidestCard () const noexcept { return widestCard; }

    /** The pointer is over the drawn card (the window's tick sets it). */
    bool hovered = false;
    /** The card's horizontal centre in the bar; below 0 the bar's own centre (the layout sets it). */
    float centreX = -1.0f;

    // NativePlayheadOccluder
    juce::Rectangle<int> occluderArea () const override { return drawnCard.getSmallestIntegerContainer (); }
    std::uint64_t occluderContentHash () const override { return contentHash (); }
    int occluderPaintCount () const override { return (int) paintCount; }
    std::uint64_t contentHash () const noexcept;

    /** What a note card and a pill draw their lines in (the theme accent, lightened when dark). */
    static juce::Colour readableAccent (juce::Colour accent) noexcept;

private:
    void paintNoteCard (juce::Graphics&, float scale, float opacity);
    void paintPill (juce::Graphics&, float scale);

    juce::String shownGlyph, shownMessage;
    juce::Image shownIcon;
    juce::String wantedGlyph, wantedMessage;
    juce::Image wantedIcon;
    float fade = 0.0f, hoverEase = 0.0f;
    juce::Rectangle<float> drawnCard;
    float widestCard = 0.0f;
    unsigned paintCount = 0;
};

} // namespace quirkstave
