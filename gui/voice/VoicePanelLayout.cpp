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
juce::Rectangle<int> inset (juce::Rectangle<int> r, int x, int y)
{
    return r.reduced (std::min (x, r.getWidth () / 2), std::min (y, r.getHeight () / 2));
}
} // namespace

int VoiceSettingsComponent::widestItemWidth (juce::ComboBox& box, int minimum) const
{
    int widest = 0;
    const auto font = appBoldFont (12.0f);
    for (int i = 0; i < box.getNumItems (); ++i)
        widest = std::max (widest, (int) std::ceil (font.getStringWidthFloat (box.getItemText (i))));
    return std::max (px ((float) minimum), widest > 0 ? widest + 28 : 0);
}

void VoiceSettingsComponent::installLayoutTooltips ()
{
    autoGainToggle.setTooltip ("Sets the gain for you, so your loudest moment lands just under clipping.\nOn: level is "
                               "handled automatically.\nOff: the Gain knob is the only thing setting level.\nTIP: "
                               "leave it on unless you are matching the level of an earlier take.");
    if (autoGainToggle.getButtonText () != "Auto-Gain")
        autoGainToggle.setButtonText ("Auto-Gain");
    bindCaption.setText ("Bind", juce::dontSendNotification);
    struct Row
    {
        juce::Slider* control;
        const char *text, *lowest, *highest, *tip;
    };
    const Row rows[] = {
        {&gainKnob, "Boosts the incoming mic signal before anything else sees it.", "no boost, the raw input",
         "very loud, easy to clip", "Aim for the green band on the meter while singing your loudest."},
        {&averagingKnob,
         "How long a slice of audio each level reading covers - a TIME, not a threshold. Everything level-driven "
         "waits on it, the note gate included.",
         "reacts instantly, and to every twitch", "smooth, but slow to respond",
         "Leave it at the top for singing. Come down only for percussive work: a plosive is 5-15 ms, so at 21 ms it "
         "arrives smeared into a plateau, and shortening this is the only thing that recovers its shape."},
        {&dynamicsKnob, "How the LOUD source reads level - this route only.", "average - steady, ignores spikes",
         "peaks - snappy, catches accents",
         "This is the level itself; SMOOTH beside it is a separate lag applied AFTER it."},
        {&quietKnob,
         "The quietest singing that counts as 'soft'. Everything level-driven starts here: the LOUD route, note "
         "VELOCITY, channel PRESSURE and NOISE. It does NOT decide whether a note plays - that is the Note Gate, in "
         "the row above.",
         "-72 dB, so even breath registers", "-6 dB, so only your loudest counts",
         "Sing your softest and watch the meter: that level should sit just inside this range, not below it."},
        {&fullKnob,
         "The loudest you intend to sing - at this you read 127. Tops the same things Quiet floors: the LOUD route, "
         "VELOCITY and PRESSURE. NOISE is the exception - it keys off Quiet alone. Never starts or stops a note.",
         "-30 dB, so a moderate voice already reaches full", "0 dB, needing your loudest to hit the top",
         "If routes peg at 127 too easily, raise this before touching Gain."},
        {&lowCutKnob, "Removes everything below this frequency.", "off, nothing cut", "cuts into the voice itself",
         "80-120 Hz kills rumble and handling noise without thinning you out."},
        {&highCutKnob, "Removes everything above this frequency.", "cuts into the voice itself", "off, nothing cut",
         nullptr},
        {&gateOnKnob,
         "How loud you must be before a note STARTS. A threshold - whether there is a note at all. (Loudness Range "
         "on INPUT is a different job: how loud maps to expression once a note exists.)",
         "starts on almost anything, including breath", "only starts on strong singing",
         "Green marker on the meter. Raise this first if stray notes appear between phrases."},
        {&gateOffKnob,
         "How quiet you must get before the note STOPS. The other half of the same threshold, so notes do not "
         "chatter at the edge.",
         "notes hang on through quiet passages", "notes cut off quickly",
         "Amber marker on the meter. Keep it below Gate On, or notes stutter as you sustain."},
        {&clarityKnob,
         "How much pitch confidence a frame needs before it can START a note. Guards SUNG onsets; voiceless starts "
         "have their own detector.",
         "eager - breathy and soft onsets get through", "strict - only clean tone starts a note",
         "A threshold, so higher is STRICTER - the same direction as NOTE ON. Holding a note on needs 55% of this."},
        {&breathKnob,
         "How hard breath and air are ignored on a SUNG onset - it raises the clarity a note must reach. Nothing to "
         "do with the voiceless-start checkbox, which never consults it.",
         "breath can start notes", "only clearly-pitched sound starts notes",
         "Raise for a breathy voice or a close mic. In Instant it also sets how long pitch must hold steady; in "
         "Smooth and Melody that part comes from Note Entry instead."},
        {&velWinKnob, "How long the start of a note is watched to set its velocity.",
         "velocity from the very first instant", "velocity from a fuller look",
         "Longer gives steadier velocities but delays the note slightly."},
        {&splitKnob, "How far you must jump for a new note instead of a bend.", "small moves split into separate notes",
         "even big leaps stay one bending note", "Lower for stepwise melodies, higher for slides and scoops."},
        {&releaseKnob, "How long a note is held after you stop.", "cuts off the moment you stop",
         "rings on after you stop", "Longer smooths over gaps between words."},
        {&smoothKnob,
         "Removes single-frame dropouts and octave blips without moving the pitch. Not the same as Auto-Tune, which "
         "pulls toward a scale.",
         "off - every wobble and glitch kept", "heaviest - adds about 16 ms of delay",
         "5 removes ~99% of the junk for 5 ms and leaves vibrato untouched."},
        {&autoTuneKnob, "How far notes are pulled toward the nearest scale note.", "no correction, exactly as sung",
         "fully snapped to the scale", "Around halfway keeps the performance but tidies the pitch."},
        {&retuneKnob, "How quickly a note slides to its corrected pitch.", "instant, the hard-tuned effect",
         "slow and gradual, natural", "Fast sounds deliberate; slow sounds like good singing."},
        {&flexKnob, "How much expressive pitch movement survives correction.", "vibrato and scoops flattened out",
         "vibrato and scoops kept intact", nullptr},
        {&humanizeKnob, "Adds small natural pitch drift back after correction.", "perfectly still", "loose and human",
         "A little goes a long way - past halfway starts sounding unsure."},
    };
    for (const auto& row : rows)
        row.control->setTooltip (knobTooltip (row.text, row.lowest, row.highest, row.tip));
    octaveSlider.setTooltip ("Shifts every note by whole octaves.\nUse when your range sits below the synth patch you "
                             "are playing.");
    semitoneSlider.setTooltip ("Shifts every note by semitones, on top of the octave setting.\nTIP: the two add "
                               "together - check the total before blaming the tracker.");
}

