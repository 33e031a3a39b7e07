// The single layout pass: every size is a design pixel converted on its own, rows are taken from
// the top and shrink when space runs out, and the rectangles painting and the pointer use are
// published here.
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"

#include <algorithm>

namespace quirkstave
{
using namespace voicepanel;

namespace
{
// Shrinks a rectangle by x and y on each side, but by no more than half its size, so a box too
// small for its margins collapses onto its own centre. Without the cap, a 10 px wide box inset by
// 12 would end up starting beyond its own right edge.
juce::Rectangle<int> inset (juce::Rectangle<int> r, int x, int y)
{
    return r.reduced (std::min (x, r.getWidth () / 2), std::min (y, r.getHeight () / 2));
}
} // namespace

// Width that lets a chooser show its longest entry in full. The items are measured as they stand
// at the call, so a box filled or renamed later keeps its old width until the next layout pass. An
// empty box gets just the scaled minimum.
int VoicePanelLayouter::widestItemWidth (juce::ComboBox& box, int minimum) const
{
    int widest = 0;
    // Measures with the 12 pt bold font. If the look draws combo text in another font or size,
    // long entries can be cut or the box left too wide.
    const auto font = appBoldFont (12.0f);
    // Fractions are rounded up, as a width even part of a pixel short would cut the text.
    for (int i = 0; i < box.getNumItems (); ++i)
        widest = std::max (widest, (int) std::ceil (font.getStringWidthFloat (box.getItemText (i))));
    // The 28 is space beside the text, added when there is text to measure. At scale 1, a widest
    // item of 170 against a minimum of 190 gives max(190, 198) = 198; an item of 150 gives 190.
    return std::max (panel.px ((float) minimum), widest > 0 ? widest + 28 : 0);
}

// Sets the tooltips and a few texts that do not depend on size. resized() calls this on its first
// pass alone, so a text that must follow later state does not belong here.
void VoicePanelLayouter::installLayoutTooltips ()
{
    // This toggle gets its tooltip here, but resized() clears its bounds before laying out a page
    // and layoutInput() gives it no place.
    panel.controls.autoGainToggle.setTooltip (
        "Sets the gain for you, so your loudest moment lands just under clipping.\nOn: level is "
        "handled automatically.\nOff: the Gain knob is the only thing setting level.\nTIP: "
        "leave it on unless you are matching the level of an earlier take.");
    // The toggle is constructed with a longer caption; this replaces it with the short one.
    if (panel.controls.autoGainToggle.getButtonText () != "Auto-Gain")
        panel.controls.autoGainToggle.setButtonText ("Auto-Gain");
    // dontSendNotification keeps this set-up step from reaching a label listener as if the text
    // had been edited.
    panel.controls.bindCaption.setText ("Bind", juce::dontSendNotification);
    struct Row
    {
        // Borrowed pointer to a knob owned by the controls object; the table lives no longer than
        // this call, so it cannot outlast the knob.
        juce::Slider* control;
        // What the knob does, what its lowest and highest ends mean, and a closing tip. The tip
        // may be null, as it is for HIGH CUT and FLEX, so knobTooltip() has to accept that.
        const char *text, *lowest, *highest, *tip;
    };
    // Texts for the knobs that share the low end, high end and tip format. The lowest text comes
    // before the highest one: swapping the two still compiles and tells the user the opposite. A
    // threshold or range changed elsewhere has to be changed in these words too.
    const Row rows[] = {
        {&panel.controls.gainKnob, "Boosts the incoming mic signal before anything else sees it.",
         "no boost, the raw input", "very loud, easy to clip",
         "Aim for the green band on the meter while singing your loudest."},
        {&panel.controls.averagingKnob,
         "How long a slice of audio each level reading covers - a TIME, not a threshold. Everything level-driven "
         "waits on it, the note gate included.",
         "reacts instantly, and to every twitch", "smooth, but slow to respond",
         "Leave it at the top for singing. Come down only for percussive work: a plosive is 5-15 ms, so at 21 ms it "
         "arrives smeared into a plateau, and shortening this is the only thing that recovers its shape."},
        {&panel.controls.dynamicsKnob, "How the LOUD source reads level - this route only.",
         "average - steady, ignores spikes", "peaks - snappy, catches accents",
         "This is the level itself; SMOOTH beside it is a separate lag applied AFTER it."},
        {&panel.controls.quietKnob,
         "The quietest singing that counts as 'soft'. Everything level-driven starts here: the LOUD route, note "
         "VELOCITY, channel PRESSURE and NOISE. It does NOT decide whether a note plays - that is the Note Gate, in "
         "the row above.",
         "-72 dB, so even breath registers", "-6 dB, so only your loudest counts",
         "Sing your softest and watch the meter: that level should sit just inside this range, not below it."},
        {&panel.controls.fullKnob,
         "The loudest you intend to sing - at this you read 127. Tops the same things Quiet floors: the LOUD route, "
         "VELOCITY and PRESSURE. NOISE is the exception - it keys off Quiet alone. Never starts or stops a note.",
         "-30 dB, so a moderate voice already reaches full", "0 dB, needing your loudest to hit the top",
         "If routes peg at 127 too easily, raise this before touching Gain."},
        {&panel.controls.lowCutKnob, "Removes everything below this frequency.", "off, nothing cut",
         "cuts into the voice itself", "80-120 Hz kills rumble and handling noise without thinning you out."},
        {&panel.controls.highCutKnob, "Removes everything above this frequency.", "cuts into the voice itself",
         "off, nothing cut", nullptr},
        {&panel.controls.gateOnKnob,
         "How loud you must be before a note STARTS. A threshold - whether there is a note at all. (Loudness Range "
         "on INPUT is a different job: how loud maps to expression once a note exists.)",
         "starts on almost anything, including breath", "only starts on strong singing",
         "Green marker on the meter. Raise this first if stray notes appear between phrases."},
        {&panel.controls.gateOffKnob,
         "How quiet you must get before the note STOPS. The other half of the same threshold, so notes do not "
         "chatter at the edge.",
         "notes hang on through quiet passages", "notes cut off quickly",
         "Amber marker on the meter. Keep it below Gate On, or notes stutter as you sustain."},
        {&panel.controls.clarityKnob,
         "How much pitch confidence a frame needs before it can START a note. Guards SUNG onsets; voiceless starts "
         "have their own detector.",
         "eager - breathy and soft onsets get through", "strict - only clean tone starts a note",
         "A threshold, so higher is STRICTER - the same direction as NOTE ON. Holding a note on needs 55% of this."},
        {&panel.controls.breathKnob,
         "How hard breath and air are ignored on a SUNG onset - it raises the clarity a note must reach. Nothing to "
         "do with the voiceless-start checkbox, which never consults it.",
         "breath can start notes", "only clearly-pitched sound starts notes",
         "Raise for a breathy voice or a close mic. In Instant it also sets how long pitch must hold steady; in "
         "Smooth and Melody that part comes from Note Entry instead."},
        {&panel.controls.velWinKnob, "How long the start of a note is watched to set its velocity.",
         "velocity from the very first instant", "velocity from a fuller look",
         "Longer gives steadier velocities but delays the note slightly."},
        {&panel.controls.splitKnob, "How far you must jump for a new note instead of a bend.",
         "small moves split into separate notes", "even big leaps stay one bending note",
         "Lower for stepwise melodies, higher for slides and scoops."},
        {&panel.controls.releaseKnob, "How long a note is held after you stop.", "cuts off the moment you stop",
         "rings on after you stop", "Longer smooths over gaps between words."},
        {&panel.controls.smoothKnob,
         "Removes single-frame dropouts and octave blips without moving the pitch. Not the same as Auto-Tune, which "
         "pulls toward a scale.",
         "off - every wobble and glitch kept", "heaviest - adds about 16 ms of delay",
         "5 removes ~99% of the junk for 5 ms and leaves vibrato untouched."},
        {&panel.controls.autoTuneKnob, "How far notes are pulled toward the nearest scale note.",
         "no correction, exactly as sung", "fully snapped to the scale",
         "Around halfway keeps the performance but tidies the pitch."},
        {&panel.controls.retuneKnob, "How quickly a note slides to its corrected pitch.",
         "instant, the hard-tuned effect", "slow and gradual, natural",
         "Fast sounds deliberate; slow sounds like good singing."},
        {&panel.controls.flexKnob, "How much expressive pitch movement survives correction.",
         "vibrato and scoops flattened out", "vibrato and scoops kept intact", nullptr},
        {&panel.controls.humanizeKnob, "Adds small natural pitch drift back after correction.", "perfectly still",
         "loose and human", "A little goes a long way - past halfway starts sounding unsure."},
    };
    for (const auto& row : rows)
        row.control->setTooltip (knobTooltip (row.text, row.lowest, row.highest, row.tip));
    // The two transpose sliders take plain strings, as they sit outside the table's low and high
    // end format.
    panel.controls.octaveSlider.setTooltip (
        "Shifts every note by whole octaves.\nUse when your range sits below the synth patch you "
        "are playing.");
    panel.controls.semitoneSlider.setTooltip (
        "Shifts every note by semitones, on top of the octave setting.\nTIP: the two add "
        "together - check the total before blaming the tracker.");
}

// Lays out the whole panel from the top down: preset row, source strip, input row, cards, grip,
// level bar, tabs, then the page of the current tab. Besides placing child components it fills the
// layout rectangles for the parts that have no component. It ends in fitHeight(), which may ask
// for a new panel height and so bring on another pass; the code here has to give the same result
// when run again.
void VoiceSettingsComponent::resized ()
{
    // The host's factor is clamped before use, so the rest of the pass works with the clamped
    // value and not with the raw one.
    const float scale = clampPanelScale (host.uiScale ());
    if (layouter.firstPass)
    {
        // Cleared first, so this block runs once. Running it again would overwrite stripExtraPx
        // with the stored value and lose a strip height that had not been stored yet.
        layouter.firstPass = false;
        layouter.stripExtraPx = px ((float) host.voiceOptions ().stripExtra);
        layouter.installLayoutTooltips ();
        tooltipWindow.setLookAndFeel (&lnf);
    }
    // The tolerance keeps rounding noise in the factor from counting as a new scale.
    if (std::abs (scale - panelScale) > 0.001f)
    {
        panelScale = scale;
        // No tab matches -1, so fitHeight() treats the page as newly opened and fits the panel to
        // the height needed at the new scale.
        layouter.fittedTab = -1;
    }
    lnf.scale = panelScale;
    // The page layouts append to captions and sections. Without emptying them here, a further pass
    // would leave the old entries in place beside the new ones.
    layout.captions.clear ();
    layout.sections.clear ();
    // Zero means that no page has stated a height yet; fitHeight() then falls back to the lowest
    // visible child.
    layout.contentHeight = 0;

    // The outer margin is capped at half the size on each axis, so a tiny or still unsized panel
    // gives an empty area and not one lying outside the panel.
    auto r = getLocalBounds ().reduced (std::min (px (12), getWidth () / 2), std::min (px (12), getHeight () / 2));
    // Preset row.
    layout.presetRow = r.removeFromTop (px (22));
    {
        auto row = layout.presetRow;
        // The fixed-width button is cut from the right first and the chooser takes the rest, so a
        // change of panel width goes to the chooser.
        controls.presetSave.setBounds (inset (row.removeFromRight (px (50)), 0, px (1)));
        row.removeFromRight (px (4));
        controls.presetBox.setBounds (inset (row, 0, px (1)));
    }
    r.removeFromTop (px (4));
    // Source strip: MIC|FILE, MONITOR and RECORD, all painted.
    {
        auto row = r.removeFromTop (px (22));
        // The segments are plain rectangles with no component behind them. They are cut from the
        // outer edge inwards: record, monitor, then the source switch from the left.
        layout.recordSegment = row.removeFromRight (px (74));
        row.removeFromRight (px (6));
        layout.monitorSegment = row.removeFromRight (px (92));
        row.removeFromRight (px (10));
        layout.sourceSwitch = row.removeFromLeft (px (64));
    }
    r.removeFromTop (px (4));
    // Input row: the device button, the bus chooser with its status, or the FILE transport.
    {
        auto row = r.removeFromTop (px (20));
        layout.inputRow = row;
        // Read once from the atomic, so one pass uses the same answer for visibility and bounds
        // even if the mode is changed meanwhile.
        const bool file = host.inputRecorder ().fileMode.load ();
        // One of the three branches below runs, and each fills just its own rectangles. Clearing
        // them first keeps those of the previous mode from staying live after a switch.
        layout.fileStrip = {};
        layout.busStatus = {};
        layout.statusLine = {};
        setComponentsVisible ({&controls.playButton, &controls.fileTimeLabel}, file);
        // The MIDI-effect edition prints no file as notes.
        controls.printButton.setVisible (file && ! host.isMidiEffect ());
        controls.listenButton.setVisible (file);
        controls.deviceButton.setVisible (! file && host.isStandalone ());
        // The bus chooser shows on the INPUT tab of a plug-in, although its bounds are set on the
        // other tabs too.
        controls.busBox.setVisible (! file && ! host.isStandalone () && currentTab == inputTab);
        if (file)
        {
            controls.playButton.setBounds (row.removeFromLeft (px (26)));
            row.removeFromLeft (px (4));
            controls.listenButton.setBounds (row.removeFromLeft (px (26)));
            row.removeFromLeft (px (6));
            // The time readout and PRINT are taken from the right and the two transport buttons
            // from the left; the file strip gets what remains in the middle.
            controls.fileTimeLabel.setBounds (row.removeFromRight (px (112)));
            row.removeFromRight (px (5));
            // isVisible() reports the flag set just above, whether or not the panel itself is on
            // screen. With PRINT hidden, its 96 px and the 5 px gap go to the file strip.
            if (controls.printButton.isVisible ())
            {
                controls.printButton.setBounds (row.removeFromRight (px (96)));
                row.removeFromRight (px (5));
            }
            layout.fileStrip = inset (row, 0, px (3));
            controls.deviceButton.setBounds ({});
            controls.busBox.setBounds ({});
        }
        else if (host.isStandalone ())
        {
            controls.deviceButton.setBounds (row);
            controls.busBox.setBounds ({});
        }
        else
        {
            controls.deviceButton.setBounds ({});
            controls.busBox.setBounds (inset (row.removeFromLeft (px (96)), 0, px (1)));
            row.removeFromLeft (px (8));
            // The status text and the status line share one rectangle, the part of the row right
            // of the chooser.
            layout.busStatus = row;
            layout.statusLine = row;
        }
    }
    r.removeFromTop (px (4) + px (4));
    // Card strip.
    {
        const auto& o = host.voiceOptions ();
        // The extra height is already in screen pixels, so it is added after the conversion.
        // Passing it through px() as well would scale it twice.
        layout.cardStrip = r.removeFromTop (px (110) + layouter.stripExtraPx);
        auto row = layout.cardStrip;
        // The three card values are relative weights and need not add up to a fixed total. The
        // floor of 0.01 prevents a division by zero when all are zero.
        const float sum = std::max (0.01f, o.cardAudio + o.cardVowel + o.cardPitch);
        // The two 8 px splitters are taken off before the weights are applied. With the default
        // weights of 1.75, 0.7 and 1.05 and 700 px available, the cards come to about 350, 140 and
        // 210 px.
        const int available = std::max (0, row.getWidth () - 2 * px (8));
        layout.availableCardWidth = available;
        layout.audioCard = row.removeFromLeft ((int) (o.cardAudio / sum * (float) available));
        layout.splitters[0] = row.removeFromLeft (px (8));
        layout.vowelCard = row.removeFromLeft ((int) (o.cardVowel / sum * (float) available));
        layout.splitters[1] = row.removeFromLeft (px (8));
        // The last card takes what is left instead of its computed share, so the pixels lost when
        // the other two are cut to whole numbers end up here and the strip has no gap at its right
        // edge.
        layout.pitchCard = row;
        // The drawing area of a card: 5 px off each side, the 17 px header and a 4 px gap off the
        // top, and 4 px off the bottom. The 17 has to match the header height used below, or the
        // drawing runs into the buttons.
        const auto body = [this] (juce::Rectangle<int> card)
        {
            auto b = card.reduced (std::min (px (5), card.getWidth () / 2), 0);
            b.removeFromTop (px (17) + px (4));
            b.removeFromBottom (px (4));
            return b;
        };
        layout.audioBody = body (layout.audioCard);
        layout.vowelBody = body (layout.vowelCard);
        vowelMap.setBounds (layout.vowelBody);
        layout.pitchBody = body (layout.pitchCard);
        // The top 17 px of a card, less a margin. The min keeps the header inside a card that is
        // shorter than that.
        const auto header = [this] (juce::Rectangle<int> card)
        { return inset (card.withHeight (std::min (card.getHeight (), px (17))), px (5), px (1)); };
        auto audioHeader = header (layout.audioCard);
        // Cut from the right, so the order here is the reverse of the order on screen: FREQ is
        // outermost and WAVE stands to its left. WHEEL and ROLL below follow the same pattern.
        controls.freqButton.setBounds (audioHeader.removeFromRight (px (34)));
        audioHeader.removeFromRight (px (3));
        controls.waveButton.setBounds (audioHeader.removeFromRight (px (36)));
        auto pitchHeader = header (layout.pitchCard);
        controls.wheelButton.setBounds (pitchHeader.removeFromRight (px (38)));
        pitchHeader.removeFromRight (px (3));
        controls.rollButton.setBounds (pitchHeader.removeFromRight (px (32)));
    }
    r.removeFromTop (px (3));
    layout.grip = r.removeFromTop (px (9));
    r.removeFromTop (px (3));
    layout.levelBar = r.removeFromTop (px (14));
    r.removeFromTop (px (6));
    // Tab row; the current tab reaches into the page below.
    layout.tabRow = r.removeFromTop (px (26));
    {
        auto row = layout.tabRow;
        for (int i = 0; i < tabCount; ++i)
        {
            // Divides what is left by the tabs still to place, which spreads the rounding. For
            // three tabs in 100 px the widths are 33, 33 and 34; a fixed third would leave a pixel
            // unused at the end.
            const int w = i < tabCount - 1 ? row.getWidth () / (tabCount - i) : row.getWidth ();
            auto cell = inset (row.removeFromLeft (w), px (2), 0);
            // The current tab is made taller by the 4 px gap below the row plus 3 unscaled pixels,
            // so it overlaps the top of the page and reads as joined to it.
            if (i == currentTab)
                cell.setHeight (cell.getHeight () + px (4) + 3);
            tabButtons[(size_t) i].setBounds (cell);
        }
    }
    r.removeFromTop (px (4));
    layout.page = r;
    layout.pageInner = inset (r, px (10), px (8));
    auto inner = layout.pageInner;
    // Bottom strip: the latency readout on CAL, INPUT, TRACK and TRIG.
    const bool latencyShown =
        currentTab == calTab || currentTab == inputTab || currentTab == trackTab || currentTab == trigTab;
    // Height to reserve at the foot of the page, and it must equal what the code below takes from
    // the strip. At scale 1 INPUT needs 24 + 16 = 40 px, CAL, TRACK and TRIG need 16, and the
    // others 0.
    const int bottom = (currentTab == inputTab ? px (22) + px (2) : 0) + (latencyShown ? px (16) : 0);
    // Taken before the page content is laid out, so the content cannot run under the readout or
    // the take row.
    auto strip = inner.removeFromBottom (bottom);
    controls.latencyLabel.setVisible (latencyShown);
    // The readout has the upper 16 px of the strip; on INPUT the take row then uses the rest.
    controls.latencyLabel.setBounds (latencyShown ? strip.removeFromTop (px (16)) : juce::Rectangle<int> ());
    // The take row: the right 62 px are the take's Trash button, the drag row the rest.
    controls.takeDragRow.setVisible (currentTab == inputTab);
    controls.trashButton.setVisible (currentTab == inputTab);
    if (currentTab == inputTab)
    {
        strip.removeFromTop (px (2));
        auto takeRow = strip.removeFromTop (px (22));
        // Published besides being the button's bounds, and emptied on the other tabs so that no
        // old rectangle remains there.
        layout.takeTrash = takeRow.removeFromRight (px (62));
        controls.trashButton.setBounds (layout.takeTrash);
        takeRow.removeFromRight (px (4));
        controls.takeDragRow.setBounds (takeRow);
    }
    else
    {
        layout.takeTrash = {};
        controls.trashButton.setBounds ({});
        controls.takeDragRow.setBounds ({});
    }
    controls.tipsLabel.setBounds ({});
    controls.tipsLabel.setVisible (false);
    inner.removeFromBottom (px (6));
    // The area the page may fill. fitHeight() compares its bottom with the bottom of the page to
    // learn how much the strip and margins use.
    layout.content = inner;
    // Default area for dragging the gate, set before the page is laid out because layoutTrack()
    // replaces it with its own display.
    layout.gateDragArea = layout.audioBody;
    // Rectangles that belong to single tabs are emptied here and filled again by the page that
    // uses them. The clearing has to come before layoutPage(), or it would wipe what the page has
    // just set.
    layout.trackDisplay = {};
    layout.keyChips = {};
    layout.tunePitchView = {};
    layout.routeList = {};
    layout.trigInactive = {};
    layout.emptyRoutes = {};
    controls.autoGainToggle.setBounds ({});
    layouter.layoutPage (inner);
    // Has to come last: it reads the contentHeight set by the page and the final bounds of the
    // child components.
    layouter.fitHeight ();
}

// Empties the bounds of CAL and TRIG controls that the current page will not place, then hands the
// area to that page. A new control on either of those pages needs adding to the matching list, or
// it keeps its old bounds after a tab change.
void VoicePanelLayouter::layoutPage (juce::Rectangle<int> area)
{
    if (panel.currentTab != VoiceSettingsComponent::calTab)
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &panel.controls.profileBox, &panel.controls.saveAsButton, &panel.controls.scanButton,
                 &panel.controls.resetButton, &panel.controls.calibrateButton, &panel.controls.calStatus,
                 &panel.controls.walkButton})
            c->setBounds ({});
    // Cleared on each pass, on the TRIG tab as well, since the number of pads or the state of the
    // switch may have changed since the last one.
    panel.layout.trigPadCells = {};
    panel.layout.trigTakeSlots = {};
    panel.layout.trigNewPadCell = panel.layout.trigRejectCell = panel.layout.trigPadStatus = {};
    panel.layout.trigInputBox = panel.layout.trigOutputBox = panel.layout.trigTakeStrip = {};
    // The pad editor's controls are placed only with triggers on; everywhere else they have no size.
    if (panel.currentTab != VoiceSettingsComponent::trigTab || ! panel.trigKit.triggersActive.getToggleState ())
        for (auto* c : panel.trigKit.trigPadControls ())
            c->setBounds ({});
    if (panel.currentTab != VoiceSettingsComponent::trigTab)
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&panel.trigKit.triggersActive, &panel.trigKit.trigWaitBox})
            c->setBounds ({});
    // OUT is handled by the default case, so a tab value without a case of its own gets the OUT
    // page.
    switch (panel.currentTab)
    {
        case VoiceSettingsComponent::calTab:
            layoutCal (area);
            break;
        case VoiceSettingsComponent::inputTab:
            layoutInput (area);
            break;
        case VoiceSettingsComponent::trackTab:
            layoutTrack (area);
            break;
        case VoiceSettingsComponent::tuneTab:
            layoutTune (area);
            break;
        case VoiceSettingsComponent::routesTab:
            layoutRoutes (area);
            break;
        case VoiceSettingsComponent::trigTab:
            layoutTrig (area);
            break;
        default:
            layoutOut (area);
            break;
    }
}

