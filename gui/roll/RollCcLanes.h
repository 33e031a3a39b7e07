#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

class RollLanePanel;
struct RollPointerContext;

/** The CC lane chips' menus (learn, controller, channel, colour, delete), the controller chooser
    of "Change CC Number..." and the "+" chip, the pressure output menu, and the learning of a
    lane's controller from incoming MIDI. Message thread. */
class RollCcLanes
{
public:
    RollCcLanes (const RollPointerContext& c, RollLanePanel& panel) noexcept : ctx (c), lanePanel (panel) {}
    ~RollCcLanes () { *alive = false; }

    /** The lane waiting for a controller (-1 none) and the processor's learn counter then. */
    int learnLaneId = -1;
    int learnStamp = 0;

    juce::PopupMenu laneMenu (int laneId) const;
    void showCcLaneMenu (int laneId);
    void applyCcLaneMenuChoice (int laneId, int result);
    /** The chooser; a choice reaches done as a controller number (-1 bend, -2 pressure,
        -1000 - k parameter k, -99 learn). */
    juce::PopupMenu laneSourceMenu () const;
    void showLaneSourceMenu (std::function<void (int)> done);
    /** The chooser's menu id as the value it stands for; false for none. */
    static bool decodeSourceChoice (int id, int& value) noexcept;
    void applyLaneSourceChoice (int laneId, int value);
    /** The "+" chip's chooser: a new lane of the chosen controller (learning for Learn). */
    void addLaneFromChoice (int value);
    juce::PopupMenu pressureOutputMenu () const;
    void showPressureOutputMenu ();
    void applyPressureOutputChoice (int result);
    /** The editor's tick: a controller that arrived since learning started becomes the lane's. */
    bool completeLearn ();
    void startLearn (int laneId);

    /** Replaces the asynchronous menus in tests: given the menu and what to do with its result. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuLauncher;

private:
    const RollPointerContext& ctx;
    RollLanePanel& lanePanel;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    void launch (const juce::PopupMenu& menu, std::function<void (int)> done);
    template <typename Change>
    bool editLane (int laneId, Change&& change);
    void selectLane (int laneId);
    void setLearning (int laneId);

    JUCE_DECLARE_NON_COPYABLE (RollCcLanes)
};

} // namespace quirkstave
