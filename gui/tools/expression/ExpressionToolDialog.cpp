/*
 * Keeps one expression spec in step with its curve editors, sliders, number fields and hand-drawn
 * segments. A user action writes into spec, then as a rule syncControls pushes the values back to
 * the widgets without notifications, and notifyChanged marks the edit and calls onChange. The
 * curve editors take part through their own onChange callbacks, which setPointsQuietly detaches
 * while it loads points. LocalHistory keeps snapshots of spec and the preset highlights, and goes
 * back through restoreSnap. Applying, baking, grouping and lane switches are handed to the owner
 * through callbacks.
 */
#include "gui/tools/expression/ExpressionToolDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"
#include "tools/expression/ExpressionPresets.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Bounds in beats for the repeat period spec.lb. Sliders, typed text and the length guessed from
// the notes are clamped to them, which also keeps the period above zero.
constexpr double minPeriod = 1.0 / 64.0, maxPeriod = 64.0;

// Rounds a cycle count to the nearest quarter and keeps it within 0.25 to 128, the same grid as
// timesSlider. For example 2.3 becomes 9.2 quarters, rounds to 9 and gives 2.25, while 0.1 rounds
// to 0 and is lifted to 0.25.
double quarterCycles (double v)
{
    return juce::jlimit (0.25, 128.0, std::round (v * 4.0) / 4.0);
}

/** Only the digits and points of a typed value. */
juce::String numericPart (const juce::String& text)
{
    // A minus sign is dropped too, so "-50%" reads as 50. Text without digits can come out empty,
    // which the callers handle as no value.
    return text.retainCharacters ("0123456789.");
}

// The editors and preset buttons take a vector, while the spec and the preset functions use
// AutomationCurve, so the points are copied across.
std::vector<AutomationPoint> asPoints (const AutomationCurve& curve)
{
    return {curve.begin (), curve.end ()};
}
} // namespace

// One flag shared by all dialogs for the life of the process. The constructor reads it and the
// Advanced toggle in segmentClick writes it, so a new dialog opens the way the last one was left.
bool& ExpressionToolDialog::lastAdvancedOpen () noexcept
{
    static bool open = false;
    return open;
}

//==============================================================================
void ExpressionToolDialog::LocalHistory::commit (bool force)
{
    // Turns the edits since the last commit into one undo step. The state pushed is baseline, the
    // snapshot from before those edits, because by now the live state already contains them.
    if (! capture)
        return;
    // The first call only records a starting point. There is no earlier state to go back to, so no
    // step is pushed, and an edit made before this moment becomes part of the baseline.
    if (! initialised)
    {
        baseline = capture ();
        initialised = true;
        pending = false;
        return;
    }
    // While a mouse button is held the edit stays pending, so a whole drag ends up as one step
    // instead of many. Passing force commits regardless of the button.
    if (! pending || (anyMouseButtonDown () && ! force))
        return;
    undoStack.push_back (baseline);
    // The oldest step goes first once maxSteps is exceeded, so the stack stays bounded.
    if (undoStack.size () > maxSteps)
        undoStack.erase (undoStack.begin ());
    // A new edit starts another branch, so the undone states no longer follow from the current
    // one.
    redoStack.clear ();
    baseline = capture ();
    pending = false;
    if (changed)
        changed ();
}

// Serves both directions: the state being left goes onto one stack and the state to show comes off
// the other. Returns false and changes nothing on the stacks itself when there is nothing to go
// to.
bool ExpressionToolDialog::LocalHistory::step (std::vector<Snap>& from, std::vector<Snap>& to)
{
    // Pending edits are committed before the stack is tested. That may fill the undo stack, making
    // a fresh edit undoable at once, or clear the redo stack, so the emptiness test has to come
    // after it.
    commit (false);
    if (from.empty () || ! initialised || ! restore)
        return false;
    to.push_back (baseline);
    baseline = from.back ();
    from.pop_back ();
    // restore ends in notifyChanged, which would otherwise mark the restored state as a new edit.
    // The flag suppresses that, and pending is cleared as well.
    restoring = true;
    restore (baseline);
    pending = false;
    restoring = false;
    // Captured again from the dialog, so the baseline matches what restore really left there.
    baseline = capture ();
    return true;
}