// Places the CAL page from both ends: the round-trip row is cut from the bottom, the rest runs
// down from the top. The rows depend on whether the guided walk is running, how many groups are
// complete and whether a group is open.
void VoicePanelLayouter::layoutCal (juce::Rectangle<int> area)
{
    // Kept because area shrinks as rows are taken; the content height at the end is measured from
    // this point.
    const int top = area.getY ();
    // The round-trip test sits at the foot of the page, under its separator.
    auto foot = area.removeFromBottom (std::min (area.getHeight (), panel.px (24)));
    panel.roundTrip.roundTripButton.setBounds (foot.removeFromLeft (std::min (foot.getWidth (), panel.px (170))));
    foot.removeFromLeft (panel.px (8));
    panel.roundTrip.roundTripLabel.setBounds (foot);
    panel.layout.walkStatus = {};
    // Three cases. While the walk runs, its button is a narrow one at the right with the status
    // text beside it. With three or more groups complete the button has no size and takes no row.
    // Otherwise it is a wide button in the centre.
    if (panel.guide.guidedSetup.setupMode)
    {
        auto row = area.removeFromTop (panel.px (24));
        panel.controls.walkButton.setBounds (row.removeFromRight (std::min (row.getWidth (), panel.px (70))));
        row.removeFromRight (panel.px (8));
        panel.layout.walkStatus = row;
        area.removeFromTop (panel.px (8));
    }
    else if (panel.guide.guidedSetup.completedGroups () > 2)
        panel.controls.walkButton.setBounds ({});
    else
    {
        auto row = area.removeFromTop (panel.px (28));
        panel.controls.walkButton.setBounds (
            row.withSizeKeepingCentre (std::min (row.getWidth (), panel.px (230)), row.getHeight ()));
        area.removeFromTop (panel.px (8));
    }
    // The area is passed by reference and the guide takes its own rows from it, so everything
    // after this call lands below the setup, however tall that is.
    panel.guide.layoutGuidedSetup (area);
    area.removeFromTop (panel.px (8));
    auto calRow = area.removeFromTop (panel.px (28));
    panel.controls.calibrateButton.setBounds (
        calRow.withSizeKeepingCentre (std::min (calRow.getWidth (), panel.px (230)), calRow.getHeight ()));
    // The calibration status line shows under its button while a setup group is open.
    const bool statusShown = panel.guide.guidedSetup.setupGroup >= 0;
    panel.controls.calStatus.setVisible (statusShown);
    if (statusShown)
    {
        area.removeFromTop (panel.px (4));
        panel.controls.calStatus.setBounds (area.removeFromTop (panel.px (16)));
    }
    else
        panel.controls.calStatus.setBounds ({});
    area.removeFromTop (panel.px (8));
    auto profiles = area.removeFromTop (panel.px (24));
    // Fits a button to its caption plus 20 px of padding, but not below the given minimum, so a
    // longer caption widens the button instead of being cut.
    const auto buttonWidth = [this] (juce::TextButton& b, int minimum)
    {
        return std::max (panel.px ((float) minimum),
                         panel.px (20) + (int) std::ceil (uiFont (11.0f).getStringWidthFloat (b.getButtonText ())));
    };
    const int a = buttonWidth (panel.controls.saveAsButton, 48), s = buttonWidth (panel.controls.scanButton, 46),
              e = buttonWidth (panel.controls.resetButton, 50);
    // Full width of the profile row: the 150 px chooser, gaps of 6, 4 and 4, and the three
    // buttons. With the buttons at their minimum widths that is 150 + 14 + 48 + 46 + 50 = 308 px.
    // When the page is narrower, the parts are cut from the left, so the rightmost button loses
    // its width first.
    const int groupWidth =
        std::min (profiles.getWidth (), panel.px (150) + panel.px (6) + panel.px (4) + panel.px (4) + a + s + e);
    auto group = profiles.withSizeKeepingCentre (groupWidth, profiles.getHeight ());
    panel.controls.profileBox.setBounds (group.removeFromLeft (panel.px (150)));
    group.removeFromLeft (panel.px (6));
    panel.controls.saveAsButton.setBounds (group.removeFromLeft (a));
    group.removeFromLeft (panel.px (4));
    panel.controls.scanButton.setBounds (group.removeFromLeft (s));
    group.removeFromLeft (panel.px (4));
    panel.controls.resetButton.setBounds (group.removeFromLeft (e));
    // Measured from where the profile row ended, because the height of the guided setup varies.
    // The 24 px stand for the round-trip row, which is placed from the bottom and so is not
    // covered by that measure.
    panel.layout.contentHeight = profiles.getBottom () - top + panel.px (12) + panel.px (24) + panel.px (8);
    panel.updateSetupStepButtons ();
}

