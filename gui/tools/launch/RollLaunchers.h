#pragma once

#include "model/NoteData.h"
#include "tools/generators/Ramp.h"
#include "tools/timing/Groove.h"
#include "tools/timing/JoinSettings.h"
#include "tools/timing/Quantize.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class PlayheadPicture;
class RollLauncherCalls;
class RollToolWindows;
class ScaleHighlightDialog;
class TuneDialog;
struct RollLaunchContext;
struct RollViewSettings;

/** The holder of the windows the launchers open, and the picture the playhead picture's chooser
    loads. */
struct RollLauncherParts
{
    RollToolWindows& toolWindows;
    PlayheadPicture& playheadPicture;
};

/** The 0..1 depth multiplier of the Ramp's random depth for a key (the join hash over 65535). */
double rampDepthFactor (std::uint32_t key) noexcept;

/** The roll's launchers of its tool windows and their repeat commands, given the roll's context,
    the windows' holder and a call role instead of the roll. A previewing tool saves copies of the
    notes it may change when its window opens; each preview writes them back and applies the
    window's settings without an undo step; Apply is one undo step; Cancel leaves the notes as they
    were. Message thread. */
class RollLaunchers
{
public:
    RollLaunchers (RollLaunchContext& context, RollLauncherParts launcherParts,
                   RollLauncherCalls& launcherCalls) noexcept
        : ctx (context), parts (launcherParts), calls (launcherCalls)
    {
    }

    //==================================================================== join
    /** Joins the selected notes as one undo step (one note, or one per voice). */
    void joinSelection ();
    /** Joins the selected pitch points (a bridge, a merge, or the notes as a selection). */
    void quickJoin ();
    std::uint32_t joinSeed = 0;
    /** The roll's join settings as the join operation takes them. */
    JoinSettings joinSettings () const;
    bool joinPreviewRunning = false;

    /** The Join settings window: every change re-joins the notes saved at opening. */
    void showJoinSettingsDialog ();
    void previewJoinSettings ();
    void applyJoinSettings (bool apply);
    void revertJoinPreview ();
    std::vector<NoteData> joinPreviewOriginals;
    std::set<int> joinPreviewIds;
    bool joinPreviewActive = false;

    //==================================================================== strum
    void showStrumDialog ();
    void previewStrum ();
    void applyStrumDialog ();
    void cancelStrum ();
    /** Strums the selection again with the last applied settings (a new seed when random); opens
        the window while none was applied. */
    void repeatLastStrum ();
    struct LastStrum
    {
        double amount = 0.125;
        int direction = 0;
        bool maintainEnd = true;
        PitchCurve curve;
        int seed = 42;
        bool valid = false;
    };
    LastStrum lastStrum;
    std::vector<NoteData> strumOriginals;

    //==================================================================== chop
    /** Opens the Chop window for the selection; a point range first..last of one selected note
        (or -1, -1) limits the chop. */
    void showChopDialog (int firstPoint, int lastPoint);
    void previewChop (bool skipChopped);
    void saveChop ();
    void bakeChop ();
    void cancelChop ();
    /** The Chop command: the last settings on every selected note, baked, as one undo step. */
    void quickChop ();
    /** Thins the pitch and lane curves of freshly baked notes. */
    void thinBakedCurves (const std::set<int>& ids);
    struct LastChop
    {
        int slices = 4;
        bool xw = true;
        double gap = 0.1;
        std::vector<AutomationPoint> speed, velocity, gapCurve;
    };
    LastChop lastChop;
    bool hasLastChop = false;
    struct ChopRangeAtLaunch
    {
        double rs = 0.0, re = 1.0;
        int ra0 = -1, ra1 = -1;
    };
    ChopRangeAtLaunch chopRange;

    //==================================================================== groove
    void showGrooveDialog ();
    void previewGroove (const GrooveSettings& settings);
    void finishGroove (bool keepLive);
    /** The dialog's scope switched: the whole pattern, or the selection from the opening groove. Message thread. */
    void setGrooveScope (bool toSelection);
    void cancelGroove ();
    void restoreGrooveOriginals ();
    GrooveSettings grooveSettingsAtOpen;
    std::vector<NoteData> grooveOriginals, grooveStraight;
    bool grooveToSelection = false, grooveDialogOpen = false;
    std::set<int> grooveSelectionIds;

