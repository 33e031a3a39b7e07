#pragma once

#include "gui/paint/NoteGeometry.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollViewReader.h"
#include "model/CurveCursor.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** How each note of the view is shaped and coloured at the current view: a bent note's ribbon
    (where it is built, its envelope, its fills and how far they reach), its LFOs' base lines, its
    outline, its colour and opacity, and the curve tables each note's ribbon is read from (kept
    between frames while the note stays as it was). It reads the view only and writes nothing
    but the tables and the calling thread's scratch.

    Message thread unless a comment says otherwise. */
class NoteShapes final : protected RollViewReader
{
public:
    explicit NoteShapes (const RollView& v) noexcept : RollViewReader (v) {}

    /** Set by a test: the envelopes' discs are taken one column at a time, the slow form the
        SSE2 and AVX2 code are checked against (the same pixels). Set: message thread, while
        nothing paints; read: the painting threads. */
    static std::atomic<bool> discsOneByOne;
    /** Cleared by a test: the notes' curves are read from their points, not their tables, the
        form the tables are checked against (the same pixels). Set: message thread, while
        nothing paints; read: the painting threads. */
    static std::atomic<bool> curveTablesRead;

    // Each note of the view's notes with the stamp it was copied at, and the curve tables made of
    // it by the painting thread that first builds the note's ribbon. The message thread sizes
    // the lists before a frame; a prebuild task makes only its own notes', and the message
    // thread reads them only between runs.
    /** Sizes the lists to the view's notes. Message thread, while nothing paints. */
    void sizeNoteTables ();
    /** The made tables of a note of notes, else null. Any thread that may read notes. */
    const NotePitchTables* tablesOf (const NoteData& note) const noexcept;
    /** Makes a note's tables if it is one of notes and they are not made (allocates only where
        they grow; throws std::bad_alloc, leaving them unmade). A prebuild task, for its notes. */
    void makeTablesOf (const NoteData& note);

    /** Where and how a bent note's ribbon is built at the current view, for the clip (user area). */
    struct RibbonPlan
    {
        NoteGeometry ng;
        double t0 = 0.0, span = 0.0, Y = 0.0;
        float x0 = 0.0f, W = 0.0f, thick = 0.0f, m = 0.0f, margin = 0.0f, viewLeft = 0.0f, viewRight = 0.0f,
              step = 1.0f;
        size_t P = 0;
        int segments = 0;
        bool widthActive = false, columns = false, valid = false;
    };
    // From planRibbon to ribbonReach these read the roll only: message thread, or a painting
    // thread while the message thread waits for the run.
    RibbonPlan planRibbon (const NoteData& note, juce::Rectangle<float> clip) const;
    /** Where each LFO's band peaks (LFO index, top y), for the LFO overlay's icons. */
    void ribbonBandTops (const NoteData& note, const RibbonPlan& plan, std::vector<std::pair<int, float>>& tops) const;
    /** Reads the settings record: from a painting thread only because the message thread, its
        only writer, is waiting for the run. */
    int ribbonFillMode (float u) const;
    /** Whether the banded fill is opaque everywhere (so hides the shadow), and the whole body. */
    bool ribbonBandsOpaque (const NoteData& note, bool selected, float u, const std::vector<ColourStop>& stops) const;
    bool ribbonBodyOpaque (const NoteData& note, bool selected, float u, float thick, bool widthActive,
                           const std::vector<ColourStop>& stops) const;
    static juce::Rectangle<int> ribbonReach (const RibbonRaster& shape, float pixelScale);
    /** The column ribbon's envelope into the calling thread's scratch; its point count, 0 for
        none. Reads the roll only: any thread while the message thread paints. */
    size_t buildRibbonColumns (const NoteData& note, const RibbonPlan& plan) const;
    /** The ribbon's fill gradient for bentGradient modes 1 (its pitch span), 2 (its row) and 3 (along it). */
    juce::ColourGradient ribbonGradient (const NoteData& note, int mode, float u, float thick, bool widthActive) const;
    /** The fills of a sampled column ribbon (shadow, body, shading) into canvas. Reads the roll
        only: any thread while the message thread paints. */
    void writeRibbonFills (const RibbonCanvas& canvas, const NoteData& note, bool selected, float u,
                           const RibbonRaster& shape, bool inside, const RibbonRaster& shadow, bool shadowInside,
                           float thick, bool widthActive) const;

    /** The colour of a note's LFO base lines. Any thread. */
    static juce::Colour lfoBaseColour (const NoteData& note);
    /** LFO k's base line points over the clip (user area) and a step either side; false when none
        of it is there. Reads the roll only: any thread while the message thread paints. */
    bool lfoBasePoints (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                        std::vector<float>& xs, std::vector<float>& ys) const;
    /** LFO k's base line as a column shape over the clip (user area): its points' x and how far
        up and down it reaches; false when none of it is there. Reads the roll only: any thread
        while the message thread paints. */
    bool lfoBaseShape (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                       std::vector<float>& xs, std::vector<float>& tops, std::vector<float>& bottoms) const;

    juce::Colour noteColourAt (const NoteData& note, double t) const;
    /** The (low, high) colour by pitch maps through: the roll's one range in "Global" mapping,
        else the notes' own. */
    std::pair<double, double> pitchColourRange () const noexcept;
    float noteAlpha (const NoteData& note) const;
    /** The note's outline at the current geometry. */
    juce::Path noteOutlinePath (const NoteData& note) const;
    /** The centre line (x rising) and half thickness that a bent note's outline surrounds, in
        pixels at the current geometry; false for a plain bar, whose outline is its rounded body. */
    bool noteOutlineCentre (const NoteData& note, std::vector<float>& xs, std::vector<float>& ys, float& radius) const;

    /** Where the label is drawn (empty when it is not), with the note moved right by shiftX. */
    juce::Rectangle<int> noteLabelBox (const NoteData& note, float shiftX) const;
    /** The label's text and font size; an empty text when the rows are too small for labels. */
    juce::String noteLabelText (const NoteData& note, float& fontSize) const;
    float noteLabelWidth (const NoteData& note) const;

    /** A chopped note's slices, as the notes it draws as, kept until the notes change or the zoom does. */
    struct SliceSet
    {
        std::vector<NoteData> slices;
        bool hasSlices = false;
    };
    const SliceSet& chopSlicesFor (const NoteData& note);

private:
    std::map<std::pair<int, double>, SliceSet> chopSliceCache; // by (id, start)
    std::int64_t chopSliceCacheVersion = -2;
    float chopSliceCacheZoom = -1.0f;
    std::vector<std::unique_ptr<NotePitchTables>> noteTables; // made for notes that are drawn only
    std::vector<std::uint64_t> noteTablesStamp;               // 0: not made
    // Where a note lies in notes, or notes.size () for a note that is not one of them. Any
    // thread that may read notes.
    size_t indexInNotes (const NoteData& note) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (NoteShapes)
};

} // namespace quirkstave