// Places the INPUT page: an optional clip advice row, then the square curve pad with its preset
// box on the left and three knob groups stacked on the right.
void VoicePanelLayouter::layoutInput (juce::Rectangle<int> area)
{
    // The advice row exists while its tick count is above zero. The rest of the page moves up or
    // down with it, so a layout pass is needed when the count starts or runs out.
    if (panel.readings.clipAdviceTicks > 0)
    {
        auto row = area.removeFromTop (panel.px (22));
        // FIX is offered when there is a cut to apply; otherwise the advice text gets the full
        // row.
        const bool fix = panel.readings.suggestedCutDb > 0.0f;
        panel.controls.fixButton.setVisible (fix);
        if (fix)
        {
            panel.controls.fixButton.setBounds (row.removeFromRight (panel.px (50)));
            row.removeFromRight (panel.px (6));
        }
        else
            panel.controls.fixButton.setBounds ({});
        panel.controls.clipAdviceLabel.setVisible (true);
        panel.controls.clipAdviceLabel.setBounds (row);
        area.removeFromTop (panel.px (6));
    }
    else
    {
        panel.controls.clipAdviceLabel.setVisible (false);
        panel.controls.fixButton.setVisible (false);
        panel.controls.clipAdviceLabel.setBounds ({});
        panel.controls.fixButton.setBounds ({});
    }
    area.removeFromTop (panel.px (8));
    // The taller of the two columns. At scale 1 the knobs need 16 + 15 + 192 = 223 px and the pad
    // with its gap and preset box 6 + 252 + 22 = 280 px, so 280 is used.
    const int blockHeight =
        std::max (panel.px (8) * 2 + panel.px (15) + 3 * panel.px (64), panel.px (6) + panel.px (252) + panel.px (22));
    auto block = area.removeFromTop (blockHeight);
    // Room for the widest group: three 60 px knobs and two 4 px gaps, 188 px at scale 1.
    auto knobs = block.removeFromRight (3 * panel.px (60) + 2 * panel.px (4));
    block.removeFromRight (panel.px (12));
    // The pad stays square, limited by the width left beside the knobs or by the height left above
    // the preset box, whichever is smaller. At full height that is at most 252 px at scale 1; the
    // outer max stops it from going negative in a very small panel.
    const int side = std::max (0, std::min (block.getWidth (), block.getHeight () - panel.px (6) - panel.px (22)));
    panel.layout.dynamicsPad = block.withSize (side, side);
    panel.controls.dynamicsPad.setBounds (panel.layout.dynamicsPad);
    // Placed from the pad's real side and not from the bottom of the block, so the box stays 6 px
    // under a pad that the width has made smaller.
    panel.controls.curvePresetBox.setBounds (block.getX (), block.getY () + side + panel.px (6), block.getWidth (),
                                             panel.px (22));

    // Takes one captioned knob group off the top of the knob column and returns what is left of it
    // under the knobs. With checkbox set that is 79 - 11 - 3 - 50 = 15 px, the height of the tick
    // box; without it the remainder is empty.
    const auto group = [&, this] (const char* caption, std::initializer_list<juce::Slider*> members, bool checkbox)
    {
        auto g = knobs.removeFromTop (checkbox ? panel.px (79) : panel.px (64));
        auto captionRow = g.removeFromTop (panel.px (11));
        panel.layout.captions.push_back ({captionRow, caption});
        g.removeFromTop (panel.px (3));
        auto knobRow = g.removeFromTop (panel.px (50));
        const int n = (int) members.size ();
        const int used = n * panel.px (60) + (n - 1) * panel.px (4);
        // Centres a group with fewer knobs. Two knobs use 124 of the 188 px, so they start 32 px
        // in; three fill the width and start at 0.
        knobRow.removeFromLeft (std::max (0, (knobs.getWidth () - used) / 2));
        for (auto* k : members)
        {
            k->setBounds (knobRow.removeFromLeft (panel.px (60)));
            knobRow.removeFromLeft (panel.px (4));
        }
        knobs.removeFromTop (panel.px (8));
        return g;
    };
    group ("Input", {&panel.controls.gainKnob, &panel.controls.lowCutKnob, &panel.controls.highCutKnob}, false);
    // A copy made before the next call shrinks the column, so its top is still the top of the Note
    // Gate group when the link box is placed.
    const auto gateGroup = knobs;
    group ("Note Gate", {&panel.controls.gateOnKnob, &panel.controls.gateOffKnob, &panel.controls.averagingKnob},
           false);
    {
        // The link box sits over the gap between the first two knobs, at the dial's centre.
        const int knobTop = gateGroup.getY () + panel.px (11) + panel.px (3);
        // Middle of the 4 px gap between the two gate knobs. It reads the bounds of NOTE ON, so
        // the group has to be placed first.
        const int gapX = panel.controls.gateOnKnob.getRight () + panel.px (4) / 2;
        // Estimated dial diameter: 36/50 of the knob height, no wider than the knob and at least
        // 12 px. At scale 1 it is 36, which puts the centre of the box 18 px below the top of the
        // knobs.
        const int dial = std::max (std::min (juce::roundToInt (panel.px (50) * 36.0 / 50.0), panel.px (60)), 12);
        panel.controls.linkToggle.setBounds (
            juce::Rectangle<int> (panel.px (15), panel.px (15)).withCentre ({gapX, knobTop + dial / 2}));
    }
    // The returned strip is the 15 px row under the knobs; the anchor box goes there, centred
    // below QUIET.
    auto range = group ("Loudness Range", {&panel.controls.quietKnob, &panel.controls.fullKnob}, true);
    panel.controls.anchorToggle.setBounds (juce::Rectangle<int> (panel.px (15), panel.px (15))
                                               .withCentre ({panel.controls.quietKnob.getBounds ().getCentreX (),
                                                             range.getY () + range.getHeight () / 2}));
    panel.layout.contentHeight = blockHeight + panel.px (40) + panel.px (10) + panel.px (8);
}