void VoiceSettingsComponent::resized ()
{
    const float scale = clampPanelScale (host.uiScale ());
    if (firstPass)
    {
        firstPass = false;
        stripExtraPx = px ((float) host.voiceOptions ().stripExtra);
        installLayoutTooltips ();
        tooltipWindow.setLookAndFeel (&lnf);
    }
    if (std::abs (scale - panelScale) > 0.001f)
    {
        panelScale = scale;
        fittedTab = -1;
    }
    lnf.scale = panelScale;
    layout.captions.clear ();
    layout.sections.clear ();
    layout.contentHeight = 0;

    auto r = getLocalBounds ().reduced (std::min (px (12), getWidth () / 2), std::min (px (12), getHeight () / 2));
    // Preset row.
    layout.presetRow = r.removeFromTop (px (22));
    {
        auto row = layout.presetRow;
        presetSave.setBounds (inset (row.removeFromRight (px (50)), 0, px (1)));
        row.removeFromRight (px (4));
        presetBox.setBounds (inset (row, 0, px (1)));
    }
    r.removeFromTop (px (4));
    // Source strip: MIC|FILE, MONITOR and RECORD, all painted.
    {
        auto row = r.removeFromTop (px (22));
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
        const bool file = host.inputRecorder ().fileMode.load ();
        layout.fileStrip = {};
        layout.busStatus = {};
        layout.statusLine = {};
        setComponentsVisible ({&playButton, &fileTimeLabel}, file);
        // The MIDI-effect edition prints no file as notes.
        printButton.setVisible (file && ! host.isMidiEffect ());
        listenButton.setVisible (file);
        deviceButton.setVisible (! file && host.isStandalone ());
        busBox.setVisible (! file && ! host.isStandalone () && currentTab == inputTab);
        if (file)
        {
            playButton.setBounds (row.removeFromLeft (px (26)));
            row.removeFromLeft (px (4));
            listenButton.setBounds (row.removeFromLeft (px (26)));
            row.removeFromLeft (px (6));
            fileTimeLabel.setBounds (row.removeFromRight (px (112)));
            row.removeFromRight (px (5));
            if (printButton.isVisible ())
            {
                printButton.setBounds (row.removeFromRight (px (96)));
                row.removeFromRight (px (5));
            }
            layout.fileStrip = inset (row, 0, px (3));
            deviceButton.setBounds ({});
            busBox.setBounds ({});
        }
        else if (host.isStandalone ())
        {
            deviceButton.setBounds (row);
            busBox.setBounds ({});
        }
        else
        {
            deviceButton.setBounds ({});
            busBox.setBounds (inset (row.removeFromLeft (px (96)), 0, px (1)));
            row.removeFromLeft (px (8));
            layout.busStatus = row;
            layout.statusLine = row;
        }
    }
    r.removeFromTop (px (4) + px (4));
    // Card strip.
    {
        const auto& o = host.voiceOptions ();
        layout.cardStrip = r.removeFromTop (px (110) + stripExtraPx);
        auto row = layout.cardStrip;
        const float sum = std::max (0.01f, o.cardAudio + o.cardVowel + o.cardPitch);
        const int available = std::max (0, row.getWidth () - 2 * px (8));
        layout.availableCardWidth = available;
        layout.audioCard = row.removeFromLeft ((int) (o.cardAudio / sum * (float) available));
        layout.splitters[0] = row.removeFromLeft (px (8));
        layout.vowelCard = row.removeFromLeft ((int) (o.cardVowel / sum * (float) available));
        layout.splitters[1] = row.removeFromLeft (px (8));
        layout.pitchCard = row;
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
        const auto header = [this] (juce::Rectangle<int> card)
        { return inset (card.withHeight (std::min (card.getHeight (), px (17))), px (5), px (1)); };
        auto audioHeader = header (layout.audioCard);
        freqButton.setBounds (audioHeader.removeFromRight (px (34)));
        audioHeader.removeFromRight (px (3));
        waveButton.setBounds (audioHeader.removeFromRight (px (36)));
        auto pitchHeader = header (layout.pitchCard);
        wheelButton.setBounds (pitchHeader.removeFromRight (px (38)));
        pitchHeader.removeFromRight (px (3));
        rollButton.setBounds (pitchHeader.removeFromRight (px (32)));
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
            const int w = i < tabCount - 1 ? row.getWidth () / (tabCount - i) : row.getWidth ();
            auto cell = inset (row.removeFromLeft (w), px (2), 0);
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
    const int bottom = (currentTab == inputTab ? px (22) + px (2) : 0) + (latencyShown ? px (16) : 0);
    auto strip = inner.removeFromBottom (bottom);
    latencyLabel.setVisible (latencyShown);
    latencyLabel.setBounds (latencyShown ? strip.removeFromTop (px (16)) : juce::Rectangle<int> ());
    // The take row: the right 62 px are the take's Trash button, the drag row the rest.
    takeDragRow.setVisible (currentTab == inputTab);
    trashButton.setVisible (currentTab == inputTab);
    if (currentTab == inputTab)
    {
        strip.removeFromTop (px (2));
        auto takeRow = strip.removeFromTop (px (22));
        layout.takeTrash = takeRow.removeFromRight (px (62));
        trashButton.setBounds (layout.takeTrash);
        takeRow.removeFromRight (px (4));
        takeDragRow.setBounds (takeRow);
    }
    else
    {
        layout.takeTrash = {};
        trashButton.setBounds ({});
        takeDragRow.setBounds ({});
    }
    tipsLabel.setBounds ({});
    tipsLabel.setVisible (false);
    inner.removeFromBottom (px (6));
    layout.content = inner;
    layout.gateDragArea = layout.audioBody;
    layout.trackDisplay = {};
    layout.keyChips = {};
    layout.tunePitchView = {};
    layout.routeList = {};
    layout.trigInactive = {};
    layout.emptyRoutes = {};
    autoGainToggle.setBounds ({});
    layoutPage (inner);
    fitHeight ();
}

void VoiceSettingsComponent::layoutPage (juce::Rectangle<int> area)
{
    if (currentTab != calTab)
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &profileBox, &saveAsButton, &scanButton, &resetButton, &calibrateButton, &calStatus, &walkButton})
            c->setBounds ({});
    layout.trigPadCells = {};
    layout.trigTakeSlots = {};
    layout.trigNewPadCell = layout.trigRejectCell = layout.trigPadStatus = {};
    layout.trigInputBox = layout.trigOutputBox = layout.trigTakeStrip = {};
    // The pad editor's controls are placed only with triggers on; everywhere else they have no size.
    if (currentTab != trigTab || ! triggersActive.getToggleState ())
        for (auto* c : trigPadControls ())
            c->setBounds ({});
    if (currentTab != trigTab)
        for (juce::Component* c : std::initializer_list<juce::Component*>{&triggersActive, &trigWaitBox})
            c->setBounds ({});
    switch (currentTab)
    {
        case calTab:
            layoutCal (area);
            break;
        case inputTab:
            layoutInput (area);
            break;
        case trackTab:
            layoutTrack (area);
            break;
        case tuneTab:
            layoutTune (area);
            break;
        case routesTab:
            layoutRoutes (area);
            break;
        case trigTab:
            layoutTrig (area);
            break;
        default:
            layoutOut (area);
            break;
    }
}

