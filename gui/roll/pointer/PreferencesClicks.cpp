/*
 * Turns presses, drags and releases on the User Preferences panel into changes of settings, view
 * geometry and outside callbacks. A press is tested against the rectangles held in layout, in a
 * fixed order, and the first one hit decides whether it flips a toggle, chooses an option, takes
 * hold of a slider or the scroll thumb, opens a folder or starts the move of old folders. A held
 * slider or thumb then follows each drag until release, which saves the slider settings once.
 * Calls in outside may be unset, so they are checked before use. Copying folders is the one job
 * handed to a worker, and its result comes back to the message thread.
 */
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/pointer/PreferenceToggles.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollGamepad.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/ShortcutEditorClicks.h"
#include "model/WorkerPool.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/DesktopOpen.h"
#include "settings/FolderLookup.h"
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "settings/SettingsLocation.h"

#include <atomic>
#include <cmath>

namespace quirkstave
{

namespace
{
// How long the first press on the move button stays armed. A second press 3999 ms later starts the
// move, while one at 4000 ms counts as a first press again.
constexpr juce::uint32 moveConfirmWindowMs = 4000;

// Files the old-folder move would take that are still in the old folders.
int filesLeftIn (const juce::File& folder)
{
    // A folder that does not exist counts as empty. Subfolders are searched too, and files the
    // move would not take are passed over, so they never make a finished move look partial.
    int count = 0;
    if (folder.isDirectory ())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            count += isMigratableFile (entry.getFile ()) ? 1 : 0;
    return count;
}
} // namespace

bool PreferencesClicks::isOpen () const noexcept
{
    return ctx.panels.preferencesOpen;
}

void PreferencesClicks::open ()
{
    // The tab comes from the stored setting, which is held to 0..6 so that an out-of-range value
    // still lands on a tab. The scroll position is not remembered between openings.
    ctx.panels.preferencesOpen = true;
    tab = juce::jlimit (0, 6, AppSettings::instance ().prefsTab2);
    scroll = 0.0f;
    ctx.surface.repaint ();
}

void PreferencesClicks::close ()
{
    // Both holds are dropped with the panel, so a thumb or slider held at this moment is not still
    // held when the panel opens again.
    ctx.panels.preferencesOpen = false;
    scroll = 0.0f;
    thumbDragging = false;
    heldSlider = -1;
    ctx.surface.repaint ();
}

// Content rows scroll inside the viewport, so a row scrolled out of it must not take a press even
// though its rectangle contains the point. An empty rectangle stands for a control that is not
// laid out. The close box, tabs and scroll bar are tested without this viewport check.
bool PreferencesClicks::hit (juce::Rectangle<float> r, juce::Point<float> p) const
{
    return ! r.isEmpty () && r.contains (p) && layout.viewport.contains (p);
}

// Maps a position along a slider, held to 0..1, to the value it sets. Apart from the trackpad
// slider, positions within 0.02 of the middle snap to exactly 1, so the neutral value is easy to
// find again.
float PreferencesClicks::sliderValue (int slider, float f)
{
    f = juce::jlimit (0.0f, 1.0f, f);
    const bool middle = std::abs (f - 0.5f) < 0.02f;
    switch (slider)
    {
        // Linear from 1 to 5 without a snap: the middle gives 3.
        case trackpadScroll:
            return juce::jlimit (1.0f, 5.0f, 1.0f + 4.0f * f);
        // Exponential, so equal steps multiply the speed equally: 0 gives 0.25, 0.25 gives 0.5,
        // 0.75 gives 2 and 1 gives 4.
        case wheelSpeed:
        case middleDragZoom:
            return middle ? 1.0f : juce::jlimit (0.25f, 4.0f, std::pow (2.0f, 4.0f * f - 2.0f));
        // Linear from 0 to 2: a quarter of the way gives 0.5.
        default:
            return middle ? 1.0f : 2.0f * f;
    }
}

// Runs on every step of a drag, so the settings are changed here without being saved; release()
// saves them once. The metronome volume is not a setting here: it goes straight to its callback,
// and is dropped when none is set.
void PreferencesClicks::setPreferenceSliderValue (int slider, float fraction)
{
    auto& settings = AppSettings::instance ();
    const float value = sliderValue (slider, fraction);
    if (slider == trackpadScroll)
        settings.set (&AppSettings::trackpadScrollSpeed, value, false);
    else if (slider == wheelSpeed)
        settings.set (&AppSettings::mouseWheelSpeed, value, false);
    else if (slider == middleDragZoom)
        settings.set (&AppSettings::middleDragZoomSpeed, value, false);
    else if (outside.metronomeVolume)
        outside.metronomeVolume (value);
}

// While the panel is open it takes every press, even one that hits nothing, so none falls through
// to the roll beneath. It returns false only when the panel is closed.
bool PreferencesClicks::press (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    auto& settings = AppSettings::instance ();
    const auto& l = layout;
    ctx.surface.repaint ();

    if (! l.closeBox.isEmpty () && l.closeBox.contains (p))
    {
        close ();
        return true;
    }
    if (l.maxScroll > 0.0f && ! l.scrollTrack.isEmpty () && l.scrollTrack.contains (p))
    {
        const auto thumb = l.scrollThumb;
        if (! thumb.contains (p))
        {
            // A press on the track beside the thumb centres the thumb on the pointer. With a track
            // from 100 to 300, a thumb 50 high and maxScroll 300, a press at 200 gives (200 - 25 -
            // 100) / 150 * 300 = 150. The floor of 1 avoids dividing by zero when the thumb fills
            // the track.
            const float travel = juce::jmax (1.0f, l.scrollTrack.getHeight () - thumb.getHeight ());
            scroll = juce::jlimit (0.0f, l.maxScroll,
                                   (p.y - thumb.getHeight () * 0.5f - l.scrollTrack.getY ()) / travel * l.maxScroll);
        }
        // For a press on the thumb, drag() subtracts this offset so that the same spot of the
        // thumb stays under the pointer.
        thumbGrab = juce::jlimit (0.0f, thumb.getHeight (), p.y - thumb.getY ());
        thumbDragging = true;
        return true;
    }
    for (int i = 0; i < (int) l.tabs.size (); ++i)
        if (! l.tabs[(size_t) i].isEmpty () && l.tabs[(size_t) i].contains (p))
        {
            // The tab is stored at once, so open() comes back to it.
            tab = i;
            scroll = 0.0f;
            settings.set (&AppSettings::prefsTab2, i);
            return true;
        }
    for (int option = 0; option < 2; ++option)
    {
        if (hit (l.rightClickNotes[(size_t) option], p))
        {
            settings.setRightClickMode (option);
            return true;
        }
        if (hit (l.rightClickPoints[(size_t) option], p))
        {
            settings.set (&AppSettings::rightClickPointsMode, option);
            return true;
        }
    }
    for (size_t i = 0; i < l.uiScalePills.size (); ++i)
        if (hit (l.uiScalePills[i], p))
        {
            applyUiScale (l.uiScalePercents[i]);
            return true;
        }
    for (int i = 0; i < numSliders; ++i)
        if (hit (l.sliders[(size_t) i], p))
        {
            // The value changes on the press itself, before any drag. The fraction is measured
            // along the value track when the layout has one, otherwise along the whole slider:
            // with a track from 100 to 300, a press at 150 gives 0.25.
            heldSlider = i;
            const auto track =
                l.sliderValues[(size_t) i].isEmpty () ? l.sliders[(size_t) i] : l.sliderValues[(size_t) i];
            setPreferenceSliderValue (i, (p.x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
            return true;
        }
    for (int i = 0; i < numToggles; ++i)
        if (hit (l.toggles[(size_t) i], p))
        {
            flip (i);
            return true;
        }
    for (int c = 0; c < numChoices; ++c)
        for (int option = 0; option < (int) l.choices[(size_t) c].size (); ++option)
            if (hit (l.choices[(size_t) c][(size_t) option], p))
            {
                choose (c, option);
                return true;
            }
    if (hit (l.bitwigPerNote, p))
    {
        pressBitwig ();
        return true;
    }
    // Both buttons open the same editor; only the second asks for editing. The hit test is
    // evaluated before openShortcuts() closes this panel.
    if (hit (l.viewAllShortcuts, p) || hit (l.editKeys, p))
    {
        openShortcuts (hit (l.editKeys, p));
        return true;
    }
    if (hit (l.fullscreen, p))
    {
        if (ctx.calls.windowCallbacks ().onToggleFullScreen)
            ctx.calls.windowCallbacks ().onToggleFullScreen ();
        return true;
    }
    if (hit (l.privacyLink, p))
    {
        if (outside.reveal)
            outside.reveal (privacyPage);
        else
            juce::URL (privacyPage).launchInDefaultBrowser ();
        return true;
    }
    for (int i = 0; i < numFolders; ++i)
        if (hit (l.folders[(size_t) i], p))
        {
            // Indexed by folder row. The settings and autosave rows are handled before the lookup
            // because they live elsewhere, and the documents row opens the data folder itself.
            // When there is no data folder the press is still taken but opens nothing.
            static const char* const subfolders[] = {"",           "Sketches", "Templates",
                                                     "Recordings", "Renders",  "Extensions"};
            if (i == settingsFolder)
                revealFolder (currentAppDataFolder ());
            else if (i == autosaves)
                revealFolder (autosaveFolder ());
            else if (const auto data = documentsDataFolder (); data != juce::File ())
                revealFolder (i == documents ? data : data.getChildFile (subfolders[i]));
            return true;
        }
    for (const auto& row : l.oldFolders)
        if (hit (row.area, p))
        {
            revealFolder (row.folder);
            return true;
        }
    if (hit (l.moveThemIn, p))
    {
        moveOldFolders ();
        return true;
    }

    // A press outside the frame dismisses the panel and is used up by doing so; one on bare panel
    // does nothing.
    if (! l.frame.contains (p))
        close ();
    return true;
}

// Returns false when neither the thumb nor a slider is held. The pointer may leave the control:
// the scroll is clamped here and the slider fraction in sliderValue(), so pulling past an end
// stays at that end.
bool PreferencesClicks::drag (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    const auto& l = layout;
    if (thumbDragging)
    {
        const float travel = juce::jmax (1.0f, l.scrollTrack.getHeight () - l.scrollThumb.getHeight ());
        scroll = juce::jlimit (0.0f, l.maxScroll, (p.y - thumbGrab - l.scrollTrack.getY ()) / travel * l.maxScroll);
    }
    else if (heldSlider >= 0)
    {
        const auto track = l.sliderValues[(size_t) heldSlider].isEmpty () ? l.sliders[(size_t) heldSlider]
                                                                          : l.sliderValues[(size_t) heldSlider];
        setPreferenceSliderValue (heldSlider, (p.x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
    }
    else
    {
        return false;
    }
    ctx.surface.repaint ();
    return true;
}

void PreferencesClicks::release ()
{
    // The metronome volume is left out because its drag changed no setting, so there is nothing to
    // save.
    if (heldSlider >= 0 && heldSlider != metronomeVolume)
        AppSettings::instance ().save ();
    heldSlider = -1;
    thumbDragging = false;
}

void PreferencesClicks::flip (int toggle)
{
    auto& settings = AppSettings::instance ();
    bool AppSettings::*const field = preferenceToggleSetting (toggle);
    const bool on = ! (settings.*field);
    // Stored before the side effects below, since callbacks such as usagePing are given no value
    // and can only learn the new state from the settings.
    settings.set (field, on);
    auto& geometry = ctx.view.geometry;
    switch (toggle)
    {
        case autoExpandTimeline:
            if (! on)
                geometry.timelineBeats = 64;
            break;
        case deleteAnimation:
            if (! on)
                ctx.calls.clearHoverGhosts (); // pops under way would play on
            break;
        case headerWaveform:
            if (outside.headerLayoutChanged)
                outside.headerLayoutChanged ();
            break;
        case navigationBar:
            geometry.navBarShown = on;
            // The header is measured again before resized(), so that the layout done there works
            // with the new header.
            geometry.updateHeaderLayout ();
            ctx.surface.resized ();
            break;
        case gameController:
            if (outside.gamepadEnabled)
                outside.gamepadEnabled (on);
            if (! on)
            {
                // A stopped controller sends nothing more, so its crosshair would stay painted.
                gamepad.active = false;
                toolState.gamepadCursor.visible = false;
            }
            break;
        case viewBeforeBarOne:
            geometry.viewBeforeBarOne = on;
            // A negative scrollX lies before bar one, so the view is brought back to the start
            // when that region is switched off.
            if (! on)
                geometry.scrollX = juce::jmax (0.0f, geometry.scrollX);
            break;
        case compatibilityRenderer:
            if (outside.rendererChanged)
                outside.rendererChanged (on);
            break;
        case usageData:
            // Switched on, the ping may go; switched off, a ping still waiting stays unsent.
            if (outside.usagePing)
                outside.usagePing ();
            break;
        default:
            break;
    }
}

// Turns the pressed option's position into the stored value. Which position means true differs by
// row, so the order of the options on the panel must match the tests here. The metronome sound
// goes only to its callback and is not stored here.
void PreferencesClicks::choose (int choice, int option)
{
    auto& settings = AppSettings::instance ();
    switch (choice)
    {
        case duringPlayback:
            return settings.set (&AppSettings::auditionWhilePlaying, option == 0);
        case loudness:
            return settings.set (&AppSettings::previewNoteVelocity, option == 1);
        case movingANote:
            return settings.set (&AppSettings::previewMoveReplay, option == 1);
        case toMidiOut:
            settings.set (&AppSettings::previewsToMidiOut, option);
            if (outside.previewsToMidiOut)
                outside.previewsToMidiOut (option);
            return;
        case metronomeSound:
            if (outside.metronomeSound)
                outside.metronomeSound (option);
            return;
        case transposeFollow:
            return settings.set (&AppSettings::transposeFollow, option);
        case pitchLabels:
            return settings.set (&AppSettings::pitchLabelsCents, option == 0);
        case smoothPlayhead:
        {
            // Option positions are not the stored values: the first stores -1, the second 1 and
            // the third 0. Clamping the index keeps the lookup inside the table, as in the two
            // autosave tables below.
            static constexpr int values[] = {-1, 1, 0};
            return settings.set (&AppSettings::nativePlayback, values[juce::jlimit (0, 2, option)]);
        }
        case autosaveEvery:
        {
            static constexpr int minutes[] = {1, 2, 5, 10};
            return settings.set (&AppSettings::autosaveIntervalMin, minutes[juce::jlimit (0, 3, option)]);
        }
        case autosaveKeep:
        {
            static constexpr int kept[] = {5, 10, 20};
            return settings.set (&AppSettings::autosaveKeep, kept[juce::jlimit (0, 2, option)]);
        }
        case autosaveWhere:
            return settings.set (&AppSettings::autosaveNextToSketch, option == 1);
        default:
            return;
    }
}

void PreferencesClicks::applyUiScale (int percent)
{
    // The setter holds the scale to its range, and leaves an unchanged scale alone and saves nothing.
    if (! AppSettings::instance ().setUiScalePercent (percent))
        return;
    // The roll's own strips (header rows, rails, docks) grow with the scale as their text does.
    auto& geometry = ctx.view.geometry;
    // Read back instead of worked out from percent, which the setter may have clamped.
    geometry.uiScale = currentUiScale ();
    geometry.updateHeaderLayout ();
    if (outside.uiScaleChanged)
        outside.uiScaleChanged ();
}

void PreferencesClicks::pressBitwig ()
{
    if (! outside.bitwigPerNoteMode || ! outside.applyBitwigPerNote)
        return;
    // The new state is the opposite of the mode reported by the callback, not of the stored
    // setting, which then follows it.
    const bool on = ! outside.bitwigPerNoteMode ();
    AppSettings::instance ().set (&AppSettings::clapNoteExpressions, on);
    // A true result means the program's own synth was switched as well, which calls for stopping
    // held notes and a different notice. Otherwise only the way bends are sent has changed.
    if (outside.applyBitwigPerNote (on))
    {
        // The sound moved between the program's own synth and the host: what it held stops.
        if (auto* host = ctx.host ())
            host->requestAllNotesOff ();
        if (on)
            ctx.edits.showNotice (
                "Quirkstave's own synth is off",
                "The Bitwig device after it plays your notes. Internal Audio: MIDI Settings > MIDI OUT.", 0.0f);
        else
            ctx.edits.showNotice ("Quirkstave's own synth is back on", "Internal Audio is on again.", 0.0f);
    }
    else if (on)
    {
        ctx.edits.showNotice ("Per-note bends on for this Quirkstave",
                              "Bitwig devices and CLAP synths (Phase Plant) bend each note. A VST3 MPE synth after it "
                              "(Pigments) needs Use MPE on in Bitwig.",
                              6.0f);
    }
    else
    {
        ctx.edits.showNotice ("Per-note bends off for this Quirkstave",
                              "Plain MPE MIDI out - for VST3 MPE synths like Pigments. Saved with this project.", 6.0f);
    }
}

void PreferencesClicks::openShortcuts (bool editing)
{
    // Closed first, so the two panels are not open together.
    close ();
    shortcutEditor.open (editing);
}

void PreferencesClicks::revealFolder (const juce::File& folder)
{
    if (folder == juce::File ())
        return;
    // Created if missing, so that a folder nothing has been written to yet can still be shown.
    folder.createDirectory ();
    if (outside.reveal)
        return outside.reveal (folder.getFullPathName ());
    openWithDesktop (folder.getFullPathName ());
}

void PreferencesClicks::moveOldFolders ()
{
    // Asks for two presses: the first only arms the move, the second within the window starts it.
    // Zero means not armed, which is why a clock reading of 0 is stored as 1.
    const auto now = clicks.nowMs ();
    if (moveConfirmMs == 0 || now - moveConfirmMs >= moveConfirmWindowMs)
    {
        moveConfirmMs = juce::jmax ((juce::uint32) 1, now);
        return;
    }
    moveConfirmMs = 0;
    // One move per process: the folders are the user's, not this roll's.
    static std::atomic<bool> moving{false};
    // exchange() sets the flag and tells whether it was already set, so of two rolls pressing
    // during one move only the first starts it.
    if (moving.exchange (true))
        return;
    layout.oldFolders.clear ();
    ctx.edits.showNotice ("Moving the old folders...", "Waiting for any other Quirkstave that is moving them.", 0.0f);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    // The move waits up to 15 s for another process's lock and copies whole folders: never on the
    // message thread.
    WorkerPool::process ().submit (
        [this, safe]
        {
            // A negative count means another process held the folders, so nothing is counted as
            // left over and the busy notice is shown instead. This worker step uses only free
            // functions and does not touch the controller.
            const int moved = moveOldDocumentFolders ();
            // What could not be moved is what is still in the old folders.
            const int left = moved < 0 ? 0
                                       : filesLeftIn (oldDocumentsFolder ()) + filesLeftIn (oldTemplatesFolder ())
                                             + filesLeftIn (oldRecordingsFolder ());
            // Notices and the list of old folders belong to the message thread, so the result is
            // carried back there.
            juce::MessageManager::callAsync (
                [this, safe, moved, left]
                {
                    // Cleared before the check that the roll still exists. If the roll closed
                    // during the copy, returning first would block every later move in this
                    // process.
                    moving = false;
                    // The surface stands for the controller's lifetime: nothing of this object may
                    // be used before the check, and the controller must live as long as its
                    // surface.
                    if (safe == nullptr)
                        return;
                    if (moved < 0)
                        ctx.edits.showNotice ("The folders are busy",
                                              "Another Quirkstave is moving them. Try again in a moment.", 0.0f);
                    else if (left == 0)
                        ctx.edits.showNotice (juce::String (moved)
                                                  + (moved == 1 ? " file moved in" : " files moved in"),
                                              documentsDataFolder ().getFullPathName (), 0.0f);
                    else
                        ctx.edits.showNotice (
                            juce::String (moved) + " moved - some files couldn't be moved",
                            "They may be open in another app. Show the old folder to see what's left.", 6.0f);
                    // Needed after every outcome, the busy one included, because the rows were
                    // cleared when the move began.
                    listOldFoldersSoon ();
                });
        });
}

} // namespace quirkstave