// Places the TRACK page: the tracking display, two chooser rows, two knob groups side by side and
// a row of two toggles.
void VoicePanelLayouter::layoutTrack (juce::Rectangle<int> area)
{
    panel.layout.trackDisplay = area.removeFromTop (panel.px (132));
    // On this tab the gate is dragged on the tracking display instead of the audio card that
    // resized() set as the default.
    panel.layout.gateDragArea = panel.layout.trackDisplay;
    area.removeFromTop (panel.px (8));
    auto row = area.removeFromTop (panel.px (24));
    row.removeFromLeft (panel.px (72));
    panel.controls.noteEntryBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.noteEntryBox, 190)), 0, panel.px (2)));
    panel.layout.captions.push_back ({row.withX (row.getX () - panel.px (72)).withWidth (panel.px (72)), "Note Entry"});
    area.removeFromTop (panel.px (6));
    row = area.removeFromTop (panel.px (26));
    panel.layout.captions.push_back ({row.removeFromLeft (panel.px (88)), "Style"});
    // Made as wide as its longest item but not below 110 design pixels, so translated or renamed
    // styles still fit.
    panel.controls.styleBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.styleBox, 110)), 0, panel.px (2)));
    area.removeFromTop (panel.px (6));
    auto captionRow = area.removeFromTop (panel.px (11));
    area.removeFromTop (panel.px (4));
    auto knobRow = area.removeFromTop (panel.px (50));
    // Cuts the same width and the same 20 px gap from the caption row and the knob row, which
    // keeps a caption above its own knobs. At scale 1 two knobs take 108 px, so the Note group
    // starts at 128.
    const auto knobGroup = [&, this] (const char* caption, std::initializer_list<juce::Slider*> knobs)
    {
        const int n = (int) knobs.size ();
        const int w = n * panel.px (52) + (n - 1) * panel.px (4);
        panel.layout.captions.push_back ({captionRow.removeFromLeft (w), caption});
        auto line = knobRow.removeFromLeft (w);
        for (auto* k : knobs)
        {
            k->setBounds (line.removeFromLeft (panel.px (52)));
            line.removeFromLeft (panel.px (4));
        }
        captionRow.removeFromLeft (panel.px (20));
        knobRow.removeFromLeft (panel.px (20));
    };
    knobGroup ("Detect", {&panel.controls.clarityKnob, &panel.controls.breathKnob});
    knobGroup ("Note", {&panel.controls.velWinKnob, &panel.controls.splitKnob, &panel.controls.releaseKnob});
    area.removeFromTop (panel.px (10));
    row = area.removeFromTop (panel.px (22));
    // Half the row less the gap; the second toggle takes the remainder, including an odd pixel.
    panel.controls.holdConsonants.setBounds (row.removeFromLeft ((row.getWidth () - panel.px (10)) / 2));
    row.removeFromLeft (panel.px (10));
    panel.controls.voicelessStarts.setBounds (row);
    // A fixed sum and not a measurement: 323 px at scale 1, where the rows above use 299. A row
    // added or resized above needs the same change here, or the panel is fitted to the wrong
    // height.
    panel.layout.contentHeight = panel.px (132) + panel.px (50) + panel.px (24) + panel.px (24) + panel.px (24)
                                 + panel.px (22) + panel.px (11) + panel.px (10) + panel.px (8) + panel.px (8)
                                 + panel.px (6) + panel.px (4);
}