void VoiceSettingsComponent::layoutCal (juce::Rectangle<int> area)
{
    const int top = area.getY ();
    // The round-trip test sits at the foot of the page, under its separator.
    auto foot = area.removeFromBottom (std::min (area.getHeight (), px (24)));
    roundTripButton.setBounds (foot.removeFromLeft (std::min (foot.getWidth (), px (170))));
    foot.removeFromLeft (px (8));
    roundTripLabel.setBounds (foot);
    layout.walkStatus = {};
    if (guidedSetup.setupMode)
    {
        auto row = area.removeFromTop (px (24));
        walkButton.setBounds (row.removeFromRight (std::min (row.getWidth (), px (70))));
        row.removeFromRight (px (8));
        layout.walkStatus = row;
        area.removeFromTop (px (8));
    }
    else if (guidedSetup.completedGroups () > 2)
        walkButton.setBounds ({});
    else
    {
        auto row = area.removeFromTop (px (28));
        walkButton.setBounds (row.withSizeKeepingCentre (std::min (row.getWidth (), px (230)), row.getHeight ()));
        area.removeFromTop (px (8));
    }
    layoutGuidedSetup (area);
    area.removeFromTop (px (8));
    auto calRow = area.removeFromTop (px (28));
    calibrateButton.setBounds (
        calRow.withSizeKeepingCentre (std::min (calRow.getWidth (), px (230)), calRow.getHeight ()));
    // The calibration status line shows under its button while a setup group is open.
    const bool statusShown = guidedSetup.setupGroup >= 0;
    calStatus.setVisible (statusShown);
    if (statusShown)
    {
        area.removeFromTop (px (4));
        calStatus.setBounds (area.removeFromTop (px (16)));
    }
    else
        calStatus.setBounds ({});
    area.removeFromTop (px (8));
    auto profiles = area.removeFromTop (px (24));
    const auto buttonWidth = [this] (juce::TextButton& b, int minimum)
    {
        return std::max (px ((float) minimum),
                         px (20) + (int) std::ceil (uiFont (11.0f).getStringWidthFloat (b.getButtonText ())));
    };
    const int a = buttonWidth (saveAsButton, 48), s = buttonWidth (scanButton, 46), e = buttonWidth (resetButton, 50);
    const int groupWidth = std::min (profiles.getWidth (), px (150) + px (6) + px (4) + px (4) + a + s + e);
    auto group = profiles.withSizeKeepingCentre (groupWidth, profiles.getHeight ());
    profileBox.setBounds (group.removeFromLeft (px (150)));
    group.removeFromLeft (px (6));
    saveAsButton.setBounds (group.removeFromLeft (a));
    group.removeFromLeft (px (4));
    scanButton.setBounds (group.removeFromLeft (s));
    group.removeFromLeft (px (4));
    resetButton.setBounds (group.removeFromLeft (e));
    layout.contentHeight = profiles.getBottom () - top + px (12) + px (24) + px (8);
    updateSetupStepButtons ();
}

