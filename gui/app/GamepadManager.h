#pragma once

#include "gui/roll/GamepadInput.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

struct _SDL_GameController;

namespace quirkstave
{

/** Reads the first connected game controller through SDL and hands each report, with the button
    edges since the previous one, to one receiver about sixty times a second. Sticks are corrected
    by a centre measured at connection and a radial dead zone. Everything here runs on the message
    thread. */
class GamepadManager : private juce::Timer
{
public:
    ~GamepadManager () override;

    /** The receiver; may be empty. Message thread. */
    std::function<void (const GamepadState&, const ButtonEdges&)> onUpdate;

    /** Starts SDL and the 16 ms poll; false (and nothing changed) when SDL cannot start. True at
        once when already started. Message thread. */
    bool start ();
    /** Stops polling, closes the controller and SDL; the last report keeps its values except that
        it is no longer connected. Message thread. */
    void stop ();
    /** Message thread. */
    bool isStarted () const noexcept { return started; }

    /** Opens the first game controller SDL lists, when none is open, and starts a calibration.
        Message thread. */
    void openFirstController ();
    /** Measures the sticks' rest positions again over the next 30 polls. Message thread. */
    void restartCalibration () noexcept;

    /** The stick vector with the dead zone removed and the rest rescaled to 0..1. Any thread. */
    std::pair<float, float> applyDeadZone (float x, float y) const noexcept;

    /** One poll: what the 16 ms timer does. Message thread. */
    void timerCallback () override;

    /** Message thread. */
    const GamepadState& getState () const noexcept { return state; }
    const ButtonEdges& getEdges () const noexcept { return edges; }
    float getStickCentre (int index) const noexcept { return centres[(size_t) index]; }
    bool isCalibrating () const noexcept { return calibrationPollsLeft > 0; }

    const float deadZone = 0.15f;
    /** The roll's factor for its stick cursor; never changed. */
    const float stickSpeed = 1.0f;

    static constexpr int calibrationPolls = 30;

private:
    friend GamepadManager& gamepadManager ();
    GamepadManager () = default;

    void readController ();
    void closeController ();

    _SDL_GameController* controller = nullptr;
    bool started = false;
    GamepadState state;
    ButtonEdges edges;
    std::array<float, 4> centres{}; // left x, left y, right x, right y
    std::array<float, 4> calibrationSums{};
    int calibrationPollsLeft = 0;
    int calibrationSamples = 0;
    bool disconnectPending = false;
};

/** The one manager of the process, made on first use. Message thread. */
GamepadManager& gamepadManager ();

} // namespace quirkstave