// Places the TUNE page: three chooser rows, the key chips, one centred line of seven knobs, and
// the pitch view in whatever height remains.
void VoicePanelLayouter::layoutTune (juce::Rectangle<int> area)
{
    auto row = area.removeFromTop (panel.px (24));
    panel.controls.presetCaption.setBounds (row.removeFromLeft (panel.px (44)));
    panel.controls.tunePresetBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.tunePresetBox, 150)), 0, panel.px (2)));
    area.removeFromTop (panel.px (6));
    row = area.removeFromTop (panel.px (24));
    panel.controls.keyCaption.setBounds (row.removeFromLeft (panel.px (30)));
    panel.controls.keyBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.keyBox, 50)), 0, panel.px (2)));
    row.removeFromLeft (panel.px (4));
    panel.controls.scaleBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.scaleBox, 84)), 0, panel.px (2)));
    row.removeFromLeft (panel.px (8));
    panel.controls.detectButton.setBounds (inset (row.removeFromLeft (panel.px (76)), 0, panel.px (2)));
    area.removeFromTop (panel.px (6));
    row = area.removeFromTop (panel.px (24));
    panel.controls.bindCaption.setBounds (row.removeFromLeft (panel.px (32)));
    panel.controls.bindBox.setBounds (
        inset (row.removeFromLeft (panel.widestItemWidth (panel.controls.bindBox, 100)), 0, panel.px (2)));
    row.removeFromLeft (panel.px (4));
    panel.controls.learnButton.setBounds (inset (row.removeFromLeft (panel.px (58)), 0, panel.px (2)));
    row.removeFromLeft (panel.px (12));
    // No fixed width: the toggle takes what the fixed-width parts before it leave.
    panel.controls.keepInKey.setBounds (row);
    area.removeFromTop (panel.px (4));
    panel.layout.keyChips = area.removeFromTop (panel.px (20));
    {
        auto chips = panel.layout.keyChips;
        chips.removeFromLeft (panel.px (44));
        // A third of the row less a gap, but at least 60 px. The cells start 44 px in, so the
        // later ones are cut short when the row runs out.
        const int w = std::max (panel.px (60), panel.layout.keyChips.getWidth () / 3 - panel.px (4));
        for (auto& cell : panel.layout.keyChipCells)
        {
            cell = chips.removeFromLeft (w);
            chips.removeFromLeft (panel.px (4));
        }
    }
    area.removeFromTop (panel.px (8));
    // Seven 52 px knobs, five 6 px gaps within the two groups and 20 px between them: 364 + 30 +
    // 20 = 414 px at scale 1. The caption row and the knob row are centred with this same width,
    // which keeps them lined up.
    const int groupWidth = 7 * panel.px (52) + panel.px (20) + 5 * panel.px (6);
    auto captionRow = area.removeFromTop (panel.px (11)).withSizeKeepingCentre (groupWidth, panel.px (11));
    // Spans the five correction knobs and their four gaps, 284 px at scale 1, so that Range starts
    // above LOW.
    panel.layout.captions.push_back ({captionRow.removeFromLeft (4 * panel.px (6) + 5 * panel.px (52)), "Correction"});
    captionRow.removeFromLeft (panel.px (20));
    panel.layout.captions.push_back ({captionRow, "Range"});
    area.removeFromTop (panel.px (3));
    auto knobRow = area.removeFromTop (panel.px (50)).withSizeKeepingCentre (groupWidth, panel.px (50));
    for (auto* k : {&panel.controls.smoothKnob, &panel.controls.autoTuneKnob, &panel.controls.retuneKnob,
                    &panel.controls.flexKnob, &panel.controls.humanizeKnob})
    {
        k->setBounds (knobRow.removeFromLeft (panel.px (52)));
        knobRow.removeFromLeft (panel.px (6));
    }
    // The loop has already taken 6 px after the last knob; 14 more make up the 20 px between the
    // groups that the caption row uses.
    knobRow.removeFromLeft (panel.px (14));
    panel.controls.lowKnob.setBounds (knobRow.removeFromLeft (panel.px (52)));
    knobRow.removeFromLeft (panel.px (6));
    panel.controls.highKnob.setBounds (knobRow.removeFromLeft (panel.px (52)));
    area.removeFromTop (panel.px (8));
    panel.layout.tunePitchView = area;
    // At scale 1 this asks for 344 px. The rows above use 188 of them, so a panel fitted to this
    // height leaves 156 px for the pitch view.
    panel.layout.contentHeight =
        panel.px (240) + panel.px (50) + panel.px (24) + panel.px (11) + panel.px (8) + panel.px (8) + panel.px (3);
}