void VoiceSettingsComponent::layoutInput (juce::Rectangle<int> area)
{
    if (clipAdviceTicks > 0)
    {
        auto row = area.removeFromTop (px (22));
        const bool fix = suggestedCutDb > 0.0f;
        fixButton.setVisible (fix);
        if (fix)
        {
            fixButton.setBounds (row.removeFromRight (px (50)));
            row.removeFromRight (px (6));
        }
        else
            fixButton.setBounds ({});
        clipAdviceLabel.setVisible (true);
        clipAdviceLabel.setBounds (row);
        area.removeFromTop (px (6));
    }
    else
    {
        clipAdviceLabel.setVisible (false);
        fixButton.setVisible (false);
        clipAdviceLabel.setBounds ({});
        fixButton.setBounds ({});
    }
    area.removeFromTop (px (8));
    const int blockHeight = std::max (px (8) * 2 + px (15) + 3 * px (64), px (6) + px (252) + px (22));
    auto block = area.removeFromTop (blockHeight);
    auto knobs = block.removeFromRight (3 * px (60) + 2 * px (4));
    block.removeFromRight (px (12));
    const int side = std::max (0, std::min (block.getWidth (), block.getHeight () - px (6) - px (22)));
    layout.dynamicsPad = block.withSize (side, side);
    dynamicsPad.setBounds (layout.dynamicsPad);
    curvePresetBox.setBounds (block.getX (), block.getY () + side + px (6), block.getWidth (), px (22));

    const auto group = [&, this] (const char* caption, std::initializer_list<juce::Slider*> members, bool checkbox)
    {
        auto g = knobs.removeFromTop (checkbox ? px (79) : px (64));
        auto captionRow = g.removeFromTop (px (11));
        layout.captions.push_back ({captionRow, caption});
        g.removeFromTop (px (3));
        auto knobRow = g.removeFromTop (px (50));
        const int n = (int) members.size ();
        const int used = n * px (60) + (n - 1) * px (4);
        knobRow.removeFromLeft (std::max (0, (knobs.getWidth () - used) / 2));
        for (auto* k : members)
        {
            k->setBounds (knobRow.removeFromLeft (px (60)));
            knobRow.removeFromLeft (px (4));
        }
        knobs.removeFromTop (px (8));
        return g;
    };
    group ("Input", {&gainKnob, &lowCutKnob, &highCutKnob}, false);
    const auto gateGroup = knobs;
    group ("Note Gate", {&gateOnKnob, &gateOffKnob, &averagingKnob}, false);
    {
        // The link box sits over the gap between the first two knobs, at the dial's centre.
        const int knobTop = gateGroup.getY () + px (11) + px (3);
        const int gapX = gateOnKnob.getRight () + px (4) / 2;
        const int dial = std::max (std::min (juce::roundToInt (px (50) * 36.0 / 50.0), px (60)), 12);
        linkToggle.setBounds (juce::Rectangle<int> (px (15), px (15)).withCentre ({gapX, knobTop + dial / 2}));
    }
    auto range = group ("Loudness Range", {&quietKnob, &fullKnob}, true);
    anchorToggle.setBounds (
        juce::Rectangle<int> (px (15), px (15))
            .withCentre ({quietKnob.getBounds ().getCentreX (), range.getY () + range.getHeight () / 2}));
    layout.contentHeight = blockHeight + px (40) + px (10) + px (8);
}

