#pragma once

#include <memory>

#include "tools/expression/LaneLfoSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollLfoWindow;
class RollMenus;
struct RollPointerContext;

/** The LFOs of a note's pressure, slide and pan lanes and of the CC lanes as the roll edits them:
    the edit session the LFO dialog drives, and the menu of an LFO with "Edit LFO", "Bake LFO to
    Points" and "Delete LFO". Message thread. */
class RollLaneLfos
{
public:
    RollLaneLfos (const RollPointerContext& c, RollLfoWindow& window, RollMenus& m);

    /** Opens an edit over points i0..i1 of a note's lane (1 pressure, 2 slide, else pan). */
    void showExpressionLfoDialog (int noteId, int selector, int i0, int i1);
    void showCCLaneLfoDialog (int laneId, int i0, int i1);
    /** The LFO's menu at a screen position; its choice is carried out when it returns. */
    void showExpressionLfoMenu (int noteId, int lfoIndex, float screenX, float screenY);
    void showCCLaneLfoMenu (int laneId, int lfoIndex, float screenX, float screenY);
    void handleExpressionLfoMenuResult (int result, int noteId, int lfoIndex);
    void handleCcLaneLfoMenuResult (int result, int laneId, int lfoIndex);
    void bakeExpressionLfo (int noteId, int lfoIndex);
    void bakeCCLaneLfo (int laneId, int lfoIndex);

    /** The dialog's callbacks: its rendering, Apply and Cancel. */
    void preview (const PitchCurve& rendered);
    void apply (const LfoDialogValues& values);
    void cancel ();

    /** The edit session of the sequence the roll shows, made on first use: the roll's sequence is
        not set yet while the roll's members are being built. */
    LaneLfoSession& session ();

private:
    const RollPointerContext& ctx;
    RollLfoWindow& lfoWindow;
    RollMenus& menus;
    std::unique_ptr<LaneLfoSession> sessionPtr;
    NoteSequence* sessionSequence = nullptr;

    void refresh ();
    /** Opens the LFO window on the edit just opened: its span, or the LFO an Edit took off. */
    void requestDialog (const PitchLfo& load, bool editing);

    JUCE_DECLARE_NON_COPYABLE (RollLaneLfos)
};

} // namespace quirkstave