//==============================================================================
ExpressionToolDialog::ExpressionToolDialog ()
{
    // The hooks are set before start, since commit does nothing without capture and step refuses
    // to run without restore.
    history.capture = [this] { return captureSnap (); };
    history.restore = [this] (const Snap& snap) { restoreSnap (snap); };
    history.changed = [this]
    {
        if (onHistoryChanged)
            onHistoryChanged ();
    };
    history.start ();

    // The three editors share grid, margins and panning, and are added hidden. setCurveTab later
    // shows the one that belongs to the active tab.
    for (auto* editor : {&shapeEditor, &depthEditor, &speedEditor})
    {
        editor->tiedEndpoints = false;
        editor->gridColumns = 8;
        editor->gridRows = 4;
        editor->marginY = 0.22f;
        editor->marginX = 0.03f;
        editor->panEnabled = true;
        editor->showTieButton = false;
        addChildComponent (*editor);
    }
    // The shape swings both ways around zero, while depth and speed are factors from 0 to 1.
    shapeEditor.minValue = -1.0;
    shapeEditor.maxValue = 1.0;
    shapeEditor.showTieButton = true;
    depthEditor.minValue = speedEditor.minValue = 0.0;
    depthEditor.maxValue = speedEditor.maxValue = 1.0;
    depthEditor.topLabel = juce::String::fromUTF8 ("\xc3\x97") + "1  (full depth)";
    depthEditor.bottomLabel = juce::String::fromUTF8 ("\xc3\x97") + "0";
    speedEditor.topLabel = "1x rate";
    speedEditor.bottomLabel = "stopped";

    // spec needs its defaults before the preset and curve setup below, because setPointsQuietly
    // and syncControls read from it.
    spec = defaultExpressionToolSpec (0);
    advancedOpen = lastAdvancedOpen ();

    for (int i = 0; i < 9; ++i)
        shapePresets[(size_t) i].setShape (asPoints (shapePresetPoints (i)), false);
    for (int i = 0; i < 5; ++i)
        curvePresets[(size_t) i].setShape (asPoints (depthPresetPoints (i)), true);

    flipVerticalButton.glyph = 'V';
    flipHorizontalButton.glyph = 'H';
    nudgeLeftButton.glyph = '<';
    nudgeRightButton.glyph = '>';

    for (auto* slider : {&timesSlider, &depthSlider, &everySlider})
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&sliderLook);
        addChildComponent (*slider);
    }
    timesSlider.setRange (0.25, 128.0, 0.25);
    // This skew puts 8 cycles at the middle of the track: (8 - 0.25) / (128 - 0.25) raised to the
    // factor gives 0.5. Without it, counts up to 8 would share about 6 percent of the width.
    timesSlider.setSkewFactor (std::log (0.5) / std::log ((8.0 - 0.25) / (128.0 - 0.25)));
    timesSlider.setDoubleClickReturnValue (true, 1.0);
    depthSlider.setRange (0.0, 100.0, 1.0);
    depthSlider.setDoubleClickReturnValue (true, 100.0);
    // The slider holds an index into the 16 entries of periodLadder, not a length in beats. A
    // ladder of another size needs changes here, in sliderMoved and in syncControls.
    everySlider.setRange (0.0, 15.0, 1.0);
    everySlider.setDoubleClickReturnValue (true, 3.0);
    // timesSlider and everySlider stay hidden here because syncControls shows one or the other
    // according to everyMode.
    depthSlider.setVisible (true);

    for (auto* field : {&repeatField, &depthField})
    {
        field->setFont (appBoldFont (15.0f).withExtraKerningFactor (0.01f));
        field->setColour (juce::Label::textColourId, juce::Colour (0xFFE2E8F0));
        field->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF0F0F14));
        field->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFE2E8F0));
        field->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF3A3A48));
        field->setJustificationType (juce::Justification::centredRight);
        // A double click opens the field for typing; a single click does not.
        field->setEditable (false, true, false);
        addAndMakeVisible (*field);
    }

    nudgeLabel.setName ("nudgeLabel");
    flipLabel.setName ("flipLabel");
    nudgeLabel.setText ("Nudge:", juce::dontSendNotification);
    flipLabel.setText ("Flip:", juce::dontSendNotification);
    nudgeLabel.setTooltip ("Nudge the shape by 1/8 cycle - Shift-click: fine (1/64), Cmd/Ctrl-click: coarse (1/4)");
    for (auto* label : {&nudgeLabel, &flipLabel})
    {
        label->setFont (appFont (11.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
        label->setJustificationType (juce::Justification::centredRight);
        addChildComponent (*label);
    }

    fitButton.setGlowColour (juce::Colour (0xFF64748B));
    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    applyButton.setPrimary (true);
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    bakeButton.setGlowColour (juce::Colour (0xFFF59E0B));
    for (auto* b : {&removeGroupButton, &unlinkButton, &joinButton})
        b->setGlowColour (juce::Colour (0xFF64748B));
    for (auto* b : {&fitButton, &applyButton, &cancelButton, &bakeButton})
        addAndMakeVisible (*b);
    for (auto* b : {&removeGroupButton, &unlinkButton, &joinButton})
        addChildComponent (*b);

    // Callbacks are wired before the first points are loaded, and setPointsQuietly mutes the
    // editor callbacks while it runs, so building the dialog does not count as an edit there.
    // setCurveTab comes last because it sets visibility and ends in syncControls, which needs the
    // spec and widgets ready.
    wireControls ();
    setPointsQuietly ();
    setCurveTab (0);
}

ExpressionToolDialog::~ExpressionToolDialog ()
{
    // A juce component keeps a bare pointer to its look and feel, so the sliders let go of
    // sliderLook before either is destroyed.
    for (auto* slider : {&timesSlider, &depthSlider, &everySlider})
        slider->setLookAndFeel (nullptr);
}

void ExpressionToolDialog::wireControls ()
{
    for (int i = 0; i < 9; ++i)
    {
        addChildComponent (shapePresets[(size_t) i]);
        shapePresets[(size_t) i].onClick = [this, i] { pickShapePreset (i); };
    }
    for (int i = 0; i < 5; ++i)
    {
        addChildComponent (curvePresets[(size_t) i]);
        curvePresets[(size_t) i].onClick = [this, i] { pickCurvePreset (i); };
    }
    for (auto* b : {&flipVerticalButton, &flipHorizontalButton, &nudgeLeftButton, &nudgeRightButton})
        addChildComponent (*b);
    // The handler does not write spec.XS itself; new points reach the spec through
    // shapeEditor.onChange. The preset highlight is cleared because the flipped curve is no longer
    // the preset as picked.
    flipVerticalButton.onClick = [this]
    {
        shapeEditor.invertValues ();
        shapePresetIndex = -1;
        syncControls ();
    };
    flipHorizontalButton.onClick = [this]
    {
        shapeEditor.reverseTime ();
        shapePresetIndex = -1;
        syncControls ();
    };
    nudgeLeftButton.onClick = [this] { nudgeShape (-1, juce::ModifierKeys::getCurrentModifiers ()); };
    nudgeRightButton.onClick = [this] { nudgeShape (1, juce::ModifierKeys::getCurrentModifiers ()); };
    fitButton.onClick = [this] { fitViews (); };

    for (auto* slider : {&timesSlider, &depthSlider, &everySlider})
        slider->onValueChange = [this, slider] { sliderMoved (*slider); };

    depthField.onTextChange = [this] { typeDepth (depthField.getText ()); };
    repeatField.onTextChange = [this] { typeRepeat (repeatField.getText ()); };

    // An edited curve is copied into the spec here. These callbacks skip syncControls, since the
    // editor already shows the points.
    shapeEditor.onChange = [this]
    {
        spec.XS = shapeEditor.points;
        notifyChanged ();
    };
    depthEditor.onChange = [this]
    {
        spec.XD = depthEditor.points;
        notifyChanged ();
    };
    speedEditor.onChange = [this]
    {
        spec.XV = speedEditor.points;
        notifyChanged ();
    };

    applyButton.onClick = [this]
    {
        if (onApply)
            onApply ();
    };
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel ();
    };
    bakeButton.onClick = [this]
    {
        if (onBake)
            onBake ();
    };
    removeGroupButton.onClick = [this]
    {
        if (onRemoveGroup)
            onRemoveGroup ();
    };
    joinButton.onClick = [this]
    {
        if (onJoinGroupMenu)
            onJoinGroupMenu (&joinButton);
    };
    unlinkButton.onClick = [this] { pressUnlink (); };
}