// Places the ROUTES page: the selected route's pad and knobs on top, then a scrolling list that
// shows at most six rows. Pads, smoothing knobs, toggles and targets are indexed by route, while
// row rectangles, sources and learn buttons are indexed by row position; mixing up the two moves
// the wrong controls once the rows are reordered.
void VoicePanelLayouter::layoutRoutes (juce::Rectangle<int> area)
{
    const auto slots = panel.routeSlots ();
    // Bounds the list by the size of the per-route arrays, so a longer slot list cannot index past
    // them.
    const int rows = std::min ((int) slots.size (), (int) VoiceEngine::numRoutes);
    // The selected route may have no row at present. The detail pad, its caption and the smoothing
    // knobs then get no size, while the list below keeps its place.
    const bool listed = panel.selectedRouteListed ();
    // With no routes there is a 44 px box for the empty state, and the detail controls are given
    // no size.
    if (rows == 0)
    {
        panel.layout.emptyRoutes = area.removeFromTop (panel.px (44));
        panel.layout.routeDetail = {};
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        {
            panel.routing.routePads[(size_t) r].setBounds ({});
            panel.routing.routeSmoothing[(size_t) r]->setBounds ({});
        }
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&panel.controls.dynamicsKnob, &panel.controls.vowelKnob,
                                                     &panel.controls.lockKnob, &panel.routing.invertCc})
            c->setBounds ({});
    }
    else
    {
        // The height is reserved even when the selected route is not listed, so the list does not
        // jump as the selection changes.
        auto detail = area.removeFromTop (panel.px (126));
        auto column = detail.removeFromRight (2 * panel.px (52) + panel.px (8));
        detail.removeFromRight (panel.px (10));
        panel.layout.routeDetail = listed ? detail : juce::Rectangle<int> ();
        // All the pads share one spot; the selected one gets the area and the others none, so they
        // cannot cover it or take its clicks.
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
            panel.routing.routePads[(size_t) r].setBounds (
                listed && r == panel.routing.selectedRoute ? detail : juce::Rectangle<int> ());
        if (listed)
        {
            // The index is clamped to 0..10 before the name lookup, so an out-of-range selection
            // cannot read outside the table.
            panel.layout.captions.push_back (
                {column.removeFromTop (panel.px (11)),
                 VoicePanelRouting::routeNames[juce::jlimit (0, 10, panel.routing.selectedRoute)]});
            column.removeFromTop (panel.px (3));
        }
        auto knobRow = column.removeFromTop (panel.px (50));
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
            panel.routing.routeSmoothing[(size_t) r]->setBounds (listed && r == panel.routing.selectedRoute
                                                                     ? knobRow.withWidth (panel.px (52))
                                                                     : juce::Rectangle<int> ());
        // The second knob of the column: DYNAMICS beside LOUD's SMOOTH, VOWEL beside JAW's or TONGUE's.
        const auto beside = knobRow.withTrimmedLeft (panel.px (52) + panel.px (8)).withWidth (panel.px (52));
        // This knob and the VOWEL knob below use the same place. Their visibility, which is not
        // set here, decides which gets it, so it has to be up to date before this pass and the two
        // should not be visible together.
        panel.controls.dynamicsKnob.setBounds (panel.controls.dynamicsKnob.isVisible () ? beside
                                                                                        : juce::Rectangle<int> ());
        panel.controls.vowelKnob.setBounds (panel.controls.vowelKnob.isVisible () ? beside : juce::Rectangle<int> ());
        if (panel.selectedRouteIsVowel ())
        {
            column.removeFromTop (panel.px (6));
            panel.controls.lockKnob.setBounds (column.removeFromTop (panel.px (50)).withWidth (panel.px (52)));
        }
        else
            panel.controls.lockKnob.setBounds ({});
        column.removeFromTop (panel.px (6));
        panel.routing.invertCc.setBounds (panel.routing.invertCc.isVisible () ? column.removeFromTop (panel.px (20))
                                                                              : juce::Rectangle<int> ());
        area.removeFromTop (panel.px (8));
    }
    // Distance from one row to the next. The row itself is 24 px high, which leaves 2 px between
    // rows at scale 1.
    const int pitch = panel.px (26);
    // Height of the visible list, a whole number of rows from one to six. Nine rows at a pitch of
    // 26 give min(234, 156) = 156 px. The max with 1 guards the division if the pitch should ever
    // round to zero.
    const int listHeight =
        rows == 0 ? 0 : std::max (pitch, std::min (rows * pitch, 6 * pitch)) / std::max (pitch, 1) * pitch;
    panel.layout.routeList = area.removeFromTop (listHeight);
    if (rows > 0)
        panel.layout.emptyRoutes = {};
    // How far the list can move: nine rows give 234 - 156 = 78 px, six or fewer give 0.
    panel.routing.routeScrollMax = std::max (0, rows * pitch - listHeight);
    // Clamped first, which pulls the list back after rows were removed, then rounded down to a
    // whole row. A scroll of 40 becomes 26, so the first visible row starts flush with the top of
    // the list.
    panel.routing.routeScroll =
        juce::jlimit (0, panel.routing.routeScrollMax, panel.routing.routeScroll) / std::max (pitch, 1) * pitch;
    // Toggles and targets belong to routes, so those of a route without a row are not reached by
    // the loop over rows and have to be emptied here.
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        if (std::find (slots.begin (), slots.end (), r) == slots.end ())
        {
            panel.routing.routeToggles[(size_t) r].setBounds ({});
            panel.routing.routeTargets[(size_t) r].setBounds ({});
        }
    for (int i = 0; i < VoiceEngine::numRoutes; ++i)
    {
        // Emptied before the loop can continue early, so unused or scrolled-out rows keep no
        // rectangle from an earlier pass.
        panel.layout.routeRows[(size_t) i] = panel.layout.routeMenuButtons[(size_t) i] =
            panel.layout.routeNameCells[(size_t) i] = panel.layout.routeValueBars[(size_t) i] =
                panel.layout.routeInvertBoxes[(size_t) i] = {};
        auto& source = panel.routing.routeSources[(size_t) i];
        // The sweep lives in the row menu, so the bar runs on to it.
        panel.routing.learnButtons[(size_t) i].setBounds ({});
        if (i >= rows)
        {
            source.setBounds ({});
            continue;
        }
        // From row position to route. The slots must not repeat a route: its toggle and target
        // exist once, so the later row would take them from the earlier one.
        const int r = slots[(size_t) i];
        auto rowArea = juce::Rectangle<int> (panel.layout.routeList.getX (),
                                             panel.layout.routeList.getY () - panel.routing.routeScroll + i * pitch,
                                             panel.layout.routeList.getWidth (), panel.px (24));
        // A row shows when it fits the list completely, with 1 px of slack. Scrolled by 26, row 0
        // lies above the list and is hidden, and row 1 stands at the top. If the page is too short
        // for the whole list, the rows at its foot drop out the same way.
        const bool shown = rowArea.getY () >= panel.layout.routeList.getY () - 1
                           && rowArea.getBottom () <= panel.layout.routeList.getBottom () + 1;
        auto& toggle = panel.routing.routeToggles[(size_t) r];
        auto& target = panel.routing.routeTargets[(size_t) r];
        toggle.setVisible (shown && panel.currentTab == VoiceSettingsComponent::routesTab);
        target.setVisible (shown && panel.currentTab == VoiceSettingsComponent::routesTab);
        source.setVisible (shown && panel.currentTab == VoiceSettingsComponent::routesTab);
        if (! shown)
        {
            toggle.setBounds ({});
            target.setBounds ({});
            source.setBounds ({});
            continue;
        }
        panel.layout.routeRows[(size_t) i] = rowArea;
        auto in = inset (rowArea, panel.px (4), panel.px (1));
        // The menu button is cut from the right and the rest from the left, so a change in row
        // width goes mostly to the value bar.
        panel.layout.routeMenuButtons[(size_t) i] = in.removeFromRight (panel.px (16));
        in.removeFromRight (panel.px (4));
        in.removeFromLeft (panel.px (3));
        toggle.setBounds (in.removeFromLeft (panel.px (22)));
        panel.layout.routeNameCells[(size_t) i] = in.removeFromLeft (panel.px (96));
        // The source chooser lies over the name cell and is not a column of its own.
        source.setBounds (inset (panel.layout.routeNameCells[(size_t) i], 0, panel.px (1)));
        in.removeFromLeft (panel.px (4));
        // The target gives way first on a tight row: it stops at 126 px or leaves 40 px, whichever
        // is less. Of those 40, gaps and invert box use 4 + 20 + 3, so the value bar keeps 13.
        target.setBounds (
            inset (in.removeFromLeft (std::min (in.getWidth () - panel.px (40), panel.px (126))), 0, panel.px (1)));
        in.removeFromLeft (panel.px (4));
        panel.layout.routeInvertBoxes[(size_t) i] = inset (in.removeFromLeft (panel.px (20)), 0, panel.px (3));
        in.removeFromLeft (panel.px (3));
        panel.layout.routeValueBars[(size_t) i] = inset (in, 0, panel.px (7));
    }
    panel.routing.addRouteButton.setBounds (
        panel.routing.addRouteButton.isVisible ()
            ? area.removeFromTop (panel.px (20)).withWidth (std::min (area.getWidth (), panel.px (120)))
            : juce::Rectangle<int> ());
    // Uses the same one to six row limit as the list, so further routes scroll instead of making
    // the panel taller. At scale 1 four rows ask for 59 + 104 + 126 = 289 px and an empty list for
    // 95.
    panel.layout.contentHeight = rows == 0 ? panel.px (8) + panel.px (44) + panel.px (3) + 2 * panel.px (20)
                                           : panel.px (3) + 2 * panel.px (20) + 2 * panel.px (8)
                                                 + juce::jlimit (1, 6, rows) * pitch + panel.px (126);
}

