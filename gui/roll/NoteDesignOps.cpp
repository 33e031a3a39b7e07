/*
 * Gives notes their look: the current design, the theme's own look, another note's design, a row's
 * colour, or flat expression lanes. A copy from a source note is layered: the current design is
 * written first, then the source's differences go over it. The source is held as an id with a
 * snapshot, tied to one sequence and its clear count, so it outlives the deletion of that note but
 * not a clear. A colour typed as hex changes the theme, and a theme change reaches the notes only
 * when the gradient's signature differs from the recorded one.
 */
#include "gui/roll/RollNoteDesign.h"
#include "model/ThreadContract.h"

#include "gui/kit/UiFonts.h"
#include "gui/paint/NoteDesign.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

namespace
{
/** At most nine characters of hex digits and a single "#": room for "#AARRGGBB" and no more. */
struct HexColourFilter : juce::TextEditor::InputFilter
{
    // Measures new text against what the field holds once the selection is gone, so a full field
    // can be overwritten. With "#22C55E" all selected, kept is empty and a pasted "#FF22C55E"
    // passes whole; with the caret at its end, only two more digits fit.
    juce::String filterNewText (juce::TextEditor& field, const juce::String& text) override
    {
        const auto selected = field.getHighlightedRegion ();
        const int at = selected.isEmpty () ? field.getCaretPosition () : selected.getStart ();
        const auto kept = field.getText ().replaceSection (at, selected.getLength (), {});
        juce::String out;
        for (int i = 0; i < text.length (); ++i)
        {
            // Refused characters are dropped one by one rather than failing the whole paste: "22
            // C5 5E" arrives as "22C55E".
            const auto c = text[i];
            if (c != '#' && juce::CharacterFunctions::getHexDigitValue (c) < 0)
                continue;
            // Both parts are searched, as the "#" may already be in the field or come earlier in
            // the same paste.
            if (c == '#' && (kept.containsChar ('#') || out.containsChar ('#')))
                continue;
            if (kept.length () + out.length () < 9)
                out += juce::String::charToString (c);
        }
        return out;
    }
};
} // namespace

namespace
{
// Two colours, or a gradient once there are inner stops.
void writeOwnColours (NoteSequence& sequence, int id, juce::uint32 a, juce::uint32 b,
                      const std::vector<ColourStop>& stops)
{
    // Fewer than three stops hold no inner colour, so the list is ignored and the two ends decide.
    if (stops.size () < 3)
        sequence.setNoteColours (id, a, b);
    else
        sequence.setNoteGradient (id, stops);
}

void writePointColour (NoteSequence& sequence, int id, bool has, juce::uint32 colour)
{
    if (has)
        sequence.setNotePointColour (id, colour);
    else
        sequence.clearNotePointColour (id);
}

// With fewer than three stops the two colours, else the gradient.
void writeStopsAsColours (NoteSequence& sequence, int id, const std::vector<ColourStop>& stops)
{
    // An empty list writes nothing and the note keeps the colours it has; a single stop fills both
    // ends.
    if (stops.size () == 1)
        sequence.setNoteColours (id, stops.front ().colour, stops.front ().colour);
    else if (stops.size () == 2)
        sequence.setNoteColours (id, stops.front ().colour, stops.back ().colour);
    else if (stops.size () >= 3)
        sequence.setNoteGradient (id, stops);
}

// Writes the parts a design lacks as well as those it has, so no earlier value of them stays on
// the note: a missing point colour is cleared, and an empty exprStops is written as it is.
void writeDesign (NoteSequence& sequence, int id, const CurrentNoteDesign& d)
{
    writeOwnColours (sequence, id, d.colA, d.colB, d.colStops);
    sequence.setNoteDesignDefault (id, true);
    sequence.setNoteThickness (id, d.lineW);
    writePointColour (sequence, id, d.hasPointColour, d.ptCol);
    sequence.setNoteExpressionColour (id, d.exprCol, d.exprGrad);
    sequence.setNoteDesignVector (id, d.exprStops);
    sequence.setNoteExpressionCcLane (id, d.exprCCLane);
    sequence.setNoteExpressionWidth (id, d.wSrc, d.wCC, d.wRng, d.wInv);
}

// No default design in use: the note goes back to the theme's look, its colours those of the
// theme's note gradient; as a design-default note it follows the theme's later changes.
void writeThemeLook (NoteSequence& sequence, int id)
{
    writeStopsAsColours (sequence, id, themeNoteGradientStops ());
    sequence.setNoteDesignDefault (id, true);
    // For a note with this look, copySourceDesignToNote compares the source with a
    // default-constructed NoteData. The values written here have to agree with those defaults, or
    // an untouched source would count as changed.
    sequence.setNoteThickness (id, -1.0f);
    sequence.clearNotePointColour (id);
    sequence.setNoteExpressionColour (id, 0, 0);
    sequence.setNoteDesignVector (id, {});
    sequence.setNoteExpressionCcLane (id, -1);
    sequence.setNoteExpressionWidth (id, 0, -1, 0, false);
}

// The point colour counts only while one is in use: two looks without it match even if their
// leftover ptCol values differ. The thickness must be exactly equal, with no tolerance.
bool sameLook (const NoteData& source, float lineW, bool hasPointColour, juce::uint32 ptCol, int exprCol, int wSrc,
               int wCC, int wRng, bool wInv)
{
    return source.lineW == lineW && source.hasPointColour == hasPointColour
           && (! hasPointColour || source.ptCol == ptCol) && source.exprCol == exprCol && source.wSrc == wSrc
           && source.wCC == wCC && source.wRng == wRng && source.wInv == wInv;
}
} // namespace