//==============================================================================
void ExpressionToolDialog::sliderMoved (juce::Slider& slider)
{
    if (&slider == &timesSlider)
        spec.cy = quarterCycles (slider.getValue ());
    else if (&slider == &everySlider)
    {
        // The slider position picks a ladder entry, which is then clamped to the allowed period.
        // Setting periodTyped marks the period as the user's choice, so segmentClick will not
        // replace it with one derived from the note lengths.
        const int index = juce::jlimit (0, 15, (int) slider.getValue ());
        spec.lb = juce::jlimit (minPeriod, maxPeriod, periodLadder[index]);
        periodTyped = true;
    }
    else
        spec.dp = juce::jlimit (0.0, 1.0, slider.getValue () / 100.0);
    // The slider already stands where the user put it, so only the text fields are refreshed here,
    // not the whole set of controls.
    refreshNumberFields ();
    repaint ();
    notifyChanged ();
}

// Reads the text as a percentage: "40%" gives 0.4, and "150" is clamped to 1. Without any digits
// the field returns to the stored depth and nothing counts as changed.
void ExpressionToolDialog::typeDepth (const juce::String& text)
{
    const auto digits = numericPart (text);
    if (digits.isEmpty ())
    {
        refreshNumberFields ();
        return;
    }
    spec.dp = juce::jlimit (0.0, 1.0, digits.getDoubleValue () / 100.0);
    syncControls ();
    notifyChanged ();
}