// Places the TRIG page: the switch and the wait chooser, then either the pad editor or a box for
// the inactive state, depending on the switch. Flipping the switch therefore needs a new layout
// pass.
void VoicePanelLayouter::layoutTrig (juce::Rectangle<int> area)
{
    auto row = area.removeFromTop (panel.px (22));
    panel.trigKit.trigWaitBox.setBounds (row.removeFromRight (panel.widestItemWidth (panel.trigKit.trigWaitBox, 140)));
    panel.trigKit.triggersActive.setBounds (row);
    area.removeFromTop (panel.px (8));
    if (panel.trigKit.triggersActive.getToggleState ())
    {
        // The pad kit places its own controls and returns how many rows of pads it made, which the
        // height below depends on.
        const int rows = panel.trigKit.layoutTrigPads (area);
        panel.layout.trigInactive = {};
        // At scale 1 the fixed parts add up to 308 px and the pads to 52 a row with 6 between
        // rows, so two rows ask for 308 + 110 = 418. A change to the heights used in
        // layoutTrigPads() has to be repeated here.
        panel.layout.contentHeight = panel.px (30) + panel.px (26) + panel.px (26)
                                     + (panel.px (26) + panel.px (24) + panel.px (22) + panel.px (20) + panel.px (18))
                                     + panel.px (18) + panel.px (10) + panel.px (8) + 5 * panel.px (6) + panel.px (4)
                                     + panel.px (4) + (rows - 1) * panel.px (6) + rows * panel.px (52) + panel.px (12)
                                     + panel.px (22) + panel.px (8);
        return;
    }
    panel.layout.trigInactive = area.removeFromTop (panel.px (84));
    panel.layout.contentHeight = panel.px (22) + panel.px (8) + panel.px (84) + panel.px (12);
}