void VoiceSettingsComponent::layoutTrack (juce::Rectangle<int> area)
{
    layout.trackDisplay = area.removeFromTop (px (132));
    layout.gateDragArea = layout.trackDisplay;
    area.removeFromTop (px (8));
    auto row = area.removeFromTop (px (24));
    row.removeFromLeft (px (72));
    noteEntryBox.setBounds (inset (row.removeFromLeft (widestItemWidth (noteEntryBox, 190)), 0, px (2)));
    layout.captions.push_back ({row.withX (row.getX () - px (72)).withWidth (px (72)), "Note Entry"});
    area.removeFromTop (px (6));
    row = area.removeFromTop (px (26));
    layout.captions.push_back ({row.removeFromLeft (px (88)), "Style"});
    styleBox.setBounds (inset (row.removeFromLeft (widestItemWidth (styleBox, 110)), 0, px (2)));
    area.removeFromTop (px (6));
    auto captionRow = area.removeFromTop (px (11));
    area.removeFromTop (px (4));
    auto knobRow = area.removeFromTop (px (50));
    const auto knobGroup = [&, this] (const char* caption, std::initializer_list<juce::Slider*> knobs)
    {
        const int n = (int) knobs.size ();
        const int w = n * px (52) + (n - 1) * px (4);
        layout.captions.push_back ({captionRow.removeFromLeft (w), caption});
        auto line = knobRow.removeFromLeft (w);
        for (auto* k : knobs)
        {
            k->setBounds (line.removeFromLeft (px (52)));
            line.removeFromLeft (px (4));
        }
        captionRow.removeFromLeft (px (20));
        knobRow.removeFromLeft (px (20));
    };
    knobGroup ("Detect", {&clarityKnob, &breathKnob});
    knobGroup ("Note", {&velWinKnob, &splitKnob, &releaseKnob});
    area.removeFromTop (px (10));
    row = area.removeFromTop (px (22));
    holdConsonants.setBounds (row.removeFromLeft ((row.getWidth () - px (10)) / 2));
    row.removeFromLeft (px (10));
    voicelessStarts.setBounds (row);
    layout.contentHeight = px (132) + px (50) + px (24) + px (24) + px (24) + px (22) + px (11) + px (10) + px (8)
                           + px (8) + px (6) + px (4);
}

