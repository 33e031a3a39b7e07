/*
 * Shows a panel in which each listed note can take a just ratio from another listed note, and
 * hands the outcome to a callback as a vector of edits. The rows vector is the shared state: the
 * text fields and choosers write to it, and the cents column, the Apply button and the final edits
 * are worked out from it. Rows, fields, choosers and painted lines are matched by index, so rows
 * must keep its order and size once the constructor has run. Apply and Cancel both pass the
 * finished flag, so no more than one of the two callbacks runs, and only once. Painting and hit
 * tests take their rectangles from the same functions, which keeps them in step.
 */
#include "gui/tools/tuning/JiRatioDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Rounded to whole pixels, so that the painted stripes and the child fields, both placed at
// multiples of it, line up down the list.
int rowHeight ()
{
    return juce::roundToInt (32.0f * currentUiScale ());
}

bool light ()
{
    return Theme::get ().isLight ();
}

juce::Colour scaled (juce::Colour c, float k)
{
    // The clamp comes before the cast because a factor above 1 can pass 255, which an 8-bit
    // channel cannot hold. Alpha is kept as it was.
    return juce::Colour ((juce::uint8) juce::jlimit (0.0f, 255.0f, c.getRed () * k),
                         (juce::uint8) juce::jlimit (0.0f, 255.0f, c.getGreen () * k),
                         (juce::uint8) juce::jlimit (0.0f, 255.0f, c.getBlue () * k), c.getAlpha ());
}

juce::Colour towardsWhite (juce::Colour c, float k)
{
    // Shrinks the distance to white: with k = 0.9259 a channel of 200 becomes 255 - 55 * 0.9259,
    // which is cut to 204. A k within 0..1 keeps the result in range.
    const auto f = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) * k); };
    return juce::Colour (f (c.getRed ()), f (c.getGreen ()), f (c.getBlue ()), c.getAlpha ());
}

juce::Colour shaded ()
{
    return Theme::get ().shadedBackground ();
}
} // namespace

JiRatioDialog::JiRatioDialog (std::vector<Row> shown) : rows (std::move (shown))
{
    setWantsKeyboardFocus (true);
    // The false keeps ownership here: list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);

    for (int i = 0; i < (int) rows.size (); ++i)
    {
        auto field = std::make_unique<juce::TextEditor> ();
        styleRatioField (*field);
        // Sent without a change message, as the row already holds this text.
        field->setText (rows[(size_t) i].ratioText, false);
        // Captures the index rather than a pointer to the row or field, and looks both up when the
        // text changes.
        field->onTextChange = [this, i]
        {
            rows[(size_t) i].ratioText = ratioFields[(size_t) i]->getText ();
            list.repaint ();
            // Two repaints are needed: the list redraws the cents text, and the dialog redraws
            // Apply, whose colour depends on whether the rows are valid.
            repaint ();
        };
        field->onReturnKey = [this] { apply (); };
        field->onEscapeKey = [this] { cancel (); };
        list.addAndMakeVisible (*field);
        ratioFields.push_back (std::move (field));

        auto chooser = std::make_unique<juce::ComboBox> ();
        chooser->addItem (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94  (a root)")), 1);
        // Item ids are the row plus 2, since ComboBox keeps 0 for no selection and 1 is the root
        // entry: row 0 is id 2. A note is not offered as its own root, and a row without a label
        // is left out because ComboBox items need a text.
        for (int j = 0; j < (int) rows.size (); ++j)
            if (j != i && rows[(size_t) j].label.isNotEmpty ())
                chooser->addItem (rows[(size_t) j].label, j + 2);
        const int root = rows[(size_t) i].rootRow;
        chooser->setSelectedId (root < 0 ? 1 : root + 2, juce::dontSendNotification);
        const auto text = light () ? juce::Colour (0xff111111) : juce::Colours::white;
        chooser->setColour (juce::ComboBox::backgroundColourId,
                            light () ? scaled (shaded (), 0.9434f) : juce::Colour (0xff070b13));
        chooser->setColour (juce::ComboBox::outlineColourId,
                            light () ? Theme::get ().raisedBackground () : juce::Colour (0xff334155));
        chooser->setColour (juce::ComboBox::textColourId, text);
        chooser->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff94a3b8));
        chooser->onChange = [this, i] { chooseRoot (i); };
        list.addAndMakeVisible (*chooser);
        rootChoosers.push_back (std::move (chooser));
    }
}

JiRatioDialog::~JiRatioDialog ()
{
    // Detaches the list while both objects still exist, so the viewport is not left pointing at a
    // destroyed component, whatever the order of the members.
    viewport.setViewedComponent (nullptr, false);
}