// Remembers the note together with its sequence and that sequence's clear count, which
// copySourceDesignToNote checks before it trusts the id again. A negative id drops the source; an
// id that is not in the sequence is kept, but without a valid snapshot.
void RollNoteDesign::setDesignSource (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    designSourceId = noteId;
    designSourceSequence = noteId >= 0 ? &ctx.edits.sequence () : nullptr;
    designSourceStamp = ctx.edits.sequence ().getClearCount ();
    designSourceValid = false;
    if (noteId >= 0 && ctx.edits.sequence ().getNote (noteId, designSourceSnapshot))
        designSourceValid = true;
}

void RollNoteDesign::applyCurrentDesignToNote (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& d = currentNoteDesign;
    auto& sequence = ctx.edits.sequence ();
    // No undo step here: the callers take theirs (a drawn note's, a batch's, a script's).
    // The setters each publish; one batch shows the note's whole new look at once.
    const NoteSequence::BatchScope batch (sequence);
    // A design channel of 0 leaves the note's channel alone, and so does keepChannel while
    // existing notes are restyled. Higher values are capped, so 20 would be written as 15.
    if (d.outputChannel > 0 && ! keepChannel)
        sequence.setNoteOutputChannel (noteId, juce::jlimit (0, 15, d.outputChannel));
    if (d.inUse)
        writeDesign (sequence, noteId, d);
    else
        writeThemeLook (sequence, noteId);
}

// Restyles existing notes as a single undo step and a single publication, however many there are;
// an empty set does not even take the undo step.
void RollNoteDesign::applyCurrentDesignToNotes (const std::set<int>& noteIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (noteIds.empty ())
        return;
    // Has to come before the first write, or undo would return to a half-restyled state.
    ctx.edits.sequence ().pushUndoSnapshot ();
    // Restyling changes the look only, so each note stays on its own channel; the flag returns to
    // its old value when the method ends.
    const juce::ScopedValueSetter<bool> keep (keepChannel, true);
    ctx.edits.sequence ().beginBatch ();
    for (int id : noteIds) // a std::set is already ascending
        applyCurrentDesignToNote (id);
    // The batch ends before the sync, so that the view reads the notes with their new look.
    ctx.edits.sequence ().endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// The target first gets the current design, which is also the result when there is no usable
// source or the source is the target itself.
void RollNoteDesign::copySourceDesignToNote (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    applyCurrentDesignToNote (noteId);
    if (designSourceId < 0 || designSourceId == noteId)
        return;
    // After a clear, or in another sequence, the same id could belong to an unrelated note, so the
    // source is forgotten instead of being looked up.
    if (designSourceSequence != &ctx.edits.sequence () || designSourceStamp != ctx.edits.sequence ().getClearCount ())
    {
        designSourceId = -1;
        designSourceValid = false;
        return;
    }

    NoteData source;
    // The live note wins and refreshes the snapshot, so later edits to the source are picked up.
    // The snapshot serves once the source has been deleted.
    if (ctx.edits.sequence ().getNote (designSourceId, source))
    {
        designSourceSnapshot = source;
        designSourceValid = true;
    }
    else if (designSourceValid)
        source = designSourceSnapshot;
    else
        return;

    // A source that follows the default and still looks like it has nothing to add to what was
    // just written. If, say, only its thickness was changed, the match fails and the writes below
    // carry that change over.
    if (source.desDef)
    {
        const auto& d = currentNoteDesign;
        const NoteData fresh;
        const bool matches =
            d.inUse ? sameLook (source, d.lineW, d.hasPointColour, d.ptCol, d.exprCol, d.wSrc, d.wCC, d.wRng, d.wInv)
                    : sameLook (source, fresh.lineW, fresh.hasPointColour, fresh.ptCol, fresh.exprCol, fresh.wSrc,
                                fresh.wCC, fresh.wRng, fresh.wInv);
        if (matches)
            return;
    }

    auto& sequence = ctx.edits.sequence ();
    const NoteSequence::BatchScope batch (sequence);
    // Colours are copied only from a source that has its own. A source on the default leaves the
    // target with the colours of the current design, even when its other parts are copied.
    if (source.hasCustomColours && ! source.desDef)
        writeOwnColours (sequence, noteId, source.colA, source.colB, source.colStops);
    sequence.setNoteThickness (noteId, source.lineW);
    writePointColour (sequence, noteId, source.hasPointColour, source.ptCol);
    sequence.setNoteDesignVector (noteId, source.ExprGS);
    sequence.setNoteExpressionColour (noteId, source.exprCol, source.exprGrad);
    sequence.setNoteExpressionCcLane (noteId, source.exprCCLane);
    sequence.setNoteExpressionWidth (noteId, source.wSrc, source.wCC, source.wRng, source.wInv);
}

// Rows without an entry, or with automatic colouring off, leave the note as it is.
void RollNoteDesign::applyRowColourToNote (int noteId, int noteNumber)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto found = ctx.view.naming.rowInfo.find (noteNumber);
    if (found == ctx.view.naming.rowInfo.end () || ! found->second.autoColour)
        return;
    // The row's one colour replaces whatever gradient a design gave the note.
    ctx.edits.sequence ().setNoteColours (noteId, found->second.colour, found->second.colour);
}