void VoiceSettingsComponent::layoutTune (juce::Rectangle<int> area)
{
    auto row = area.removeFromTop (px (24));
    presetCaption.setBounds (row.removeFromLeft (px (44)));
    tunePresetBox.setBounds (inset (row.removeFromLeft (widestItemWidth (tunePresetBox, 150)), 0, px (2)));
    area.removeFromTop (px (6));
    row = area.removeFromTop (px (24));
    keyCaption.setBounds (row.removeFromLeft (px (30)));
    keyBox.setBounds (inset (row.removeFromLeft (widestItemWidth (keyBox, 50)), 0, px (2)));
    row.removeFromLeft (px (4));
    scaleBox.setBounds (inset (row.removeFromLeft (widestItemWidth (scaleBox, 84)), 0, px (2)));
    row.removeFromLeft (px (8));
    detectButton.setBounds (inset (row.removeFromLeft (px (76)), 0, px (2)));
    area.removeFromTop (px (6));
    row = area.removeFromTop (px (24));
    bindCaption.setBounds (row.removeFromLeft (px (32)));
    bindBox.setBounds (inset (row.removeFromLeft (widestItemWidth (bindBox, 100)), 0, px (2)));
    row.removeFromLeft (px (4));
    learnButton.setBounds (inset (row.removeFromLeft (px (58)), 0, px (2)));
    row.removeFromLeft (px (12));
    keepInKey.setBounds (row);
    area.removeFromTop (px (4));
    layout.keyChips = area.removeFromTop (px (20));
    {
        auto chips = layout.keyChips;
        chips.removeFromLeft (px (44));
        const int w = std::max (px (60), layout.keyChips.getWidth () / 3 - px (4));
        for (auto& cell : layout.keyChipCells)
        {
            cell = chips.removeFromLeft (w);
            chips.removeFromLeft (px (4));
        }
    }
    area.removeFromTop (px (8));
    const int groupWidth = 7 * px (52) + px (20) + 5 * px (6);
    auto captionRow = area.removeFromTop (px (11)).withSizeKeepingCentre (groupWidth, px (11));
    layout.captions.push_back ({captionRow.removeFromLeft (4 * px (6) + 5 * px (52)), "Correction"});
    captionRow.removeFromLeft (px (20));
    layout.captions.push_back ({captionRow, "Range"});
    area.removeFromTop (px (3));
    auto knobRow = area.removeFromTop (px (50)).withSizeKeepingCentre (groupWidth, px (50));
    for (auto* k : {&smoothKnob, &autoTuneKnob, &retuneKnob, &flexKnob, &humanizeKnob})
    {
        k->setBounds (knobRow.removeFromLeft (px (52)));
        knobRow.removeFromLeft (px (6));
    }
    knobRow.removeFromLeft (px (14));
    lowKnob.setBounds (knobRow.removeFromLeft (px (52)));
    knobRow.removeFromLeft (px (6));
    highKnob.setBounds (knobRow.removeFromLeft (px (52)));
    area.removeFromTop (px (8));
    layout.tunePitchView = area;
    layout.contentHeight = px (240) + px (50) + px (24) + px (11) + px (8) + px (8) + px (3);
}

void VoiceSettingsComponent::layoutRoutes (juce::Rectangle<int> area)
{
    const auto slots = routeSlots ();
    const int rows = std::min ((int) slots.size (), (int) VoiceEngine::numRoutes);
    const bool listed = selectedRouteListed ();
    if (rows == 0)
    {
        layout.emptyRoutes = area.removeFromTop (px (44));
        layout.routeDetail = {};
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        {
            routePads[(size_t) r].setBounds ({});
            routeSmoothing[(size_t) r]->setBounds ({});
        }
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&dynamicsKnob, &vowelKnob, &lockKnob, &invertCc})
            c->setBounds ({});
    }
    else
    {
        auto detail = area.removeFromTop (px (126));
        auto column = detail.removeFromRight (2 * px (52) + px (8));
        detail.removeFromRight (px (10));
        layout.routeDetail = listed ? detail : juce::Rectangle<int> ();
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
            routePads[(size_t) r].setBounds (listed && r == selectedRoute ? detail : juce::Rectangle<int> ());
        if (listed)
        {
            layout.captions.push_back (
                {column.removeFromTop (px (11)), routeNames[juce::jlimit (0, 10, selectedRoute)]});
            column.removeFromTop (px (3));
        }
        auto knobRow = column.removeFromTop (px (50));
        for (int r = 0; r < VoiceEngine::numRoutes; ++r)
            routeSmoothing[(size_t) r]->setBounds (listed && r == selectedRoute ? knobRow.withWidth (px (52))
                                                                                : juce::Rectangle<int> ());
        // The second knob of the column: DYNAMICS beside LOUD's SMOOTH, VOWEL beside JAW's or TONGUE's.
        const auto beside = knobRow.withTrimmedLeft (px (52) + px (8)).withWidth (px (52));
        dynamicsKnob.setBounds (dynamicsKnob.isVisible () ? beside : juce::Rectangle<int> ());
        vowelKnob.setBounds (vowelKnob.isVisible () ? beside : juce::Rectangle<int> ());
        if (selectedRouteIsVowel ())
        {
            column.removeFromTop (px (6));
            lockKnob.setBounds (column.removeFromTop (px (50)).withWidth (px (52)));
        }
        else
            lockKnob.setBounds ({});
        column.removeFromTop (px (6));
        invertCc.setBounds (invertCc.isVisible () ? column.removeFromTop (px (20)) : juce::Rectangle<int> ());
        area.removeFromTop (px (8));
    }
    const int pitch = px (26);
    const int listHeight =
        rows == 0 ? 0 : std::max (pitch, std::min (rows * pitch, 6 * pitch)) / std::max (pitch, 1) * pitch;
    layout.routeList = area.removeFromTop (listHeight);
    if (rows > 0)
        layout.emptyRoutes = {};
    routeScrollMax = std::max (0, rows * pitch - listHeight);
    routeScroll = juce::jlimit (0, routeScrollMax, routeScroll) / std::max (pitch, 1) * pitch;
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        if (std::find (slots.begin (), slots.end (), r) == slots.end ())
        {
            routeToggles[(size_t) r].setBounds ({});
            routeTargets[(size_t) r].setBounds ({});
        }
    for (int i = 0; i < VoiceEngine::numRoutes; ++i)
    {
        layout.routeRows[(size_t) i] = layout.routeMenuButtons[(size_t) i] = layout.routeNameCells[(size_t) i] =
            layout.routeValueBars[(size_t) i] = layout.routeInvertBoxes[(size_t) i] = {};
        auto& source = routeSources[(size_t) i];
        auto& learn = learnButtons[(size_t) i];
        if (i >= rows)
        {
            source.setBounds ({});
            learn.setBounds ({});
            continue;
        }
        const int r = slots[(size_t) i];
        auto rowArea =
            juce::Rectangle<int> (layout.routeList.getX (), layout.routeList.getY () - routeScroll + i * pitch,
                                  layout.routeList.getWidth (), px (24));
        const bool shown = rowArea.getY () >= layout.routeList.getY () - 1
                           && rowArea.getBottom () <= layout.routeList.getBottom () + 1;
        auto& toggle = routeToggles[(size_t) r];
        auto& target = routeTargets[(size_t) r];
        toggle.setVisible (shown && currentTab == routesTab);
        target.setVisible (shown && currentTab == routesTab);
        source.setVisible (shown && currentTab == routesTab);
        if (! shown)
        {
            toggle.setBounds ({});
            target.setBounds ({});
            source.setBounds ({});
            learn.setBounds ({});
            continue;
        }
        layout.routeRows[(size_t) i] = rowArea;
        auto in = inset (rowArea, px (4), px (1));
        layout.routeMenuButtons[(size_t) i] = in.removeFromRight (px (16));
        in.removeFromRight (px (4));
        in.removeFromLeft (px (3));
        toggle.setBounds (in.removeFromLeft (px (22)));
        layout.routeNameCells[(size_t) i] = in.removeFromLeft (px (96));
        source.setBounds (inset (layout.routeNameCells[(size_t) i], 0, px (1)));
        in.removeFromLeft (px (4));
        target.setBounds (inset (in.removeFromLeft (std::min (in.getWidth () - px (40), px (126))), 0, px (1)));
        in.removeFromLeft (px (4));
        layout.routeInvertBoxes[(size_t) i] = inset (in.removeFromLeft (px (20)), 0, px (3));
        in.removeFromLeft (px (3));
        // A route the synth can learn keeps its Learn button at the row's end.
        learn.setBounds (learn.isVisible () ? inset (in.removeFromRight (px (58)), 0, px (2))
                                            : juce::Rectangle<int> ());
        if (learn.isVisible ())
            in.removeFromRight (px (4));
        layout.routeValueBars[(size_t) i] = inset (in, 0, px (7));
    }
    addRouteButton.setBounds (addRouteButton.isVisible ()
                                  ? area.removeFromTop (px (20)).withWidth (std::min (area.getWidth (), px (120)))
                                  : juce::Rectangle<int> ());
    layout.contentHeight = rows == 0 ? px (8) + px (44) + px (3) + 2 * px (20)
                                     : px (3) + 2 * px (20) + 2 * px (8) + juce::jlimit (1, 6, rows) * pitch + px (126);
}