void JiRatioDialog::styleRatioField (juce::TextEditor& field)
{
    const auto accent = Theme::get ().accent ();
    field.setFont (appFont (14.0f));
    field.setIndents (8, 4);
    field.setTextToShowWhenEmpty ("-", juce::Colour (0xff64748b));
    field.setColour (juce::TextEditor::backgroundColourId,
                     light () ? scaled (shaded (), 0.9434f) : juce::Colour (0xff070b13));
    field.setColour (juce::TextEditor::outlineColourId,
                     light () ? Theme::get ().raisedBackground () : juce::Colour (0xff334155));
    field.setColour (juce::TextEditor::textColourId, light () ? juce::Colour (0xff111111) : juce::Colours::white);
    // The cast picks the withAlpha overload that takes 0..255; the float one expects 0..1.
    field.setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha ((juce::uint8) 0xcc));
    field.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    field.setColour (juce::CaretComponent::caretColourId, accent);
}

void JiRatioDialog::chooseRoot (int i)
{
    auto& row = rows[(size_t) i];
    const int id = rootChoosers[(size_t) i]->getSelectedId ();
    // Id 5 means row 3; both the root entry, 1, and no selection, 0, become -1.
    row.rootRow = id > 1 ? id - 2 : -1;
    // A ratio is suggested only into an empty or blank field, so one that was typed survives a
    // change of root.
    if (row.rootRow >= 0 && row.ratioText.trim ().isEmpty ())
    {
        row.ratioText = suggestJustRatio (row.pitch - rows[(size_t) row.rootRow].pitch);
        // The field is updated without a message, so its onTextChange does not run; that is why
        // the row's text is written first and the repaints follow below.
        ratioFields[(size_t) i]->setText (row.ratioText, false);
    }
    list.repaint ();
    repaint ();
}

bool JiRatioDialog::allRowsValid () const
{
    int n = 0, d = 0;
    // A row without a root passes whatever its field holds, since its ratio is not used. The
    // parsed numbers are dropped here; only success counts.
    return std::all_of (rows.begin (), rows.end (),
                        [&] (const Row& r) { return r.rootRow < 0 || parseJustRatio (r.ratioText, n, d); });
}

void JiRatioDialog::apply ()
{
    // The Return key gets here without looking at the button's state, so the validity test has to
    // be made here too. A refused apply leaves the dialog open for further typing.
    if (finished || ! allRowsValid ())
        return;
    // Set ahead of the callback, so a second apply or cancel that arrives during it does nothing.
    finished = true;
    std::vector<jilink::Edit> edits;
    for (const auto& r : rows)
    {
        // Rows without a root are sent as well, carrying just the note id and the defaults of
        // Edit, so the receiver gets one entry per row in row order.
        jilink::Edit e;
        e.noteId = r.noteId;
        if (r.rootRow >= 0)
        {
            int n = 1, d = 1;
            // The result can be ignored because allRowsValid has just accepted the same text.
            parseJustRatio (r.ratioText, n, d);
            e.rootId = rows[(size_t) r.rootRow].noteId;
            e.num = n;
            e.den = d;
        }
        edits.push_back (e);
    }
    if (onApply)
        onApply (std::move (edits));
}

void JiRatioDialog::cancel ()
{
    if (finished)
        return;
    finished = true;
    if (onCancel)
        onCancel ();
}

juce::String JiRatioDialog::centsText (int i) const
{
    const auto& r = rows[(size_t) i];
    // List::paint compares against this text and the "not a ratio" below to pick a colour, so a
    // change of wording must be made there too.
    if (r.rootRow < 0)
        return "root";
    int n = 0, d = 0;
    if (! parseJustRatio (r.ratioText, n, d))
        return "not a ratio";
    // The cast prevents an integer division: 3/2 gives 1200 * log2(1.5), shown as 702.0, where
    // integers would give 1 and thus 0.0.
    return juce::String (1200.0 * std::log2 ((double) n / d), 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
}

float JiRatioDialog::listHeight () const
{
    const float s = currentUiScale ();
    // Tall enough for one row at least and ten at most; from the eleventh row on the viewport
    // scrolls.
    return juce::jlimit (32 * s, 320 * s, (float) rows.size () * 32 * s);
}

juce::Rectangle<float> JiRatioDialog::panelBounds () const
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), Hh = (float) getHeight ();
    const float w = std::min (W - 40.0f, 520 * s);
    // 104 units above the list hold the title, the hint and the column headings; the 70 below hold
    // the buttons.
    const float h = listHeight () + 104 * s + 70 * s;
    // Sits a little above the middle, and at least 10 pixels from the top. At scale 1 in 800 x 600
    // with four rows, the height is 128 + 174 = 302, the left edge 140 and the top 298 * 0.45 =
    // 134.1.
    return {(W - w) / 2.0f, std::max (10.0f, (Hh - h) * 0.45f), w, h};
}

