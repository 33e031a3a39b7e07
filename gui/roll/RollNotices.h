#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{
struct RollPointerContext;

/** The roll's centred notice card (its text and life live in the roll's view, which paints it)
    and the timed status-line toast. Message thread. */
class RollNotices
{
public:
    explicit RollNotices (const RollPointerContext& c) noexcept : ctx (c) {}

    /** Shows the card; hold > 0 keeps it opaque for 60 x hold editor ticks and gives it a close
        box. Replaces any notice at once. */
    void show (const juce::String& title, const juce::String& detail, float hold);
    void showStuckNotes ();
    void showPolyphony ();
    void showOutputDisabled ();
    void showStoppedDaw ();
    /** One step of the card's life, called once per main-editor tick. */
    void age ();
    /** A click at a roll position: true (and the card hidden) when it hit the close box. */
    bool handleClick (juce::Point<float> position);
    /** The card as it shows now. */
    bool isVisible () const noexcept;
    juce::String title () const;
    juce::String detail () const;

    /** A timed status-line message; a new one replaces the current one. */
    void showToast (const juce::String& text, int milliseconds);
    /** The toast while it lasts; the first call after it ended empties it. */
    juce::String currentToast () const;
    /** The toast's text, ended or not, until currentToast empties it. */
    juce::String toastText () const { return toast; }

private:
    void showFixed (const char* title, const char* detail);

    const RollPointerContext& ctx;
    mutable juce::String toast; // emptied by the first look after it ended
    juce::uint32 toastExpiry = 0;
};

} // namespace quirkstave