void VoiceSettingsComponent::layoutTrig (juce::Rectangle<int> area)
{
    auto row = area.removeFromTop (px (22));
    trigWaitBox.setBounds (row.removeFromRight (widestItemWidth (trigWaitBox, 140)));
    triggersActive.setBounds (row);
    area.removeFromTop (px (8));
    if (triggersActive.getToggleState ())
    {
        const int rows = layoutTrigPads (area);
        layout.trigInactive = {};
        layout.contentHeight = px (30) + px (26) + px (26) + (px (26) + px (24) + px (22) + px (20) + px (18)) + px (18)
                               + px (10) + px (8) + 5 * px (6) + px (4) + px (4) + (rows - 1) * px (6) + rows * px (52)
                               + px (12) + px (22) + px (8);
        return;
    }
    layout.trigInactive = area.removeFromTop (px (84));
    layout.contentHeight = px (22) + px (8) + px (84) + px (12);
}

void VoiceSettingsComponent::layoutOut (juce::Rectangle<int> area)
{
    const int top = area.getY ();
    const bool plain = host.voiceEngine ().bendPolicy.load () == 1;
    const auto section = [&, this] (int height, const char* title)
    {
        auto s = area.removeFromTop (height);
        layout.sections.push_back ({s, title});
        area.removeFromTop (px (6));
        s.removeFromLeft (px (7));
        s.removeFromRight (px (7));
        s.removeFromTop (px (15));
        return s;
    };
    const auto labelled = [this] (juce::Rectangle<int>& in, juce::Label& label, juce::Component& control)
    {
        auto row = in.removeFromTop (px (26));
        label.setBounds (row.removeFromLeft (std::min (px (70), row.getWidth ())));
        control.setBounds (row);
    };
    const int p = plain ? 1 : 0;
    auto notes =
        section (px (26) + px (26) + px (4) + p * (px (26) + px (22) + px (4) + px (2)) + px (6) + px (15), "NOTES");
    outputModeBox.setBounds (notes.removeFromTop (px (26)).withWidth (widestItemWidth (outputModeBox, 190)));
    notes.removeFromTop (px (4));
    labelled (notes, velocityLabel, velocityBox);
    if (plain)
    {
        notes.removeFromTop (px (4));
        auto row = notes.removeFromTop (px (26));
        switchAtLabel.setBounds (row.removeFromLeft (px (70)));
        timingBox.setBounds (row.removeFromRight (widestItemWidth (timingBox, 120)));
        timingLabel.setBounds (row.removeFromRight (px (54)));
        row.removeFromRight (px (8));
        switchAtSlider.setBounds (row);
        notes.removeFromTop (px (2));
        legatoSwitches.setBounds (notes.removeFromTop (px (22)));
    }
    setComponentsVisible ({&switchAtLabel, &switchAtSlider, &timingLabel, &timingBox, &legatoSwitches},
                          plain && currentTab == outTab);
    if (! plain)
        for (juce::Component* c : std::initializer_list<juce::Component*>{&switchAtLabel, &switchAtSlider, &timingLabel,
                                                                          &timingBox, &legatoSwitches})
            c->setBounds ({});
    auto capture = section (px (24) + px (20) + px (20) + px (4) + px (4) + px (6) + px (15), "CAPTURE");
    {
        auto cells = capture.removeFromTop (px (24));
        const int w = std::max (px (70), (cells.getWidth () - px (8)) / 3);
        for (auto& cell : layout.captureCells)
        {
            cell = cells.removeFromLeft (w);
            cells.removeFromLeft (px (4));
        }
        capture.removeFromTop (px (4));
        auto row = capture.removeFromTop (px (20));
        liveTrace.setBounds (row.removeFromLeft ((row.getWidth () - px (8)) / 2));
        row.removeFromLeft (px (8));
        scanOverlay.setBounds (row);
        capture.removeFromTop (px (4));
        polish.setBounds (capture.removeFromTop (px (20)));
    }
    auto transpose = section (px (26) + px (26) + px (6) + px (15), "TRANSPOSE");
    labelled (transpose, octaveLabel, octaveSlider);
    labelled (transpose, semitoneLabel, semitoneSlider);
    auto detail = section (px (26) + px (22) + px (4) + px (6) + px (15), "DETAIL");
    {
        auto row = detail.removeFromTop (px (26));
        printDetailLabel.setBounds (row.removeFromLeft (px (70)));
        printDetailBox.setBounds (row.removeFromLeft (widestItemWidth (printDetailBox, 150)));
        detail.removeFromTop (px (4));
        cc14.setBounds (detail.removeFromTop (px (22)));
    }
    // The four sections with the gaps between them: 320 (374 with plain notes) would cut the last row.
    layout.contentHeight = area.getY () - px (6) - top;
}