// Gives the note flat pressure, slide and pan lanes. Mode 1 takes the manual values; any other
// mode takes the last ones, which inheritExpressionFrom records.
void RollNoteDesign::applyExpressionDefaults (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& d = expressionDefaults;
    const bool manual = d.mode == 1;
    const double values[3] = {manual ? d.manualPressure : d.lastPressure, manual ? d.manualSlide : d.lastSlide,
                              manual ? d.manualPan : d.lastPan};
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
    auto* note = edit.findNoteForEdit (noteId);
    if (note == nullptr)
        return;
    AutomationCurve* curves[3] = {&note->PressP, &note->SlideP, &note->PanP};
    bool* edited[3] = {&note->prEd, &note->slEd, &note->paEd};
    for (int i = 0; i < 3; ++i)
    {
        // Clamping alone would let NaN through, so non-finite values become the middle, 0.5,
        // infinities included. A finite 1.3 is clamped to 1.0.
        const double v = std::isfinite (values[i]) ? juce::jlimit (0.0, 1.0, values[i]) : 0.5;
        // Two equal points, at 0 and 1, hold the value over the whole lane.
        curves[i]->assign ({AutomationPoint{0.0, v}, AutomationPoint{1.0, v}});
        *edited[i] = true;
    }
    edit.publish ();
}

void RollNoteDesign::inheritExpressionFrom (const NoteData& note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Only the first point of a lane is inherited, not its shape. An empty lane counts as full
    // pressure or as centred slide and pan.
    const auto first = [] (const AutomationCurve& lane, double none) { return lane.empty () ? none : lane.front ().v; };
    auto& d = expressionDefaults;
    d.lastPressure = first (note.PressP, 1.0);
    d.lastSlide = first (note.SlideP, 0.5);
    d.lastPan = first (note.PanP, 0.5);
}

void RollNoteDesign::showDesignHexEntry (juce::Rectangle<int> bounds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // While an entry is open a further call does nothing: it keeps the typed text and does not
    // move the field.
    if (hexColourEntry != nullptr)
        return;
    {
        hexColourEntry = std::make_unique<juce::TextEditor> ("designHex");
        auto& field = *hexColourEntry;
        field.setMultiLine (false, false);
        // The editor owns the filter and deletes it, because of the true.
        field.setInputFilter (new HexColourFilter (), true);
        field.setFont (appBoldFont (13.5f));
        field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117u));
        field.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff1f5f9u));
        field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff60a5fau));
        field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff60a5fau));
        field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3b82f6u));
        field.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
        // Enter applies, Escape cancels; leaving the field does neither.
        field.onReturnKey = [this] { closeHexColourEntry (true); };
        field.onEscapeKey = [this] { closeHexColourEntry (false); };
        // Shows six digits without alpha, which leaves room for two more under the nine-character
        // limit. The text is then selected, so the first key replaces it.
        field.setText ("#" + themeColours.pickerColour ().toDisplayString (false).toUpperCase (), false);
        field.selectAll ();
        ctx.surface.addAndMakeVisible (*hexColourEntry);
        hexColourEntry->toFront (false);
    }
    hexColourEntry->setBounds (bounds);
    // Comes last because a component can take the keyboard focus only once it is showing.
    hexColourEntry->grabKeyboardFocus ();
}

