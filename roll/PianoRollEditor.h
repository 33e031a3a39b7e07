#pragma once

#include "model/NoteSequence.h"
#include "processor/EditorViewState.h"
#include "processor/SketchRecords.h"
#include "roll/PitchRows.h"
#include "roll/RollGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace quirkstave
{

/** Groove settings handed from the groove tool to the roll and its sequence. */
struct GrooveSettings
{
    bool on = false;
    int divisionSteps = 4;
    float swing = 0.0f, amount = 1.0f, tighten = 0.0f, accent = 0.0f;
};

/** The piano roll as far as the main window needs it: the view values the window hands over,
    its notice and toast slots, and a plain grid painted in the current skin. Notes are neither
    drawn nor edited yet. Every member is for the message thread. */
class PianoRollEditor : public juce::Component
{
public:
    explicit PianoRollEditor (NoteSequence& sequence);
    ~PianoRollEditor () override;

    void paint (juce::Graphics&) override;
    void resized () override;

    NoteSequence& getSequence () noexcept { return *sequence; }
    void setSequence (NoteSequence& s, double timeOffsetBeats);
    double getTimeOffset () const noexcept { return timeOffset; }

    //==================================================================== notices
    /** A centred notice; a positive hold adds a close box and keeps it longer, 0 the default. */
    void showNotice (const juce::String& title, const juce::String& detail, float holdSeconds);
    /** One toast slot: a new toast replaces the current one. */
    void showToast (const juce::String& text, int milliseconds);
    juce::String getNoticeTitle () const { return noticeTitle; }
    juce::String getNoticeDetail () const { return noticeDetail; }
    juce::String getToastText () const { return toastText; }

    //==================================================================== model and tuning
    /** Refreshes the roll's copies of the notes and CC lanes when the sequence's version moved,
        rebuilds the used-pitch mask, and repaints. Cheap when nothing changed. Message thread. */
    void syncFromModel ();
    /** The roll's copy of the notes, in the sequence's order, as of the last sync. Message thread. */
    const std::vector<NoteData>& getNotes () const noexcept { return notes; }
    /** The roll's copy of the CC lanes as of the last sync. Message thread. */
    const std::vector<CCAutomationLane>& getLanes () const noexcept { return lanes; }
    /** Pitches touched by the synced notes. Message thread. */
    const PitchMask& getUsedPitchMask () const noexcept { return usedPitches; }
    /** The roll's coordinate system, sized to the component. Message thread. */
    const RollGeometry& getGeometry () const noexcept { return geometry; }
    void syncTuning () { ++tuningSyncs; }
    int getTuningSyncCount () const noexcept { return tuningSyncs; }
    void updateKeysWidth () { keysWidth = 56; }
    int getKeysWidth () const noexcept { return keysWidth; }
    void setGrooveSettings (const GrooveSettings& g) { groove = g; }
    const GrooveSettings& getGrooveSettings () const noexcept { return groove; }
    void refreshActiveScanLayer () {}
    juce::String modalBlockReason () const { return {}; }
    bool hasOpenOverlay () const noexcept { return false; }

    //==================================================================== view accessors
    using Scale = EditorViewState::Scale;
    using View = EditorViewState::View;
    using Grid = EditorViewState::Grid;
    using Join = EditorViewState::Join;
    using Ramp = EditorViewState::Ramp;
    using Strum = EditorViewState::Strum;
    using NoteLook = EditorViewState::NoteLook;
    using ExprPitch = EditorViewState::ExprPitch;
    using TuneSnap = EditorViewState::TuneSnap;

    void setScale (const Scale& s) { scale = s; }
    const Scale& getScale () const noexcept { return scale; }
    /** Scroll and zoom in one call: the zoom is kept inside its limits and the scroll inside the
        content. */
    void setView (float scrollX, float scrollY, float zoomX, float zoomY);
    const View& getView () const noexcept { return view; }
    void setGrid (const Grid& g) { grid = g; }
    const Grid& getGrid () const noexcept { return grid; }
    void setPitchDivision (int edo) { edoDivision = juce::jlimit (1, 128, edo); }
    int getPitchDivision () const noexcept { return edoDivision; }
    void setJoin (const Join& j) { join = j; }
    const Join& getJoin () const noexcept { return join; }
    void setRamp (const Ramp& r) { ramp = r; }
    const Ramp& getRamp () const noexcept { return ramp; }
    void setStrum (const Strum& s) { strum = s; }
    const Strum& getStrum () const noexcept { return strum; }
    void setNoteLength (double beats) { noteLength = beats; }
    double getNoteLength () const noexcept { return noteLength; }
    void setKeyboardOctave (int octave) { keyboardOctave = octave; }
    int getKeyboardOctave () const noexcept { return keyboardOctave; }
    void setTool (int tool, int secondTool) { currentTool = tool, secondaryTool = secondTool; }
    int getTool () const noexcept { return currentTool; }
    int getSecondaryTool () const noexcept { return secondaryTool; }
    void setNoteLook (const NoteLook& l) { look = l; }
    const NoteLook& getNoteLook () const noexcept { return look; }
    void setExprPitch (const ExprPitch& e) { exprPitch = e; }
    const ExprPitch& getExprPitch () const noexcept { return exprPitch; }
    void setTuneSnap (const TuneSnap& t) { tuneSnap = t; }
    const TuneSnap& getTuneSnap () const noexcept { return tuneSnap; }

    // Panel and mode flags the window hands over.
    bool exprPanelOpen = false, cleanMode = false, revealMode = false, autoColour = false;
    bool timeSnapping = true, pitchSnapping = true;
    int followMode = 0;        // 0..3
    double playheadMarker = 0; // beats
    int exprAreaHeight = 200;  // pixels, at least 150
    float perThemeOpacity = 1.0f;
    /** The note-naming record (key, accidentals, flags) that the window copies whole. */
    std::array<juce::uint8, 116> noteNaming{};

    std::vector<SavedDesign> savedDesigns;
    std::vector<SavedExprGradient> savedExprGradients;
    std::map<int, CustomNoteSetting> customNoteSettings;

    //==================================================================== callbacks
    std::function<void (double)> onPlayFrom;
    std::function<void (juce::Rectangle<int>)> onStatusAnchor;

private:
    NoteSequence* sequence;
    double timeOffset = 0.0;
    // -1 forces the next sync to copy.
    std::int64_t syncedVersion = -1;
    std::vector<NoteData> notes;
    NoteList notePieces; // what notes was copied from, to copy only the changed ones
    std::vector<CCAutomationLane> lanes;
    PitchMask usedPitches;
    RollGeometry geometry;

    juce::String noticeTitle, noticeDetail, toastText;
    juce::uint32 noticeUntil = 0, toastUntil = 0;
    int tuningSyncs = 0, keysWidth = 56;
    GrooveSettings groove;

    Scale scale;
    View view;
    Grid grid;
    Join join;
    Ramp ramp;
    Strum strum;
    NoteLook look;
    ExprPitch exprPitch;
    TuneSnap tuneSnap;
    int edoDivision = 12;
    double noteLength = 1.0;
    int keyboardOctave = 4;
    int currentTool = 0, secondaryTool = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};

/** Applies the roll's per-theme note opacity. Message thread. */
void applyPerThemeOpacity (PianoRollEditor& roll);

} // namespace quirkstave