// The same field holds a cycle count or a period, depending on everyMode. Input that gives no
// positive value puts the old text back and leaves the spec alone.
void ExpressionToolDialog::typeRepeat (const juce::String& text)
{
    if (! everyMode ())
    {
        // Here "3.1" becomes 3 cycles through quarterCycles. A zero or empty value is refused
        // rather than lifted to the minimum of 0.25.
        const double value = numericPart (text).getDoubleValue ();
        if (value > 0.0)
        {
            spec.cy = quarterCycles (value);
            syncControls ();
            notifyChanged ();
        }
        else
            refreshNumberFields ();
        return;
    }

    // A period can be typed as a fraction or number of beats, or as time at the current tempo.
    // "1/4" gives 0.25 beats; at 120 bpm "500ms" gives 500 * 120 / 60000 = 1 beat and "2s" gives
    // 4.
    const auto typed = text.trim ().toLowerCase ();
    double beats = 0.0;
    if (typed.containsChar ('/'))
    {
        const double numerator = numericPart (typed.upToFirstOccurrenceOf ("/", false, false)).getDoubleValue ();
        const double denominator = numericPart (typed.fromFirstOccurrenceOf ("/", false, false)).getDoubleValue ();
        // A zero denominator yields 0, which the check further down rejects.
        beats = denominator > 0.0 ? numerator / denominator : 0.0;
    }
    else
    {
        const double number = numericPart (typed).getDoubleValue ();
        // The "ms" suffix has to be tested first, since such text also ends in "s".
        if (typed.endsWith ("ms"))
            beats = number * tempoBpm / 60000.0;
        else if (typed.endsWith ("s"))
            beats = number * tempoBpm / 60.0;
        else
            beats = number;
    }

    if (beats > 0.0 && std::isfinite (beats))
    {
        periodTyped = true;
        spec.lb = juce::jlimit (minPeriod, maxPeriod, beats);
        syncControls ();
        notifyChanged ();
    }
    else
        refreshNumberFields ();
}

// Presets 5 to 8 also switch on lp and set an to 1, while 0 to 4 reset both, so a setting left by
// the previous preset does not linger.
void ExpressionToolDialog::pickShapePreset (int index)
{
    shapePresetIndex = index;
    spec.lp = index >= 5;
    spec.an = index >= 5 ? 1 : 0;
    spec.XS = shapePresetPoints (index);
    // The tie between the end points is updated from the new curve before the editor receives it,
    // so the editor does not handle these points under the old curve's rule.
    updateTiedEnds ();
    shapeEditor.setPoints (asPoints (spec.XS));
    syncControls ();
}

// One row of buttons serves the depth and speed tabs; curveTab decides which editor and which
// highlight the pick goes to.
void ExpressionToolDialog::pickCurvePreset (int index)
{
    if (curveTab == 1)
    {
        depthPresetIndex = index;
        depthEditor.setPoints (asPoints (depthPresetPoints (index)));
    }
    else
    {
        speedPresetIndex = index;
        speedEditor.setPoints (asPoints (depthPresetPoints (index)));
    }
    syncControls ();
}

// Moves the shape by a fraction of a cycle, with direction -1 for left and 1 for right. Shift wins
// when several modifiers are held: Shift gives 1/64, Cmd or Ctrl 1/4, otherwise 1/8.
void ExpressionToolDialog::nudgeShape (int direction, const juce::ModifierKeys& mods)
{
    const double step = mods.isShiftDown () ? 1.0 / 64.0 : mods.isCommandDown () || mods.isCtrlDown () ? 0.25 : 0.125;
    shapeEditor.shiftPhase (direction * step);
    shapePresetIndex = -1;
    syncControls ();
}

void ExpressionToolDialog::fitViews ()
{
    for (auto* editor : {&shapeEditor, &depthEditor, &speedEditor})
    {
        editor->resetView ();
        editor->repaint ();
    }
}

void ExpressionToolDialog::pressUnlink ()
{
    // The owner can say that the choice does not matter, in which case unlinking goes ahead at
    // once with true, the same value as "Keep how it sounds". With no such callback set, the menu
    // is shown.
    if (shouldOfferUnlinkChoice && ! shouldOfferUnlinkChoice ())
    {
        if (onUnlink)
            onUnlink (true);
        return;
    }
    juce::PopupMenu menu;
    menu.addItem (1, "Keep how it sounds");
    menu.addItem (2, selectedMembers == 1 ? "Fit the shape to this note" : "Fit the shape to these notes");
    // The menu answers later, when the dialog may be gone, so the callback checks a SafePointer. A
    // result of 0 means the menu was dismissed and nothing is unlinked.
    juce::Component::SafePointer<ExpressionToolDialog> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&unlinkButton),
                        [safe] (int result)
                        {
                            if (safe != nullptr && result > 0 && safe->onUnlink)
                                safe->onUnlink (result == 1);
                        });
}