    //==================================================================== quantize
    void showQuantizeDialog ();
    void previewQuantize (const QuantizeSettings& settings);
    /** Quantizes the notes (copies) as one undo step; CC points follow while the lock is on. */
    void applyQuantizeToNotes (const std::vector<NoteData>& notes, const QuantizeSettings& settings);
    void repeatQuantize ();
    /** Writes the notes saved when the window opened back by id (no undo step). */
    void restoreQuantizeOriginals ();
    std::vector<NoteData> quantizeOriginals;
    QuantizeSettings lastQuantize;
    bool hasLastQuantize = false;

    //==================================================================== unison
    void showUnisonDialog ();
    void unisonPreview (const std::vector<NoteData>& voices);
    void unisonApply ();
    void unisonCancel ();
    /** The Unison command: the last applied settings on every selected note, one undo step. */
    void quickUnison ();
    int unisonSourceId = -1;
    NoteData unisonSource;
    std::vector<int> unisonPreviewIds;
    std::uint64_t unisonUndoSerial = 0; // the undo step the launch pushed
    struct LastUnison
    {
        int voices = 3;
        double detune = 0.2;
        std::vector<AutomationPoint> depth;
    };
    LastUnison lastUnison;
    bool hasLastUnison = false;

    //==================================================================== arp
    void showArpDialog ();
    void arpPreview (const std::vector<NoteData>& notes);
    void arpApply ();
    void arpCancel ();
    std::vector<NoteData> arpSourceNotes;
    std::set<int> arpSelectionAtOpen;
    std::vector<int> arpPreviewIds;
    std::uint64_t arpUndoSerial = 0;

    //==================================================================== ramp
    void showRampDialog ();
    void previewRamp ();
    void applyRamp ();
    void cancelRamp ();
    /** The last applied Ramp settings on the selection, one undo step. */
    void quickRamp ();
    struct RampOriginal
    {
        int id = -1;
        PitchCurve points;
        double start = 0.0, length = 1.0;
    };
    std::vector<RampOriginal> rampOriginals;
    /** What the quick ramp repeats: the last Ramp applied, or 7 semitones over a quarter beat. Its
        depth, time and switches are the ones the sketch keeps (the view settings' ramp); the shape
        and the random depth stay here. Message thread. */
    RampSettings keptRamp () const;
    RampSettings lastRamp = []
    {
        RampSettings s;
        s.depth = 7.0;
        s.time = 0.25;
        return s;
    }();

    //==================================================================== rhythm
    /** The Rhythm window over the selected notes: each preview cuts them into the chosen rhythm's
        hits (a note the rhythm does not reach stays whole); Apply keeps the pieces as the one undo
        step the launch took, Cancel puts the notes back. An open window comes to the front. */
    void showRhythmDialog ();
    void previewRhythm ();
    void applyRhythm ();
    void cancelRhythm ();
    std::vector<NoteData> rhythmSourceNotes;
    std::set<int> rhythmSelectionAtOpen;
    std::vector<int> rhythmPreviewIds;
    std::uint64_t rhythmUndoSerial = 0;

    //==================================================================== scale highlight
    /** Opens the Scale Highlight window with the roll's key, or a key guessed from the notes while
        the user has chosen none and the highlight is off. */
    void showScaleHighlightDialog ();
    int keyRootAtScaleOpen = 0;

    //==================================================================== flip, stretch, rhythm
    void flipHorizontal ();
    void flipVertical ();
    /** Asks for the source and target tempo and stretches the selection by source / target. */
    void showTimeStretchDialog ();
    void timeStretchSelection (double factor);
    /** Saves the selected notes' timing as a rhythm of the Chop window, asking for a name. */
    void saveAsChopRhythm ();
    /** Where the rhythms go; tests point it elsewhere. */
    juce::File rhythmsFolder;
    std::unique_ptr<juce::Component> rhythmNamePrompt, rhythmReplacePrompt;

