/*
 * Edits a working copy of one chord on a hand-painted panel: open copies the chord in, clicks
 * change the copy, and Save hands a new CustomChord to onSave. Painting and clicks share the same
 * rectangles and key list, held in panel coordinates; panelBounds gives the panel's place, which
 * painting adds and mouseDown subtracts. A new name arrives through the callback given to askName,
 * perhaps much later. The owner may delete the editor from onClose, so no member is touched after
 * that call, nor after onSave.
 */
#include "gui/tools/harmony/CustomChordEditor.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
constexpr float panelWidth = 340.0f, panelHeight = 360.0f;

// Keeps the given share of each channel's distance to white: 1 leaves the colour alone, 0 gives
// white. A channel of 100 with keep 0.5 becomes 255 - 155 * 0.5 = 177.5, cut to 177. Alpha is
// unchanged.
juce::Colour towardsWhite (juce::Colour c, float keep)
{
    auto up = [keep] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

const juce::Rectangle<float> nameField{20.0f, 60.0f, 300.0f, 26.0f}, checkRow{20.0f, 204.0f, 140.0f, 14.0f},
    cancelButton{128.0f, 228.0f, 90.0f, 28.0f}, saveButton{230.0f, 228.0f, 90.0f, 28.0f};
} // namespace

CustomChordEditor::CustomChordEditor ()
{
    setWantsKeyboardFocus (false);
}

CustomChordEditor::~CustomChordEditor ()
{
    // Turns the weak reference held by a pending name prompt to null before the members go, so a
    // late answer finds no editor.
    masterReference.clear ();
}

void CustomChordEditor::open (int chordIndex, const CustomChord& chord)
{
    index = chordIndex;
    name = chord.name;
    intervals = chord.intervals;
    allowInversions = chord.allowInversions;
    offset = {};
    dragging = false;
    repaint ();
}

// Centres the panel, adds the drag offset, then limits the result. With a width of 1000, areaRight
// 900 and an offset of 300, x is 330 + 300 = 630, held to 900 - 340 = 560. If the area is too
// small for the panel, the left edge and areaTop win, so the strip that drags it stays in reach.
// areaRight has to be set by the owner: at its default 0 the panel sticks to x = 0.
juce::Rectangle<float> CustomChordEditor::panelBounds () const
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    float x = W / 2.0f - panelWidth / 2.0f + offset.x;
    x = x < 0.0f ? 0.0f : std::min (x, std::max (areaRight - panelWidth, 0.0f));
    float y = H / 2.0f - panelHeight / 2.0f + offset.y;
    y = y < areaTop ? areaTop : std::min (y, std::max (H - panelHeight, areaTop));
    return {x, y, panelWidth, panelHeight};
}

bool CustomChordEditor::canSave () const noexcept
{
    // With the default list the root counts as one of the two: {0} cannot be saved, {0, 7} can.
    return name.isNotEmpty () && intervals.size () >= 2;
}