// Places the OUT page as four titled sections. Each section is asked for with a height that must
// equal what its rows use plus 15 px for the title and 6 at the foot.
void VoicePanelLayouter::layoutOut (juce::Rectangle<int> area)
{
    // Policy 1 adds the switch point, timing and legato rows to NOTES. The value is read once, so
    // the section height and the rows inside it agree.
    const bool plain = panel.host.voiceEngine ().bendPolicy.load () == 1;
    // The page asks for its sections' full heights, not what a shorter panel left of them.
    int asked = -panel.px (6);
    // Adds to the total, records the framed section with its title and returns the inner area,
    // clear of the 7 px sides and the 15 px title.
    const auto section = [&, this] (int height, const char* title)
    {
        asked += height + panel.px (6);
        auto s = area.removeFromTop (height);
        panel.layout.sections.push_back ({s, title});
        area.removeFromTop (panel.px (6));
        s.removeFromLeft (panel.px (7));
        s.removeFromRight (panel.px (7));
        s.removeFromTop (panel.px (15));
        return s;
    };
    // Takes one 26 px row off the section passed in by reference: up to 70 px for the label, the
    // rest for its control.
    const auto labelled = [this] (juce::Rectangle<int>& in, juce::Label& label, juce::Component& control)
    {
        auto row = in.removeFromTop (panel.px (26));
        label.setBounds (row.removeFromLeft (std::min (panel.px (70), row.getWidth ())));
        control.setBounds (row);
    };
    // Used as a factor of 0 or 1 on the extra rows: NOTES is 77 px high at scale 1, or 77 + 54 =
    // 131 with them.
    const int p = plain ? 1 : 0;
    auto notes =
        section (panel.px (26) + panel.px (26) + panel.px (4)
                     + p * (panel.px (26) + panel.px (22) + panel.px (4) + panel.px (2)) + panel.px (6) + panel.px (15),
                 "NOTES");
    panel.controls.outputModeBox.setBounds (
        notes.removeFromTop (panel.px (26)).withWidth (panel.widestItemWidth (panel.controls.outputModeBox, 190)));
    notes.removeFromTop (panel.px (4));
    labelled (notes, panel.controls.velocityLabel, panel.controls.velocityBox);
    if (plain)
    {
        notes.removeFromTop (panel.px (4));
        auto row = notes.removeFromTop (panel.px (26));
        panel.controls.switchAtLabel.setBounds (row.removeFromLeft (panel.px (70)));
        panel.controls.timingBox.setBounds (
            row.removeFromRight (panel.widestItemWidth (panel.controls.timingBox, 120)));
        // The box, its label and a gap are cut from the right, so the slider ends up with the
        // space between them and its own label.
        panel.controls.timingLabel.setBounds (row.removeFromRight (panel.px (54)));
        row.removeFromRight (panel.px (8));
        panel.controls.switchAtSlider.setBounds (row);
        notes.removeFromTop (panel.px (2));
        panel.controls.legatoSwitches.setBounds (notes.removeFromTop (panel.px (22)));
    }
    // Visibility depends on the mode and the tab together, and it has to be set here because the
    // mode can change while the page stays open.
    VoiceSettingsComponent::setComponentsVisible ({&panel.controls.switchAtLabel, &panel.controls.switchAtSlider,
                                                   &panel.controls.timingLabel, &panel.controls.timingBox,
                                                   &panel.controls.legatoSwitches},
                                                  plain && panel.currentTab == VoiceSettingsComponent::outTab);
    if (! plain)
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &panel.controls.switchAtLabel, &panel.controls.switchAtSlider, &panel.controls.timingLabel,
                 &panel.controls.timingBox, &panel.controls.legatoSwitches})
            c->setBounds ({});
    auto capture = section (panel.px (24) + panel.px (20) + panel.px (20) + panel.px (4) + panel.px (4) + panel.px (6)
                                + panel.px (15),
                            "CAPTURE");
    {
        auto cells = capture.removeFromTop (panel.px (24));
        // A third of the width after the two gaps, but at least 70 px; on a narrow page the last
        // cell is cut short instead.
        const int w = std::max (panel.px (70), (cells.getWidth () - panel.px (8)) / 3);
        for (auto& cell : panel.layout.captureCells)
        {
            cell = cells.removeFromLeft (w);
            cells.removeFromLeft (panel.px (4));
        }
        capture.removeFromTop (panel.px (4));
        auto row = capture.removeFromTop (panel.px (20));
        panel.controls.liveTrace.setBounds (row.removeFromLeft ((row.getWidth () - panel.px (8)) / 2));
        row.removeFromLeft (panel.px (8));
        panel.controls.scanOverlay.setBounds (row);
        capture.removeFromTop (panel.px (4));
        panel.controls.polish.setBounds (capture.removeFromTop (panel.px (20)));
    }
    auto transpose = section (panel.px (26) + panel.px (26) + panel.px (6) + panel.px (15), "TRANSPOSE");
    labelled (transpose, panel.controls.octaveLabel, panel.controls.octaveSlider);
    labelled (transpose, panel.controls.semitoneLabel, panel.controls.semitoneSlider);
    auto detail = section (panel.px (26) + panel.px (22) + panel.px (4) + panel.px (6) + panel.px (15), "DETAIL");
    {
        auto row = detail.removeFromTop (panel.px (26));
        panel.controls.printDetailLabel.setBounds (row.removeFromLeft (panel.px (70)));
        panel.controls.printDetailBox.setBounds (
            row.removeFromLeft (panel.widestItemWidth (panel.controls.printDetailBox, 150)));
        detail.removeFromTop (panel.px (4));
        panel.controls.cc14.setBounds (detail.removeFromTop (panel.px (22)));
    }
    // The four sections with the gaps between them: 320 (374 with plain notes) would cut the last row.
    panel.layout.contentHeight = asked;
}

// Works out the panel height the current page needs and, if the panel is far enough off, asks for
// it. A newly opened tab may make the panel taller or shorter; after that, the same tab can make
// it grow but does not shrink it.
void VoicePanelLayouter::fitHeight ()
{
    int needed = 0;
    // Fallback measure: the bottom edge of the lowest visible child. A height stated by the page
    // replaces it below.
    for (auto* child : panel.getChildren ())
        if (child->isVisible ())
            needed = std::max (needed, child->getBottom ());
    // Turns the page's content height into a panel height: everything above the page, the 8 px
    // inset at its top, and whatever lies between the end of the content and the end of the page,
    // such as the bottom strip. With the 12 px outer margin added next, a panel of this height
    // gives the content exactly what it asked for.
    if (panel.layout.contentHeight > 0)
        needed = panel.px (8) + panel.layout.page.getY ()
                 + (panel.layout.page.getBottom () - panel.layout.content.getBottom ()) + panel.layout.contentHeight;
    needed += panel.px (12);
    // Stored before the early return, so the value is current even when no resize follows.
    neededHeight = needed;
    // A very narrow panel or a very small need is left alone, and no resize is requested.
    if (panel.getWidth () <= 200 || needed <= 320)
        return;
    // The resize runs later from the message queue, when the panel may already be gone; the weak
    // reference then yields null and the callback does nothing.
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    if (fittedTab != panel.currentTab)
    {
        // Recorded before the resize is queued. setSize() leads back into this method, and without
        // this the new pass would take the tab for a new one again.
        fittedTab = panel.currentTab;
        fittedHeight = needed;
        userHeight = -1;
        // Posted instead of called directly, because this code runs inside resized() and a direct
        // setSize() would start a second layout within the first. Differences of up to 2 px are
        // ignored.
        if (std::abs (panel.getHeight () - needed) > 2)
            juce::MessageManager::callAsync (
                [self, needed]
                {
                    if (auto* p = self.get ())
                        if (std::abs (p->getHeight () - needed) > 2)
                        {
                            p->setSize (p->getWidth (), needed);
                            // Reads the height back instead of assuming it, since the size that
                            // results may differ from the one asked for.
                            p->layouter.fittedHeight = p->getHeight ();
                        }
                });
        return;
    }
    if (needed > fittedHeight + panel.px (2) && needed != userHeight)
    {
        fittedHeight = needed;
        juce::MessageManager::callAsync (
            [self, needed]
            {
                // Checks again when the message arrives: if the panel has become tall enough in
                // the meantime, it is not resized.
                if (auto* p = self.get ())
                    if (p->getHeight () < needed)
                    {
                        p->setSize (p->getWidth (), needed);
                        p->layouter.fittedHeight = p->getHeight ();
                    }
            });
        return;
    }
    // Outside a grip drag, a height more than 4 px away from the last fitted one came from
    // elsewhere and becomes the new base for later comparisons. During a drag the base stays as it
    // is.
    if (! panel.pointer.gripDragging && std::abs (panel.getHeight () - fittedHeight) > panel.px (4))
    {
        fittedHeight = panel.getHeight ();
        if (panel.getHeight () < needed)
            userHeight = panel.getHeight ();
    }
}

// Writes the strip's extra height back to the options in design pixels, the unit resized() expects
// on its first pass.
void VoicePanelLayouter::storeStrip ()
{
    auto& o = panel.host.voiceOptions ();
    // The reverse of px(): 45 screen pixels at scale 1.5 are stored as 30. Negative extra height
    // is stored as 0, and the floor of 0.01 keeps a zero scale from dividing by zero.
    o.stripExtra = juce::roundToInt ((float) std::max (0, stripExtraPx) / std::max (panel.panelScale, 0.01f));
}

} // namespace quirkstave