    //==================================================================== Keyboard MIDI, Tune
    /** Opens the Keyboard MIDI window (or brings it to the front); turning the keyboard off or
        changing its octave releases the held notes first. */
    void showKeyboardMidiDialog ();
    /** The octave of the computer keyboard's notes, 0..8. */

    /** The Tune window for the selected notes (and the notes of selected points), or for the
        selected points alone; nothing changes before "Apply Tuning", which is one undo step. */
    void showTuneDialog ();
    void showTuneDialogForPoints ();
    /** The last applied tuning on the selection again, one undo step. */
    void repeatLastTune ();
    struct LastTune
    {
        bool valid = false;
        TuningPreset preset; // found again by name and category
        int root = 0;
        double reference = 440.0;
        bool fixedRoot = false;
    };
    LastTune lastTune;

    //==================================================================== oscilloscopes
    /** One more scope window over the note area (at most six, and only with a processor). */
    void showOscilloscope ();
    void closeAllOscilloscopes ();

    /** Cancels every previewing tool but the simplify panels, which go with their previews kept;
        the roll's teardown and a pattern switch call it. */
    void cancelAllPreviews ();

    /** Opens the file chooser for the playhead picture (replacing one that is open). */
    void choosePlayheadImage ();
    /** The playhead picture's file chooser; tests replace it with pictureChooserOverride, called
        with the chosen file or nothing. */
    std::unique_ptr<juce::FileChooser> playheadChooser;
    std::function<void (std::function<void (const juce::File&)>)> pictureChooserOverride;
    /** Replaces the call-out box in tests: given the content and the 1 x 1 screen area it points at. */
    std::function<void (std::unique_ptr<juce::Component>, juce::Rectangle<int>)> calloutLauncher;

private:
    RollLaunchContext& ctx;
    RollLauncherParts parts;
    RollLauncherCalls& calls;

    /** What the roll keeps of the window's view: the join, the key, the groove, the metre. */
    RollViewSettings& viewSettings () const noexcept;

    void restoreSaved (const std::vector<NoteData>& saved);
    void placeDialog (juce::Component& dialog, int width, int height);
    /** Places a window that gives itself its height once it has its width, by that height. */
    void placeDialog (juce::Component& dialog, int width);
    void rememberChop ();
    void takeJoinDialogValues ();
    void closeQuantize ();
    void rampOne (const RampOriginal& saved, const RampSettings& settings, double factor);
    void restoreRampOriginals ();
    void removeNotes (const std::vector<int>& ids);
    /** Cancels a preview that took notes out: removes the preview notes, puts the saved notes back
        by id and drops the launch step while it is still the newest. */
    void revertPreviewStep (std::uint64_t serial, const std::vector<int>& previewIds,
                            const std::vector<NoteData>& saved);
    void copyScaleDialogIntoRoll (const ScaleHighlightDialog& dialog);
    void writeChopRhythm (const juce::File& target, const std::vector<std::pair<double, double>>& hits);
    /** The answers of the rhythm's name prompt and of the replace prompt after it, and of the
        Time-Stretch window; each does nothing once the roll is gone (the launchers go with it). */
    std::function<void (bool)> rhythmNameResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                 std::vector<std::pair<double, double>> hits);
    std::function<void (bool)> rhythmReplaceResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                    juce::File target, std::vector<std::pair<double, double>> hits);
    std::function<void (int)> timeStretchResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                 std::shared_ptr<juce::AlertWindow> window);
    void writeSelectedBack (const std::vector<NoteData>& notes);
    /** Places the Tune window, wires its Cancel and makes it the held one. */
    void openTuneDialog (std::unique_ptr<TuneDialog> dialog);
    TuneDialog* heldTuneDialog () const;
    /** After an apply: the choice remembered, the window closed, the roll refreshed. */
    void finishTune (const TuneDialog& dialog);
    /** Closes the held Tune window: at once, or removed now and deleted on a posted call. */
    void dropTuneDialog (bool now);
    void retunePoint (int id, int index, int root, const TuningPreset& preset, double reference);
    void rememberTune (const TuneDialog& dialog);
};

} // namespace quirkstave