void ExpressionToolDialog::laneMenuChosen (int itemId)
{
    // Menu ids are the lane plus one, because 0 is what a dismissed menu returns. Choosing the
    // current lane does nothing.
    const int lane = itemId - 1;
    if (itemId <= 0 || lane == spec.ln)
        return;
    // A request handler takes precedence, and onLaneSelected is the fallback. The spec is not
    // touched here; the lane itself changes in setLane.
    if (onLaneSwitchRequested)
        onLaneSwitchRequested (lane);
    else if (onLaneSelected)
        onLaneSelected (lane);
}

//==============================================================================
void ExpressionToolDialog::setLane (int lane)
{
    const int old = spec.ln;
    spec.ln = lane;
    // Lane 3 does not go with span 0, so span 1 is put in its place, and segmentClick refuses span
    // 0 there too. spanForced remembers that this was not the user's choice, so leaving the lane
    // can undo it.
    if (lane == 3)
    {
        if (spec.sp == 0)
        {
            spec.sp = 1;
            spanForced = true;
        }
        // Combine mode 2 is swapped for mode 0 with depth 0.3 on entering lane 3, after saving the
        // old values. Testing old keeps a repeated call for lane 3 from saving again.
        if (old != 3 && spec.cb == 2)
        {
            savedCombine = spec.cb;
            savedDepth = spec.dp;
            savedDirection = spec.dr;
            spec.cb = 0;
            spec.dp = 0.3;
            spec.dr = 0;
            combineSaved = true;
        }
    }
    else if (old == 3)
    {
        if (spanForced)
            spec.sp = 0;
        // The saved values return only if the three substitutes are still exactly in place. If the
        // user has since set the depth to 0.5, for instance, the current settings are kept.
        if (combineSaved && spec.cb == 0 && std::abs (spec.dp - 0.3) <= 1e-9 && spec.dr == 0)
        {
            spec.cb = savedCombine;
            spec.dp = savedDepth;
            spec.dr = savedDirection;
        }
        spanForced = combineSaved = false;
    }
    syncControls ();
    notifyChanged ();
}

// Replaces the whole spec and forgets what belonged to the old one: the lane 3 substitutes and the
// preset highlights. A loaded period counts as chosen when ft is 1. Loading ends in notifyChanged,
// so it is reported through onChange like an edit.
void ExpressionToolDialog::loadSettings (const ExpressionLayerSpec& settings)
{
    spec = settings;
    spanForced = combineSaved = false;
    shapePresetIndex = depthPresetIndex = speedPresetIndex = -1;
    periodTyped = spec.ft == 1;
    setPointsQuietly ();
    updateTiedEnds ();
    syncControls ();
    notifyChanged ();
}

void ExpressionToolDialog::setGroupInfo (bool isInGroup, int size, int selected, int joining, int number,
                                         bool othersExist)
{
    // Repeated calls with the same values stop here, which avoids a needless layout and repaint.
    if (isInGroup == inGroup && size == groupSize && selected == selectedMembers && joining == joiningCount
        && number == groupNumber && othersExist == otherGroupsExist)
        return;
    inGroup = isInGroup;
    groupSize = size;
    selectedMembers = selected;
    joiningCount = joining;
    groupNumber = number;
    otherGroupsExist = othersExist;

    removeGroupButton.setVisible (inGroup);
    // Unlink is offered only for a real part of the group: with a size of 4 it shows for 1 to 3
    // selected members, not for 0 or 4, and not while other notes are joining. The Join button
    // gives way whenever Unlink shows.
    const bool unlinkShown = inGroup && joiningCount == 0 && selectedMembers > 0 && selectedMembers < groupSize;
    unlinkButton.setText ("Unlink " + juce::String (selectedMembers));
    unlinkButton.setVisible (unlinkShown);
    joinButton.setVisible (otherGroupsExist && ! unlinkShown);
    resized ();
    repaint ();
}

// The common end of an edit. It flags unapplied work, which locks the other lanes in the lane
// menu, marks the history as pending unless a restore is running, and tells the owner last, when
// the flags are already set.
void ExpressionToolDialog::notifyChanged ()
{
    hasUnappliedChanges = true;
    if (! history.restoring)
        history.pending = true;
    repaint ();
    if (onChange)
        onChange ();
}

// Ties the first and last point of the shape when their values agree to within 1e-6. A curve with
// fewer than two points is never tied.
void ExpressionToolDialog::updateTiedEnds ()
{
    const auto& xs = spec.XS;
    shapeEditor.tiedEndpoints = xs.size () > 1 && std::abs (xs.front ().v - xs.back ().v) < 1e-6;
}

void ExpressionToolDialog::setPointsQuietly ()
{
    const std::pair<WaveformCanvas*, const AutomationCurve*> editors[] = {
        {&shapeEditor, &spec.XS}, {&depthEditor, &spec.XD}, {&speedEditor, &spec.XV}};
    for (const auto& [editor, curve] : editors)
    {
        // The callback is moved out while the points are set, so a change raised by the editor
        // cannot reach notifyChanged and pass for a user edit. It must be put back afterwards, or
        // later edits would no longer reach the spec.
        auto callback = std::move (editor->onChange);
        editor->onChange = nullptr;
        editor->setPoints (asPoints (*curve));
        editor->repaint ();
        editor->onChange = std::move (callback);
    }
}