// The order serves two readers: mouseDown takes the first key that holds the point, so black keys
// win where they overlap white ones, and painting walks the list backwards. Intervals are
// semitones above the root, up to 24 for the root two octaves higher.
std::vector<CustomChordEditor::Key> CustomChordEditor::keys ()
{
    std::vector<Key> out;
    static constexpr int white[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
    // The first number is a place in white-key steps of 20: 0.7 gives x = 20 + 14 + 4 = 38, so
    // that key covers 38 to 50, across the edge between the first two white keys.
    static constexpr std::pair<float, int> black[] = {{0.7f, 1},  {1.7f, 3},  {3.7f, 6},   {4.7f, 8},   {5.7f, 10},
                                                      {7.7f, 13}, {8.7f, 15}, {10.7f, 18}, {11.7f, 20}, {12.7f, 22}};

    // Black keys first: they lie on top.
    for (const auto& [place, interval] : black)
        out.push_back ({{20.0f + 20.0f * place + 4.0f, 112.0f, 12.0f, 38.0f}, interval, true});

    // 15 is the length of white; the two have to change together.
    for (int i = 0; i < 15; ++i)
        out.push_back ({{20.0f + 20.0f * (float) i, 112.0f, 19.0f, 60.0f}, white[i], false});

    return out;
}

void CustomChordEditor::close ()
{
    // The editor may be deleted in here, so callers return at once and read no member afterwards.
    if (onClose)
        onClose ();
}

void CustomChordEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto panel = panelBounds ();

    if (! panel.contains (e.position))
        return close ();

    // From here on the point is in panel coordinates, like the rectangles it is tested against.
    const auto at = e.position - panel.getPosition ();

    if (at.y < 28.0f)
    {
        dragging = true;
        lastDrag = e.position;
        return;
    }

    if (nameField.contains (at))
    {
        if (askName)
        {
            // The answer may come after the editor is deleted; a plain captured this would then
            // write to freed memory.
            juce::WeakReference<CustomChordEditor> self (this);
            askName (name,
                     [self] (const juce::String& entered)
                     {
                         if (self != nullptr)
                         {
                             self->name = entered;
                             self->repaint ();
                         }
                     });
        }
        return;
    }

    for (const auto& key : keys ())
        if (key.area.contains (at))
        {
            // A click on the root key changes nothing, so the root cannot be switched off here.
            if (key.interval == 0)
                return;

            // Toggles the interval and keeps the list ascending, the order it is saved in: {0, 7}
            // with a click on 4 becomes {0, 4, 7}, and a second click takes the 4 out again.
            const auto found = std::find (intervals.begin (), intervals.end (), key.interval);

            if (found != intervals.end ())
                intervals.erase (found);
            else
                intervals.push_back (key.interval);

            std::sort (intervals.begin (), intervals.end ());
            return repaint ();
        }

    if (checkRow.contains (at))
    {
        allowInversions = ! allowInversions;
        return repaint ();
    }

    if (cancelButton.contains (at))
    {
        // Reset before close, since this object may be gone after it.
        index = -1;
        return close ();
    }

    if (saveButton.contains (at) && canSave ())
    {
        CustomChord chord;
        chord.name = name;
        chord.intervals = intervals;
        chord.family = "Custom";
        chord.allowInversions = allowInversions;
        // The index to replace is kept in a local because index is reset before the callback runs.
        // onClose is not called on this path, so closing after a save is left to whoever receives
        // onSave.
        const int replaced = index;
        index = -1;
        if (onSave)
            onSave (chord, replaced);
    }
}

void CustomChordEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Adds just the step since the last event, so the panel moves with the pointer wherever on the
    // strip it was grabbed.
    offset += e.position - lastDrag;
    lastDrag = e.position;
    repaint ();
}

void CustomChordEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void CustomChordEditor::paint (juce::Graphics& g)
{
    drawCustomChordEditor (g);
}