juce::Rectangle<float> JiRatioDialog::applyButtonBounds () const
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    return {p.getRight () - 18 * s - 108 * s, p.getBottom () - 50 * s, 108 * s, 32 * s};
}

juce::Rectangle<float> JiRatioDialog::cancelButtonBounds () const
{
    const float s = currentUiScale ();
    const auto a = applyButtonBounds ();
    // Placed from the Apply button: 96 to the left with a width of 86 leaves a gap of 10 between
    // them.
    return {a.getX () - 96 * s, a.getY (), 86 * s, a.getHeight ()};
}

void JiRatioDialog::resized ()
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    viewport.setBounds (
        juce::Rectangle<float> (p.getX () + 18 * s, p.getY () + 104 * s, p.getWidth () - 36 * s, listHeight ())
            .toNearestInt ());
    const int content = list.contentHeight ();
    // When the rows do not fit, 10 pixels are given up so that the 8-pixel scroll bar does not
    // cover the cents column. Otherwise the list fills the viewport's height.
    list.setSize (viewport.getWidth () - (content > viewport.getHeight () ? 10 : 0),
                  std::max (viewport.getHeight (), content));
}

std::array<float, 4> JiRatioDialog::List::columnEdges () const
{
    const float W = std::max (300.0f, (float) getWidth ());
    // The same fractions and the minimum width of 300 are written out again in List::resized and
    // List::paint; all three must change together or the headings drift from the columns.
    return {0.0f, 0.2f * W, 0.44f * W, 0.8f * W};
}

int JiRatioDialog::List::contentHeight () const
{
    return (int) dialog.rows.size () * rowHeight ();
}

void JiRatioDialog::List::resized ()
{
    const int h = rowHeight ();
    const float W = std::max (300.0f, (float) getWidth ());
    for (int i = 0; i < (int) dialog.rows.size (); ++i)
    {
        // The 10 pixels taken off the width form the gap to the next column. At a width of 400 the
        // ratio field runs from 80 to 166 and the chooser from 176 to 310.
        dialog.ratioFields[(size_t) i]->setBounds (
            juce::Rectangle<float> (0.2f * W, (float) (i * h + 3), 0.24f * W - 10, (float) (h - 6)).toNearestInt ());
        dialog.rootChoosers[(size_t) i]->setBounds (
            juce::Rectangle<float> (0.44f * W, (float) (i * h + 3), 0.36f * W - 10, (float) (h - 6)).toNearestInt ());
    }
}

void JiRatioDialog::List::paint (juce::Graphics& g)
{
    const int h = rowHeight ();
    const float W = std::max (300.0f, (float) getWidth ());
    const bool isLight = light ();
    for (int i = 0; i < (int) dialog.rows.size (); ++i)
    {
        const float y = (float) (i * h);
        if (i % 2 == 1)
        {
            g.setColour ((isLight ? juce::Colours::black : juce::Colours::white).withAlpha (0.03f));
            g.fillRect (0.0f, y, (float) getWidth (), (float) h);
        }
        g.setColour (isLight ? Theme::get ().textColour () : juce::Colour (0xffe2e8f0));
        g.setFont (appBoldFont (13.0f));
        g.drawText (dialog.rows[(size_t) i].label,
                    juce::Rectangle<float> (0, y, std::max (0.0f, 0.2f * W - 6), (float) h),
                    juce::Justification::centredLeft, true);
        const auto cents = dialog.centsText (i);
        // Grey marks a root and red a text that does not parse; a real cents value takes the
        // theme's secondary colour or a lighter grey.
        g.setColour (cents == "root"          ? juce::Colour (0xff64748b)
                     : cents == "not a ratio" ? juce::Colour (0xfff87171)
                     : isLight                ? Theme::get ().secondaryTextColour ()
                                              : juce::Colour (0xff94a3b8));
        g.setFont (appFont (12.5f));
        g.drawText (cents, juce::Rectangle<float> (0.8f * W, y, (float) getWidth () - 0.8f * W, (float) h),
                    juce::Justification::centredLeft, true);
    }
}

void JiRatioDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto p = panelBounds ();
    const bool isLight = light ();
    const auto accent = Theme::get ().accent ();
    // Dims the whole component around the panel; a click on that area cancels.
    g.fillAll (juce::Colour (isLight ? 0x66000000 : 0xb8060a12));
    const auto top = isLight ? towardsWhite (shaded (), 0.9259f) : juce::Colour (0xf20e1220);
    const auto bottom = isLight ? scaled (shaded (), 0.9615f) : juce::Colour (0xf2060a12);
    g.setGradientFill (juce::ColourGradient (top, 0, p.getY (), bottom, 0, p.getBottom (), false));
    g.fillRoundedRectangle (p, 6.0f);
    g.setColour (isLight ? Theme::get ().raisedBackground () : juce::Colour (0xff334155));
    g.drawRoundedRectangle (p.reduced (0.5f), 6.0f, 1.0f);

    // The same inset of 18 as the viewport's left edge in resized, so the headings below, offset
    // by the list's column edges, stand over their columns.
    const float tx = p.getX () + 18 * s, tw = p.getWidth () - 36 * s;
    g.setColour (isLight ? juce::Colour (0xff111111) : juce::Colours::white);
    g.setFont (appBoldFont (18.0f));
    g.drawText ("Tune from... (just ratios)", juce::Rectangle<float> (tx, p.getY () + 14 * s, tw, 24 * s),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (isLight ? 0xff555555 : 0xff94a3b8));
    g.setFont (appFont (13.0f));
    g.drawFittedText ("Tune each note from another by any ratio (6/5, 19/16, 7/4...). It follows its root from then "
                      "on: move or retune the root and it moves too. A note with no \"from\" is a root.",
                      juce::Rectangle<float> (tx, p.getY () + 42 * s, tw, 34 * s).toNearestInt (),
                      juce::Justification::topLeft, 2);
    g.setColour (juce::Colour (isLight ? 0xff555555 : 0xff64748b));
    g.setFont (appBoldFont (10.5f));
    const auto edges = list.columnEdges ();
    const char* const headers[4] = {"NOTE", "RATIO", "FROM", "CENTS"};
    for (int c = 0; c < 4; ++c)
        g.drawText (headers[c], juce::Rectangle<float> (tx + edges[(size_t) c], p.getY () + 84 * s, 80 * s, 14 * s),
                    juce::Justification::centredLeft, false);

    const auto cancelArea = cancelButtonBounds ();
    g.setColour (hoverButton == 1 ? (isLight ? juce::Colour (0xff111111) : juce::Colours::white)
                                  : juce::Colour (isLight ? 0xff555555 : 0xff64748b));
    g.setFont (appFont (12.5f));
    g.drawText ("Cancel", cancelArea, juce::Justification::centred, false);

    const bool valid = allRowsValid ();
    const auto base = valid ? accent : juce::Colour (0xff334155);
    // Hovering brightens the button only while it can be used: u = 0 makes the top of the gradient
    // the full accent, and 0.15 scales it by 1 / 1.15, about 0.87.
    const float u = hoverButton == 2 && valid ? 0.0f : 0.15f;
    const auto applyArea = applyButtonBounds ();
    g.setGradientFill (juce::ColourGradient (scaled (base, 1.0f / (1.0f + u)), 0, applyArea.getY (),
                                             scaled (base, 2.0f / 3.0f), 0, applyArea.getBottom (), false));
    g.fillRoundedRectangle (applyArea, 5.0f);
    g.setColour (scaled (base, 1.0f / 1.55f));
    g.drawRoundedRectangle (applyArea.reduced (0.5f), 5.0f, 0.8f);
    g.setColour (valid ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (13.0f));
    g.drawText ("Apply", applyArea, juce::Justification::centred, false);
}

bool JiRatioDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const bool plain = ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ();
    if (plain && key.getKeyCode () == juce::KeyPress::escapeKey)
        cancel ();
    else if (plain && key.getKeyCode () == juce::KeyPress::returnKey)
        apply ();
    // Keys are reported as used even when nothing was done, so they do not travel on to parent
    // components while the dialog has the focus.
    return true;
}

void JiRatioDialog::mouseMove (const juce::MouseEvent& e)
{
    // 1 is Cancel and 2 is Apply, the same numbers that paint tests. The stored value is compared
    // first, so a repaint happens only when the pointer enters or leaves a button.
    const int hover = cancelButtonBounds ().contains (e.position)  ? 1
                      : applyButtonBounds ().contains (e.position) ? 2
                                                                   : 0;
    if (hover == hoverButton)
        return;
    hoverButton = hover;
    setMouseCursor (hover != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void JiRatioDialog::mouseExit (const juce::MouseEvent&)
{
    // Leaving the component may come without a last move outside the button, so the highlight is
    // cleared here.
    if (hoverButton != 0)
    {
        hoverButton = 0;
        repaint ();
    }
}

void JiRatioDialog::mouseDown (const juce::MouseEvent& e)
{
    // A press on Apply with an invalid row does nothing, since apply refuses it. Outside the panel
    // a press counts as Cancel, and elsewhere inside it has no effect.
    if (applyButtonBounds ().contains (e.position))
        apply ();
    else if (cancelButtonBounds ().contains (e.position) || ! panelBounds ().contains (e.position))
        cancel ();
}

} // namespace quirkstave
