#pragma once

#include "gui/kit/VoiceKnob.h"
#include "gui/voice/CurvePad.h"
#include "voice/VoiceEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The ROUTES page: the route rows and their slots, destinations, menus, MIDI learn and the
    conflict guard. Message thread only. */
class VoicePanelRouting
{
public:
    explicit VoicePanelRouting (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    static const char* const routeNames[VoiceEngine::numRoutes];
    /** "LOUD" below 0, PUNCH above 10. */
    static juce::String routeName (int route);
    bool isLearnable (int route) const;
    void toggleLearn (int route);
    void sendLearnSweep (int route, float x);
    /** The tick's guard: two routes on one destination switch the later (or unselected) one off. */
    void checkRouteConflicts ();
    /** The row menu of a route and what its items do. */
    juce::PopupMenu buildRouteMenu (int route) const;
    void handleRouteMenu (int route, int item);
    /** Opens the route's menu for row `row` under its menu button, in the panel's look. Message thread. */
    void showRouteMenu (int row, int route);
    float learnPhase = 0.0f;
    // The selected route, and the route a MIDI learn sweeps (-1: none).
    int selectedRoute = 0, learnRoute = -1;
    std::array<CurvePad, VoiceEngine::numRoutes> routePads;
    // ROUTES
    std::array<juce::ToggleButton, VoiceEngine::numRoutes> routeToggles;
    std::array<juce::ComboBox, VoiceEngine::numRoutes> routeTargets;
    std::array<VoiceKnob*, VoiceEngine::numRoutes> routeSmoothing{};
    std::vector<std::unique_ptr<VoiceKnob>> routeKnobs;
    juce::ToggleButton invertCc{"Invert CC"};
    /** Row j's source chooser (route k has id k + 1) and its Learn button; the rows show the
        editor's route slot list in order. */
    std::array<juce::ComboBox, VoiceEngine::numRoutes> routeSources;
    std::array<juce::TextButton, VoiceEngine::numRoutes> learnButtons;
    juce::TextButton addRouteButton{"+ ADD ROUTE"};
    int hoveredRouteRow = -1;
    void refreshRouteRows ();
    void refreshRouteDetail ();
    void updateLearnButtons ();
    void setRouteEnabled (int route, bool on);
    bool selectedRouteListed () const;
    bool selectedRouteIsVowel () const noexcept { return selectedRoute == 2 || selectedRoute == 3; }
    /** Row j's source chooser changed to id (route id - 1): the two rows holding them swap. */
    void chooseRowSource (int row, int id);
    /** The "+ ADD ROUTE" menu: one item per route not shown (id route + 1); empty when all are. */
    juce::PopupMenu buildAddRouteMenu () const;
    void showAddRouteMenu ();
    void addRouteFromMenu (int id);
    void clickLearn (int row);
    /** The all-routes print rate, id 1..4 (30, 15, 8, 4 ms): every route follows it again. */
    void applyAllRoutesPrintRate (int id);
    void buildRouteControls ();
    void buildRouteSlotControls ();
    /** Fills a destination chooser, selects target's item and stores every choice into it. */
    void buildRouteTargetBox (juce::ComboBox&, std::atomic<int>* target);
    void applyRouteVisibility ();
    int routeScroll = 0, routeScrollMax = 0;

    JUCE_DECLARE_NON_COPYABLE (VoicePanelRouting)
};

} // namespace quirkstave