// Text that does not parse closes the entry just as a cancel does, with the theme unchanged.
void RollNoteDesign::closeHexColourEntry (bool apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (hexColourEntry == nullptr)
        return;
    if (apply)
        if (const auto argb = parseHexColourEntry (hexColourEntry->getText ()))
        {
            const juce::Colour colour (*argb);
            themeColours.setPicker (colour);
            applyPickedThemeColour (colour);
            // Runs after the colour is in the theme, since it compares the theme's present
            // gradient with the recorded one.
            syncThemeNoteGradient ();
            if (auto* top = ctx.surface.getTopLevelComponent ())
                top->repaint ();
        }
    ctx.surface.removeChildComponent (hexColourEntry.get ());
    hexColourEntry.reset ();
    ctx.surface.repaint ();
}

void RollNoteDesign::applyPickedThemeColour (juce::Colour colour)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    themeColours.applyPickedColour (colour);
    // Target 6 is the playhead, whose colour the view keeps in a field of its own.
    if (themeColours.target == 6)
        ctx.view.playheadColour = colour.getARGB ();
    ctx.surface.repaint ();
}

// Turns the stops into text that can be compared: a stop at 0.5 in 0xff22c55e gives
// "0.500:ff22c55e,". Positions are rounded to three decimals, so a smaller shift may not register
// as a change.
juce::String gradientSignature (const std::vector<ColourStop>& stops)
{
    juce::String s;
    for (const auto& stop : stops)
        s << juce::String (stop.position, 3) << ":" << juce::String::toHexString ((juce::int64) stop.colour) << ",";
    return s;
}

void RollNoteDesign::syncThemeNoteGradient ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto stops = themeNoteGradientStops ();
    const auto signature = gradientSignature (stops);
    // The first call only records the theme as the baseline; there are no old colours yet by which
    // to recognise notes that follow it.
    if (themeGradientSignature.isEmpty ())
    {
        const auto& skin = Theme::get ().currentSkin ();
        themeColourA = skin.noteBaseColour ().getARGB ();
        themeColourB = skin.noteColour ().getARGB ();
        themeGradientSignature = signature;
        return;
    }
    if (signature == themeGradientSignature)
        return;
    // The old colours are passed by value, which matters because the callee overwrites both
    // members before it compares any note.
    applyThemeDesignToNotes (themeColourB, themeColourA);
    ctx.surface.repaint ();
}

void RollNoteDesign::applyThemeDesignToNotes (juce::uint32 oldColourB, juce::uint32 oldColourA)
{
    const auto& skin = Theme::get ().currentSkin ();
    const auto stops = themeNoteGradientStops ();
    const juce::uint32 a = skin.noteBaseColour ().getARGB (), b = skin.noteColour ().getARGB ();
    themeColourA = a, themeColourB = b;
    themeGradientSignature = gradientSignature (stops);

    auto& sequence = ctx.edits.sequence ();
    {
        NoteSequence::BatchScope batch (sequence);
        // Walks a copy, as the setters in the loop change the sequence itself.
        for (const auto& n : sequence.getNotesCopy ())
        {
            // A note follows the theme if it has no colours of its own, is marked as default, or
            // has either end equal to either old theme colour. One matching end is enough for both
            // ends to be replaced.
            const bool followed = ! n.hasCustomColours || n.colA == oldColourA || n.colA == oldColourB
                                  || n.colB == oldColourA || n.colB == oldColourB || n.desDef;
            if (! followed)
                continue;
            writeStopsAsColours (sequence, n.id, stops);
            sequence.setNoteDesignDefault (n.id, true);
        }
    }
    auto& design = currentNoteDesign;
    // A current design with colours of its own keeps them; otherwise it moves to the new theme, so
    // that notes drawn next match the recoloured ones.
    if (! design.inUse || ! design.hasCustomColours)
    {
        design.colA = a, design.colB = b;
        design.colStops = stops.size () >= 3 ? stops : std::vector<ColourStop> ();
    }
    ctx.edits.syncFromModel ();
}

// Refreshes the snapshot from the copied note, so a source that is deleted afterwards can still
// pass on its latest look.
void RollNoteDesign::sourceCopied (const NoteData& note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (designSourceId >= 0 && note.id == designSourceId && designSourceSequence == &ctx.edits.sequence ())
    {
        designSourceSnapshot = note;
        designSourceValid = true;
    }
}

void RollNoteDesign::followPrimarySelection (int primaryId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Repeated calls with the same selection stop here, so the source and the channel are taken
    // once per change of the primary note.
    if (primaryId == primarySeenId)
        return;
    primarySeenId = primaryId;
    // Deselecting keeps the previous source, so the next note can still take its design.
    if (primaryId < 0)
        return;
    setDesignSource (primaryId);
    for (const auto& n : ctx.view.notes)
        if (n.id == primaryId)
        {
            currentNoteDesign.outputChannel = n.och;
            break;
        }
}

RollNoteDesign::~RollNoteDesign () = default;

} // namespace quirkstave