// Tab 0 is the shape with its nine presets and the flip and nudge tools; tabs 1 and 2 are depth
// and speed, which share the five curve presets. syncControls then sets the highlight and colours
// for the tab.
void ExpressionToolDialog::setCurveTab (int tab)
{
    curveTab = juce::jlimit (0, 2, tab);
    shapeEditor.setVisible (curveTab == 0);
    depthEditor.setVisible (curveTab == 1);
    speedEditor.setVisible (curveTab == 2);
    for (auto& b : shapePresets)
        b.setVisible (curveTab == 0);
    for (auto* c : std::initializer_list<juce::Component*>{&flipVerticalButton, &flipHorizontalButton, &nudgeLeftButton,
                                                           &nudgeRightButton, &nudgeLabel, &flipLabel})
        c->setVisible (curveTab == 0);
    for (auto& b : curvePresets)
        b.setVisible (curveTab != 0);
    syncControls ();
}

// Pushes the spec into the widgets. Values are set with dontSendNotification, so refreshing a
// slider does not run sliderMoved and write a rounded value back into the spec.
void ExpressionToolDialog::syncControls ()
{
    timesSlider.setValue (spec.cy, juce::dontSendNotification);
    int nearest = 0;
    double best = 1e300;
    for (int i = 0; i < 16; ++i)
    {
        // Finds the ladder entry nearest to the period by ratio rather than by difference, so half
        // and double count as equally far. The floor of 1e-9 keeps log2 off zero, and a tie keeps
        // the earlier entry. spec.lb itself keeps its exact value.
        const double d = std::abs (std::log2 (std::max (spec.lb, 1e-9)) - std::log2 (periodLadder[i]));
        if (d < best - 1e-12)
            best = d, nearest = i;
    }
    everySlider.setValue (nearest, juce::dontSendNotification);
    timesSlider.setVisible (! everyMode ());
    everySlider.setVisible (everyMode ());

    // Packs the settings that call for a new layout into one number, so resized runs only when one
    // of them changes. Lane 3 with combine 2, span 1 and everyMode on gives 16 + 2 + 4 + 1 = 23.
    // Before the dialog has a width, the key is not stored, so the layout is still due later.
    const int key = (spec.ln == 3 ? 16 : 0) + (spec.cb == 2 ? 2 : 0) + 4 * spec.sp + (everyMode () ? 1 : 0);
    if (key != layoutKey && getWidth () > 0)
    {
        layoutKey = key;
        resized ();
    }

    depthSlider.setValue (spec.dp * 100.0, juce::dontSendNotification);
    refreshNumberFields ();

    for (int i = 0; i < 9; ++i)
        shapePresets[(size_t) i].selected = i == shapePresetIndex;
    const int curveSelected = curveTab == 2 ? speedPresetIndex : depthPresetIndex;
    for (int i = 0; i < 5; ++i)
        curvePresets[(size_t) i].selected = i == curveSelected;

    const auto laneColour = juce::Colour (expressionLaneColour (spec.ln));
    const auto depthColour = juce::Colour (expressionDepthColour);
    const auto speedColour = Theme::get ().accent2 ();
    shapeEditor.curveColour = laneColour;
    depthEditor.curveColour = depthColour;
    speedEditor.curveColour = speedColour;
    for (auto& b : shapePresets)
        b.accentColour = laneColour;
    for (auto& b : curvePresets)
        b.accentColour = curveTab == 2 ? speedColour : depthColour;

    // Rows follow spec.dr: 0 goes both ways, 1 only upward and 2 only downward. Combine mode 2 has
    // fixed labels instead, as dr plays no part in them.
    static const char* const scaleLabels[3][2] = {{"x2", "x0"}, {"x2", "x1"}, {"x1", "x0"}};
    static const char* const addLabels[3][2] = {{"+127", "-127"}, {"+127", "+0"}, {"+0", "-127"}};
    const int dir = juce::jlimit (0, 2, spec.dr);
    if (spec.cb == 2)
        shapeEditor.topLabel = "127", shapeEditor.bottomLabel = "0";
    else if (spec.cb == 1)
        shapeEditor.topLabel = addLabels[dir][0], shapeEditor.bottomLabel = addLabels[dir][1];
    else
        shapeEditor.topLabel = scaleLabels[dir][0], shapeEditor.bottomLabel = scaleLabels[dir][1];

    for (auto* c : std::initializer_list<juce::Component*>{&shapeEditor, &depthEditor, &speedEditor})
        c->repaint ();
    for (auto& b : shapePresets)
        b.repaint ();
    for (auto& b : curvePresets)
        b.repaint ();
    repaint ();
}

