#pragma once

#include "gui/instruments/InstrumentPanelHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class BuiltInKit;
struct KitPad;
struct SampleData;

/** The 16-pad drum kit's editor: a 960 × 600 design scaled to fit, with the kit's file buttons,
    name and status in the header, the PADS grid or the MIXER list on the left and the current
    pad's editor on the right. Every painter registers the rectangles it draws as hit regions; the
    mouse works only through those, so a click always means what the last picture showed.

    The panel edits the kit's pads under the kit's lock and publishes them; it reads what the audio
    thread writes (trigger counts, live source values) once per paint. Message thread only. */
class BuiltInKitPanel : public juce::Component,
                        public InstrumentPanelCallbacks,
                        public juce::FileDragAndDropTarget,
                        private juce::Timer
{
public:
    static constexpr float designWidth = 960.0f, designHeight = 600.0f;

    struct HitRegion
    {
        juce::Rectangle<float> bounds;
        int kind = 0, index = 0;
    };
    struct RouteDot
    {
        juce::Point<float> position, knobCentre;
        int knobId = 0, source = 0;
        float knobValue = 0.0f;
    };

    BuiltInKitPanel ();
    ~BuiltInKitPanel () override;

    void bindKit (BuiltInKit* kitToEdit);
    BuiltInKit* getKit () const noexcept { return kit; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Hit regions of the last paint; later regions win where they overlap.
    void addHitRegion (juce::Rectangle<float> bounds, int kind, int index);
    const HitRegion* findHitRegion (juce::Point<float> p) const;
    const std::vector<HitRegion>& getHitRegions () const noexcept { return hitRegions; }
    const std::vector<RouteDot>& getRouteDots () const noexcept { return routeDots; }
    /** The first region of that kind and index, or empty. */
    juce::Rectangle<float> regionBounds (int kind, int index = 0) const;
    int padAt (juce::Point<float> p) const noexcept;

    // Knob mapping: 0 level .. 11 resonance on the current pad, 12 the kit's master level.
    float getKnobValue (int knobId) const;
    void setKnobValue (int knobId, float v);
    juce::String knobValueText (int knobId) const;
    static int kitKnobTarget (int knobId) noexcept;
    static float knobDefault (int knobId) noexcept;

    void showHint (const juce::String& text);
    juce::String getHint () const; // the status line's hint while it shows, else empty. Message thread.
    int getCurrentPad () const noexcept { return currentPad; }
    void setCurrentPad (int pad);
    bool isMixerView () const noexcept { return mixerView; }
    int getLearnPad () const noexcept { return learnPad; }
    float getViewScale () const noexcept { return view.scale; }
    float getViewOffsetX () const noexcept { return view.offsetX; }
    juce::Point<float> toCanvas (juce::Point<float> local) const noexcept;
    juce::Point<float> toLocal (juce::Point<float> canvas) const noexcept;

    // Routes.
    void addModulationRoute (int source, int knobId);
    void showRouteMenu (int knobId);

    // Menus, built for showing and for tests; the handlers do nothing once the panel is gone.
    juce::PopupMenu buildPadMenu (int pad) const;
    juce::PopupMenu buildColourMenu (int pad) const;
    juce::PopupMenu buildNoteMenu (int pad) const;
    juce::PopupMenu buildFilterTypeMenu (int pad) const;
    juce::PopupMenu buildRouteMenu (int knobId) const;
    juce::PopupMenu buildKitMenu () const;
    void showColourMenu (int pad);
    void showNoteMenu (int pad);
    void showRenameDialog (int pad);
    void dismissRenameDialog ();
    juce::Component* getRenameDialog () const noexcept { return renameDialog.get (); }

    using SafePanel = juce::Component::SafePointer<BuiltInKitPanel>;
    static void onPadMenuResult (SafePanel panel, int pad, int id);
    static void onColourMenuResult (SafePanel panel, int pad, int id);
    static void onNoteMenuResult (SafePanel panel, int pad, int id);
    static void onFilterTypeMenuResult (SafePanel panel, int pad, int id);
    static void onRouteMenuResult (SafePanel panel, int pad, int target, int knobId, int id);
    static void onKitMenuResult (SafePanel panel, int id);
    static void onRenameResult (SafePanel panel, int pad, bool confirmed);
    static void onKitFileChosen (SafePanel panel, const juce::File& chosen);
    static void onSaveKitAsChosen (SafePanel panel, const juce::File& chosen);
    static void onExportChosen (SafePanel panel, const juce::File& chosen);
    static void onSoundChosen (SafePanel panel, int pad, const juce::File& chosen);
    static void onLocatedSoundChosen (SafePanel panel, int pad, const juce::File& chosen);
    static void onSoundFolderChosen (SafePanel panel, const juce::File& chosen);

    // Kit and sound file actions.
    void openKitFile (const juce::File& file);
    juce::File defaultKitFile (const juce::String& extension) const;
    void chooseSoundForPad (int pad);
    void locatePadSound (int pad);
    void chooseKitToLoad ();
    void chooseSoundFolder ();

    static juce::String formatDecibels (float dB);
    static juce::String formatSeconds (float seconds);
    static juce::String kitNoteName (int note);
    static juce::String formatKitTargetValue (int target, float value);
    static float padEnvelopeLevel (const KitPad& pad, double t);
    static std::array<juce::Point<float>, 3> padEnvelopeHandlePoints (juce::Rectangle<float> bounds, const KitPad& pad,
                                                                      const SampleData& sound);
    static juce::Path makeChamferedRect (juce::Rectangle<float> r, float cut);

    //==== for tests
    /** When set, menus go here instead of onto the screen, with the handler of their result. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuShownOverride;
    /** When set, file dialogs go here instead of onto the screen: title, the FileBrowserComponent
        flags and the handler of the chosen file (an empty file when cancelled). */
    std::function<void (const juce::String&, int, std::function<void (const juce::File&)>)> chooserShownOverride;
    int getPeakRebuilds () const noexcept { return peakRebuilds; }
    /** An audition note-off that waits for room in the kit's trigger queue, or -1. */
    int getPendingRelease () const noexcept { return pendingRelease; }
    void tick () { timerCallback (); }

private:
    void timerCallback () override;

    KitPad& currentPadRecord () const;
    bool validPad () const noexcept { return currentPad >= 0 && currentPad < 16; }
    /** The region rule, then a publication. */
    void commit (int pad);
    void audition (int pad);
    void releaseAudition ();
    void showMenu (const juce::PopupMenu& menu, std::function<void (int)> result);
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                        std::function<void (const juce::File&)> result);

    // Painters.
    void paintHeader (juce::Graphics& g);
    void paintPadGrid (juce::Graphics& g);
    void paintMixer (juce::Graphics& g);
    void paintPadEditor (juce::Graphics& g);
    void drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour colour,
                     bool lit, int kind, int index = 0);
    void drawSectionHeading (juce::Graphics& g, float x, float y, float width, const juce::String& text,
                             juce::Colour colour);
    void drawKnob (juce::Graphics& g, float x, float y, int knobId, juce::Colour colour);
    void drawSelector (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& label,
                       const juce::StringArray& options, int selected, int selectorId);
    void drawFilterDisplay (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawModulateStrip (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawModSourceDrag (juce::Graphics& g);
    void drawTooltip (juce::Graphics& g);
    void drawSoundArea (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawEnvelopeHandle (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> p, int id,
                             const juce::String& label);
    void drawRegionMarker (juce::Graphics& g, juce::Rectangle<float> area, float x, const juce::String& label);

    // Gestures.
    bool pressRouteDot (juce::Point<float> p, bool rightButton);
    void pressRegion (const HitRegion& region, const juce::MouseEvent& e, juce::Point<float> p);
    void pressSoundArea (juce::Point<float> p);
    void dragRoute (juce::Point<float> p);
    bool dragSoundArea (juce::Point<float> p);
    void toggleRouteBipolar ();

    std::vector<HitRegion> hitRegions;
    juce::Rectangle<float> filterDisplayBounds;
    juce::String tooltipText;
    juce::Point<float> tooltipAnchor;
    juce::Colour tooltipColour;
    std::vector<RouteDot> routeDots;
    // The waveform's peak cache: keyed on the decoded audio, which the kit's snapshots share.
    const void* peaksSource = nullptr;
    int peaksWidth = 0;
    std::vector<float> peaks;
    int peakRebuilds = 0;

    BuiltInKit* kit = nullptr;
    DesignFit view;
    juce::Colour accentColour{0xff22c55e};
    juce::Point<float> hoverPosition{-100.0f, -100.0f};
    int currentPad = 0;
    bool mixerView = false, fileDragHover = false;
    int dropTargetPad = -1;
    int draggedKnob = -1;
    float knobDragStartY = 0.0f, knobDragStartValue = 0.0f;
    int dragKind = 0, dragIndex = -1;
    juce::Rectangle<float> dragRect;
    int regionMarkerDrag = 0, envelopeHandleDrag = 0;
    bool filterDrag = false;
    int draggedModSource = -1, draggedRoute = -1;
    juce::Point<float> modDragStart, routeDragStart;
    bool routeDragMoved = false, routeDragBipolar = false;
    float routeDragSign = 1.0f, routeDragKnobValue = 0.0f;
    juce::Point<float> routeDragKnobCentre;
    int auditionPad = -1, learnPad = -1, learnStamp = 0;
    // A note-off the full trigger queue could not take yet: sent on a later tick, so the pad stops.
    int pendingRelease = -1;
    std::array<int, 16> lastTriggerCount{};
    std::array<juce::uint32, 16> triggerTime{};
    juce::String hintText;
    juce::uint32 hintUntil = 0;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<juce::Component> renameDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInKitPanel)
};

} // namespace quirkstave