void VoiceSettingsComponent::fitHeight ()
{
    int needed = 0;
    for (auto* child : getChildren ())
        if (child->isVisible ())
            needed = std::max (needed, child->getBottom ());
    if (layout.contentHeight > 0)
        needed = px (8) + layout.page.getY () + (layout.page.getBottom () - layout.content.getBottom ())
                 + layout.contentHeight;
    needed += px (12);
    if (getWidth () <= 200 || needed <= 320)
        return;
    juce::WeakReference<VoiceSettingsComponent> self (this);
    if (fittedTab != currentTab)
    {
        fittedTab = currentTab;
        fittedHeight = needed;
        userHeight = -1;
        if (std::abs (getHeight () - needed) > 2)
            juce::MessageManager::callAsync (
                [self, needed]
                {
                    if (auto* p = self.get ())
                        if (std::abs (p->getHeight () - needed) > 2)
                        {
                            p->setSize (p->getWidth (), needed);
                            p->fittedHeight = p->getHeight ();
                        }
                });
        return;
    }
    if (needed > fittedHeight + px (2) && needed != userHeight)
    {
        fittedHeight = needed;
        juce::MessageManager::callAsync (
            [self, needed]
            {
                if (auto* p = self.get ())
                    if (p->getHeight () < needed)
                    {
                        p->setSize (p->getWidth (), needed);
                        p->fittedHeight = p->getHeight ();
                    }
            });
        return;
    }
    if (! gripDragging && std::abs (getHeight () - fittedHeight) > px (4))
    {
        fittedHeight = getHeight ();
        if (getHeight () < needed)
            userHeight = getHeight ();
    }
}

void VoiceSettingsComponent::storeStrip ()
{
    auto& o = host.voiceOptions ();
    o.stripExtra = juce::roundToInt ((float) std::max (0, stripExtraPx) / std::max (panelScale, 0.01f));
}

} // namespace quirkstave