void CustomChordEditor::drawCustomChordEditor (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x99000000));
    const auto panel = panelBounds ();
    const auto accent = Theme::get ().accent ();
    // Two steps of lightening from the accent: a channel of 100 becomes 120 in tint and 151 in
    // lighter.
    const auto tint = towardsWhite (accent, 0.86956525f);
    const auto lighter = towardsWhite (tint, 0.7692308f);
    const float X = panel.getX (), Y = panel.getY ();
    const auto at = [X, Y] (float x, float y, float w, float h) { return juce::Rectangle<float> (X + x, Y + y, w, h); };

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), X, Y, juce::Colour (0xF2060A12), X,
                                             panel.getBottom (), false));
    g.fillRoundedRectangle (panel, 3.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (panel.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (at (3.0f, 0.0f, panelWidth - 6.0f, 1.0f));

    g.setFont (appBoldFont (16.0f));
    g.setColour (juce::Colours::white);
    g.drawText (index == -1 ? "Create Custom Chord" : "Edit Custom Chord", at (20.0f, 16.0f, 270.0f, 20.0f),
                juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0x28FFFFFF));

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse (X + 310.0f + 8.0f * (float) i, Y + 26.0f + 6.0f * (float) j, 2.5f, 2.5f);

    const auto caption = [&] (const juce::String& text, juce::Rectangle<float> r)
    {
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawText (text, r, juce::Justification::centredLeft, true);
    };

    caption ("Name", at (20.0f, 44.0f, 300.0f, 14.0f));
    const auto field = nameField.translated (X, Y);
    g.setColour (juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (field, 3.0f);
    g.setColour (juce::Colour (0xFF252530));
    g.drawRoundedRectangle (field, 3.0f, 1.0f);
    g.setFont (appFont (12.0f));
    g.setColour (name.isEmpty () ? juce::Colour (0xFF64748B) : juce::Colours::white);
    g.drawText (name.isEmpty () ? juce::String ("Enter chord name...") : name, at (28.0f, 60.0f, 284.0f, 26.0f),
                juce::Justification::centredLeft, true);
    caption ("Intervals (click to toggle)", at (20.0f, 94.0f, 300.0f, 14.0f));

    const auto chosen = [this] (int interval)
    { return std::find (intervals.begin (), intervals.end (), interval) != intervals.end (); };
    auto all = keys ();

    // White keys under the black ones.
    for (auto it = all.rbegin (); it != all.rend (); ++it)
    {
        const auto& key = *it;
        const auto r = key.area.translated (X, Y);
        // The root is drawn as chosen even when the list lacks it.
        const bool root = key.interval == 0, on = root || chosen (key.interval);

        if (! key.black)
        {
            g.setColour (root ? tint.withMultipliedAlpha (0.3f)
                         : on ? tint.withMultipliedAlpha (0.5f)
                              : juce::Colour (0xFFE2E8F0));
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (on ? tint : juce::Colour (0xFF94A3B8));
            g.drawRoundedRectangle (r, 2.0f, on ? 1.5f : 0.5f);

            if (on)
            {
                g.setFont (appBoldFont (8.0f));
                g.setColour (root ? tint : juce::Colour (0xFF1A2236));
                g.drawText (juce::String (key.interval), r.withTop (r.getBottom () - 14.0f),
                            juce::Justification::centred, false);
            }
        }
        else
        {
            g.setColour (on ? tint : juce::Colour (0xFF1A2236));
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (on ? lighter : juce::Colour (0xFF2D3A52));
            g.drawRoundedRectangle (r, 2.0f, 1.0f);

            if (on)
            {
                g.setFont (appBoldFont (7.0f));
                g.setColour (juce::Colours::white);
                g.drawText (juce::String (key.interval),
                            juce::Rectangle<float> (r.getX (), r.getY () + 26.0f, 12.0f, 12.0f),
                            juce::Justification::centred, false);
            }
        }
    }

    // Sorts a copy: open takes the intervals in the order given, and painting must not change the
    // state.
    auto sorted = intervals;
    std::sort (sorted.begin (), sorted.end ());
    juce::StringArray texts;
    for (const int i : sorted)
        texts.add (juce::String (i));
    caption ("Intervals: " + texts.joinIntoString (", "), at (20.0f, 184.0f, 300.0f, 14.0f));

    const auto box = at (20.0f, 204.0f, 14.0f, 14.0f);
    g.setColour (juce::Colour (0xFF1A2236));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (allowInversions ? tint : juce::Colour (0xFF2D3A52));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    if (allowInversions)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX () + 3.0f, box.getY () + 7.0f);
        tick.lineTo (box.getX () + 6.0f, box.getY () + 10.0f);
        tick.lineTo (box.getX () + 11.0f, box.getY () + 4.0f);
        g.setColour (tint);
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }

    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.drawText ("Allow inversions", at (40.0f, 204.0f, 120.0f, 14.0f), juce::Justification::centredLeft, false);

    const auto cancel = cancelButton.translated (X, Y);
    g.setColour (juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (cancel, 3.0f);
    g.setColour (juce::Colour (0xFF252530));
    g.drawRoundedRectangle (cancel, 3.0f, 1.0f);
    g.setFont (appFont (12.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText ("Cancel", cancel, juce::Justification::centred, false);

    const auto save = saveButton.translated (X, Y);
    // The same test guards the click in mouseDown, so the button's look and its effect agree.
    const bool enabled = canSave ();
    g.setColour (enabled ? tint.withAlpha ((juce::uint8) 76) : juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (save, 3.0f);
    g.setColour (enabled ? tint : juce::Colour (0xFF252530));
    g.drawRoundedRectangle (save, 3.0f, enabled ? 1.5f : 0.5f);
    g.setFont (enabled ? appBoldFont (12.0f) : appFont (12.0f));
    g.setColour (enabled ? tint : juce::Colour (0xFF64748B));
    g.drawText ("Save", save, juce::Justification::centred, false);
}

} // namespace quirkstave