// Shows a cycle count with two decimals unless it is whole, or a period as time at the current
// tempo. One beat at 120 bpm reads "500ms" and four beats read "2.0s".
juce::String ExpressionToolDialog::repeatFieldText () const
{
    if (! everyMode ())
    {
        const bool whole = std::abs (spec.cy - std::round (spec.cy)) < 1e-9;
        return juce::String (spec.cy, whole ? 0 : 2) + juce::String::fromUTF8 ("\xc3\x97");
    }
    const double ms = spec.lb * 60000.0 / std::max (tempoBpm, 1e-9);
    // From 999.5 on, rounding would give "1000ms", so the text changes to seconds there.
    if (ms < 999.5)
        return juce::String ((int) std::round (ms)) + "ms";
    auto text = juce::String (ms / 1000.0, ms < 10000.0 ? 2 : 1);
    // Trims trailing zeros but leaves one digit after the point: "2.00" becomes "2.0" and "2.50"
    // becomes "2.5", while "10.0" stays as it is.
    while (text.length () >= 4 && text.getLastCharacter () == '0' && text[text.length () - 2] != '.')
        text = text.dropLastCharacters (1);
    return text + "s";
}

void ExpressionToolDialog::refreshNumberFields ()
{
    repeatField.setText (repeatFieldText (), juce::dontSendNotification);
    depthField.setText (juce::String ((int) std::round (spec.dp * 100.0)) + "%", juce::dontSendNotification);
}

//==============================================================================
ExpressionToolDialog::Snap ExpressionToolDialog::captureSnap () const
{
    return {spec, shapePresetIndex, depthPresetIndex, speedPresetIndex};
}

void ExpressionToolDialog::restoreSnap (const Snap& snap)
{
    const int oldLane = spec.ln;
    spec = snap.spec;
    shapePresetIndex = snap.shapePreset;
    depthPresetIndex = snap.depthPreset;
    speedPresetIndex = snap.speedPreset;
    // The lane 3 substitutes were saved for the state being replaced, so applying them after a
    // restore would mix two states.
    spanForced = combineSaved = false;
    setPointsQuietly ();
    updateTiedEnds ();
    syncControls ();
    // When the step crosses to another lane, the owner hears of the lane before the general
    // change. The unapplied flag is then cleared, so the lane menu is not locked by the step
    // itself.
    if (spec.ln != oldLane)
    {
        if (onLaneRestored)
            onLaneRestored (spec.ln);
        notifyChanged ();
        hasUnappliedChanges = false;
    }
    else
        notifyChanged ();
}

