#pragma once

#include "gui/paint/PaintProfile.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace quirkstave
{

/** Everything the drawn notes depend on besides the notes themselves: the notes layer is drawn
    again only when one of these changed. */
struct NotesLayerKey
{
    const void* sequence = nullptr;
    std::int64_t version = -1;
    int width = 0, height = 0;
    float pixelScale = 1.0f;
    std::array<float, 9> view{};
    std::uint64_t foldHash = 0, selectionHash = 0;
    int flags = 0;
    std::array<float, 11> look{};
    int theme = 0;
    juce::uint32 linkTint = 0;
    std::array<double, 3> pitchColour{}; // "Global" mapping on, MIN, MAX
    bool operator== (const NotesLayerKey& o) const noexcept
    {
        return sequence == o.sequence && version == o.version && width == o.width && height == o.height
               && pixelScale == o.pixelScale && view == o.view && foldHash == o.foldHash
               && selectionHash == o.selectionHash && flags == o.flags && look == o.look && theme == o.theme
               && linkTint == o.linkTint && pitchColour == o.pitchColour;
    }
};

/** The pictures of unselected notes, kept between paints: a note that is not selected looks the
    same wherever the view scrolls, so it is drawn once into a picture at the current zoom and look
    and the picture is placed on later paints, until the key of everything it depends on changes.
    The painter draws the pictures; this keeps them, their budget and their key, and says which
    notes may have one. Message thread unless a comment says otherwise. */
class NoteSprites final : protected RollViewReader
{
public:
    /** enabled: off, every note is drawn afresh (tests compare). */
    NoteSprites (const RollView& v, const PaintProfile& p, const bool& enabled) noexcept
        : RollViewReader (v), profile (p), noteSpritesEnabled (enabled)
    {
    }

    /** Everything the drawn notes depend on at this device-pixel scale. */
    NotesLayerKey notesLayerKey (float pixelScale) const;
    /** Whether paintNoteThroughSprite places (or takes) the note's picture instead of drawing it.
        Message thread; eligible: noteSpriteEligible as the painting threads found it. */
    bool placesNoteSprite (juce::Graphics& g, const NoteData& note, bool eligible);
    bool noteSpriteEligible (juce::Graphics& g, const NoteData& note) const;
    /** Eligible but for playback in reveal mode, which may start or stop during a paint. Message
        thread, or the painting threads while it waits in their run. */
    bool noteSpriteEligibleWhenStill (const NoteData& note) const;
    /** Whether paintNoteThroughSprite places the picture of an unselected note that is eligible
        when still. The message thread, or the painting threads in the facts' passes. */
    bool placesSpriteWhenEligible (const NoteData& note) const;
    /** What going through the pictures does before a note's own: the pictures of another zoom
        or look are let go, and one more use is counted. */
    void useSprites (float scale);
    /** The pictures' key for this paint (no scroll, no selection), worked out once a paint: it
        walks the selection, and is asked for every visible note. */
    const NotesLayerKey& spriteKeyForPaint (float scale);

    struct NoteSprite
    {
        juce::Image image;
        float offsetX = 0.0f, offsetY = 0.0f; // the note's x and row top inside the picture
        std::uint64_t lastUse = 0;
        std::vector<std::pair<int, float>> bandTops; // LFO index, band top below the row top
    };
    std::map<std::pair<int, double>, NoteSprite> noteSprites; // by (id, start)
    NotesLayerKey noteSpriteKey;
    std::int64_t noteSpritePixels = 0;
    std::uint64_t noteSpriteUse = 0;
    int noteSpriteKeyPaint = -1;                                       // the paint that last changed the pictures' key
    static constexpr std::int64_t noteSpriteBudget = 24 * 1024 * 1024; // device pixels, 96 MB
    /** The pictures' key is this paint's, for the entries' facts and the visible notes' pass:
        written by the message thread before the run, read by the painting threads in it. */
    bool factsSpriteKeyKept = false;

private:
    const PaintProfile& profile;
    const bool& noteSpritesEnabled;
    NotesLayerKey spriteKeyOfPaint;
    int spriteKeyOfPaintCount = -1;
    float spriteKeyOfPaintScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (NoteSprites)
};

} // namespace quirkstave