//==============================================================================
bool ExpressionToolDialog::segmentClick (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    juce::ignoreUnused (mods);
    // Returns the index of the segment under the point, or -1. Empty rectangles stand for segments
    // that are not laid out and are skipped.
    auto hit = [p] (const auto& rects) -> int
    {
        for (size_t i = 0; i < rects.size (); ++i)
            if (! rects[i].isEmpty () && rects[i].contains (p))
                return (int) i;
        return -1;
    };
    auto done = [this]
    {
        syncControls ();
        notifyChanged ();
        return true;
    };

    if (const int j = hit (layout.span); j >= 0)
    {
        // Span 0 is not available in lane 3. The click is still consumed, but nothing changes.
        if (spec.ln == 3 && j == 0)
            return true;
        spec.sp = j;
        // The span is now the user's own choice, so setLane must not turn it back to 0 on leaving
        // lane 3.
        spanForced = false;
        return done ();
    }
    if (const int k = hit (layout.tabs); k >= 0)
    {
        setCurveTab (k);
        return true;
    }
    // The span row of a curve goes to ds on the depth tab and ss on the speed tab. With span 1 it
    // is inactive for speed.
    if (curveTab == 1 || (curveTab == 2 && spec.sp != 1))
        if (const int w = hit (layout.curveSpan); w >= 0)
        {
            (curveTab == 1 ? spec.ds : spec.ss) = w;
            return done ();
        }
    if (spec.sp == 0)
    {
        if (const int r = hit (layout.repeat); r >= 0)
        {
            // On the first switch to a fixed period, one is derived from the notes unless the user
            // has already chosen one. It is the median note length divided by the cycle count:
            // lengths 1, 2 and 4 with 4 cycles give 2 / 4 = 0.5 beats.
            if (r == 1 && spec.ft != 1 && ! periodTyped)
            {
                std::vector<double> lengths;
                for (const auto& span : noteSpans)
                    if (span.length > 0.0)
                        lengths.push_back (span.length);
                if (! lengths.empty ())
                {
                    std::sort (lengths.begin (), lengths.end ());
                    spec.lb =
                        juce::jlimit (minPeriod, maxPeriod, lengths[lengths.size () / 2] / std::max (spec.cy, 0.25));
                    // With more than one cycle per note the derived period is shorter than the
                    // note, so looping is switched on to fill it.
                    if (spec.cy > 1.000000001)
                        spec.lp = true;
                }
            }
            spec.ft = r;
            return done ();
        }
        if (spec.ft == 1)
            if (const int i = hit (layout.every); i >= 0)
            {
                spec.lb = everyPresets[i];
                periodTyped = true;
                return done ();
            }
    }
    if (! everyMode ())
        if (const int i = hit (layout.times); i >= 0)
        {
            spec.cy = quarterCycles (timesPresets[i]);
            return done ();
        }
    if (layout.advancedToggle.contains (p))
    {
        advancedOpen = ! advancedOpen;
        lastAdvancedOpen () = advancedOpen;
        resized ();
        repaint ();
        return true;
    }
    // The rows below belong to the Advanced section. While it is closed their rectangles must not
    // react, so the click ends here as not handled.
    if (! advancedOpen)
        return false;
    if (spec.sp == 1)
    {
        if (const int j = hit (layout.lock); j >= 0)
        {
            spec.lk = j == 1;
            return done ();
        }
        if (! layout.fitToNotes.isEmpty () && layout.fitToNotes.contains (p))
        {
            spec.fitToNotes = ! spec.fitToNotes;
            return done ();
        }
    }
    if (spec.sp == 2)
    {
        if (const int j = hit (layout.spacing); j >= 0)
        {
            spec.vo = j == 1;
            return done ();
        }
        if (const int j = hit (layout.range); j >= 0)
        {
            spec.pc = j == 1;
            return done ();
        }
    }
    if (everyMode ())
    {
        if (const int j = hit (layout.playLoop); j >= 0)
        {
            spec.lp = j == 1;
            return done ();
        }
        if (const int j = hit (layout.playEnd); j >= 0)
        {
            spec.ae = j == 1;
            return done ();
        }
    }
    if (const int j = hit (layout.combine); j >= 0)
    {
        spec.cb = j;
        return done ();
    }
    if (const int k = hit (layout.direction); k >= 0)
    {
        // Combine mode 2 stores the segment directly in an. Otherwise the segments map to dr in a
        // different order: the first gives 2 (down), the second 0 (both ways) and the third 1
        // (up), matching the label tables in syncControls.
        if (spec.cb == 2)
            spec.an = k;
        else
            spec.dr = k == 0 ? 2 : k == 1 ? 0 : 1;
        return done ();
    }
    return false;
}

void ExpressionToolDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // The lane chip is tested before the header, so a press on it opens the menu and does not
    // start a drag where the two overlap.
    if (layout.laneChip.contains (p))
    {
        juce::PopupMenu menu;
        for (const int lane : {3, 0, 1, 2})
        {
            const bool current = lane == spec.ln;
            juce::String text (expressionLaneName (lane));
            if (hasUnappliedChanges && ! current)
                text << "   (Apply or Cancel first)";
            // With unapplied changes, only the current lane stays enabled, and the others say why
            // they are greyed out.
            menu.addItem (lane + 1, text, current || ! hasUnappliedChanges, current);
        }
        juce::Component::SafePointer<ExpressionToolDialog> safe (this);
        menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (
                                localAreaToGlobal (layout.laneChip.getSmallestIntegerContainer ())),
                            [safe] (int result)
                            {
                                if (safe != nullptr)
                                    safe->laneMenuChosen (result);
                            });
        return;
    }
    if (p.y < layout.headerHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    segmentClick (p, e.mods);
}

void ExpressionToolDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Repeats the hit areas of mouseDown and segmentClick for the pointing hand. It looks at
    // rectangles alone, so a segment that a click would ignore in the current mode counts as well
    // unless its rectangle is empty.
    bool overControl = layout.laneChip.contains (p) || layout.advancedToggle.contains (p)
                       || (! layout.fitToNotes.isEmpty () && layout.fitToNotes.contains (p));
    auto any = [&] (const auto& rects)
    {
        for (const auto& r : rects)
            if (! r.isEmpty () && r.contains (p))
                overControl = true;
    };
    any (layout.span), any (layout.tabs), any (layout.curveSpan), any (layout.times), any (layout.every);
    any (layout.repeat), any (layout.playLoop), any (layout.playEnd), any (layout.lock), any (layout.spacing);
    any (layout.range), any (layout.combine), any (layout.direction);
    setMouseCursor (overControl ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void ExpressionToolDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press in the header sets dragging, so a drag begun on a segment does not move the
    // dialog.
    if (! dragging)
        return;
    const int header = (int) std::ceil (layout.headerHeight);
    constrainer.setMinimumOnscreenAmounts (header, 80, 40, 80);
    dragger.dragComponent (this, e, &constrainer);
    // Records that the user has placed the dialog by hand.
    movedByUser = true;
}

void ExpressionToolDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

} // namespace quirkstave
