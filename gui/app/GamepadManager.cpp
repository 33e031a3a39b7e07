/*
 * Turns SDL's view of one game controller into a state and a set of button edges, and hands both
 * to a receiver from a 16 ms timer. Each tick first drains SDL's event queue, so that a pad
 * plugged in or pulled out is dealt with before any reading, and then reads the open controller
 * whole. Starting brings up SDL, opens a pad and begins a stick calibration; stopping undoes these
 * in reverse. The started flag gates the timer, the opening and the stopping, and a removed pad
 * produces one last neutral report unless another takes its place.
 */
#include "gui/app/GamepadManager.h"

#include "model/ThreadContract.h"

#include <SDL.h>

#include <cmath>

namespace quirkstave
{

GamepadManager& gamepadManager ()
{
    static GamepadManager* manager = new GamepadManager (); // outlives every window; SDL is left to exit
    return *manager;
}

GamepadManager::~GamepadManager ()
{
    stop ();
}

bool GamepadManager::start ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (started)
        return true;
    // The host process owns its signals.
    SDL_SetHint (SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A failure leaves started false, so a later call tries again and stop has nothing to undo.
    if (SDL_Init (SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) < 0)
        return false;
    SDL_GameControllerEventState (SDL_ENABLE);
    // The flag has to be up first, because openFirstController returns at once while it is down.
    started = true;
    openFirstController ();
    startTimer (16);
    return true;
}

void GamepadManager::stop ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! started)
        return;
    // The timer goes first so that no tick reads a closed controller, and the controller before
    // SDL_Quit, which ends the library its handle belongs to.
    stopTimer ();
    closeController ();
    SDL_Quit ();
    started = false;
    state.connected = false;
}

void GamepadManager::closeController ()
{
    if (controller != nullptr)
        SDL_GameControllerClose (controller);
    controller = nullptr;
}

void GamepadManager::openFirstController ()
{
    if (controller != nullptr || ! started)
        return;
    for (int i = 0; i < SDL_NumJoysticks (); ++i)
    {
        if (! SDL_IsGameController (i))
            continue;
        if (auto* c = SDL_GameControllerOpen (i))
        {
            controller = c;
            state.connected = true;
            const char* name = SDL_GameControllerName (c);
            state.name = name != nullptr ? juce::String::fromUTF8 (name) : juce::String ();
            restartCalibration (); // the previous centres hold until this one ends
            return;
        }
    }
}

void GamepadManager::restartCalibration () noexcept
{
    calibrationPollsLeft = calibrationPolls;
    calibrationSamples = 0;
    calibrationSums = {};
}

std::pair<float, float> GamepadManager::applyDeadZone (float x, float y) const noexcept
{
    // With the dead zone at 0.15, (0.575, 0) has length 0.575, k is 0.425 / 0.85 = 0.5 and the
    // result is (0.5, 0). Direction is kept, and a corner such as (1, 1) is cut to length 1. A
    // centred stick returns early, which also keeps the division from meeting zero.
    const float d = std::sqrt (x * x + y * y);
    if (d < deadZone)
        return {0.0f, 0.0f};
    const float k = std::min (1.0f, (d - deadZone) / (1.0f - deadZone));
    return {x / d * k, y / d * k};
}

void GamepadManager::timerCallback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! started)
        return;

    SDL_Event event;
    while (SDL_PollEvent (&event) != 0)
    {
        if (event.type == SDL_CONTROLLERDEVICEADDED)
        {
            if (controller == nullptr)
                openFirstController ();
        }
        else if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller != nullptr)
        {
            auto* joystick = SDL_GameControllerGetJoystick (controller);
            // For a removal, SDL puts the instance id in which, not a device index, so it is
            // compared with the open pad's own id; pulling out some other pad changes nothing
            // here.
            if (joystick != nullptr && SDL_JoystickInstanceID (joystick) == event.cdevice.which)
            {
                closeController ();
                state = {};
                disconnectPending = true;
                openFirstController (); // another pad takes over at once
            }
        }
    }

    if (controller != nullptr)
    {
        readController ();
        if (onUpdate)
            onUpdate (state, edges);
    }
    else if (disconnectPending)
    {
        disconnectPending = false;
        edges = {};
        if (onUpdate)
            onUpdate (state, edges);
    }
}

void GamepadManager::readController ()
{
    const GamepadState before = state;
    auto axis = [this] (SDL_GameControllerAxis a)
    { return (float) SDL_GameControllerGetAxis (controller, a) / 32767.0f; };

    const std::array<float, 4> raw{axis (SDL_CONTROLLER_AXIS_LEFTX), axis (SDL_CONTROLLER_AXIS_LEFTY),
                                   axis (SDL_CONTROLLER_AXIS_RIGHTX), axis (SDL_CONTROLLER_AXIS_RIGHTY)};
    if (calibrationPollsLeft <= 0)
    {
        std::tie (state.leftX, state.leftY) = applyDeadZone (raw[0] - centres[0], raw[1] - centres[1]);
        std::tie (state.rightX, state.rightY) = applyDeadZone (raw[2] - centres[2], raw[3] - centres[3]);
    }
    else
    {
        // A stick pushed away while the pad is plugged in would make a bad rest position.
        const bool atRest = std::hypot (raw[0], raw[1]) < 0.5f && std::hypot (raw[2], raw[3]) < 0.5f;
        if (atRest)
        {
            for (size_t i = 0; i < raw.size (); ++i)
                calibrationSums[i] += raw[i];
            ++calibrationSamples;
        }
        // The countdown runs on even for skipped polls. If the sticks were never both at rest
        // there is no sample and the earlier centres stay; a sum of 3.0 over 30 samples gives 0.1.
        // The clamp keeps a centre within 0.35 of zero.
        if (--calibrationPollsLeft == 0 && calibrationSamples > 0)
            for (size_t i = 0; i < raw.size (); ++i)
                centres[i] = juce::jlimit (-0.35f, 0.35f, calibrationSums[i] / (float) calibrationSamples);
        state.leftX = state.leftY = state.rightX = state.rightY = 0.0f;
    }

    state.leftTrigger = std::max (0.0f, axis (SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = std::max (0.0f, axis (SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

    auto button = [this] (SDL_GameControllerButton b) { return SDL_GameControllerGetButton (controller, b) != 0; };
    state.a = button (SDL_CONTROLLER_BUTTON_A);
    state.b = button (SDL_CONTROLLER_BUTTON_B);
    state.x = button (SDL_CONTROLLER_BUTTON_X);
    state.y = button (SDL_CONTROLLER_BUTTON_Y);
    state.dpadUp = button (SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.dpadDown = button (SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.dpadLeft = button (SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.dpadRight = button (SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.leftShoulder = button (SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    state.rightShoulder = button (SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    state.leftStickClick = button (SDL_CONTROLLER_BUTTON_LEFTSTICK);
    state.rightStickClick = button (SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    state.start = button (SDL_CONTROLLER_BUTTON_START);
    state.back = button (SDL_CONTROLLER_BUTTON_BACK);
    state.guide = button (SDL_CONTROLLER_BUTTON_GUIDE);
    state.touchpadClick = button (SDL_CONTROLLER_BUTTON_TOUCHPAD);

    state.touchpadCount = SDL_GameControllerGetNumTouchpads (controller);
    auto finger = [this] (int index, bool& down, float& fx, float& fy)
    {
        Uint8 fingerState = 0;
        float px = 0, py = 0, pressure = 0;
        // A pad without a touchpad, or a failed read, reports the finger as up at (0, 0), so no
        // old position lingers.
        const bool read =
            state.touchpadCount >= 1
            && SDL_GameControllerGetTouchpadFinger (controller, 0, index, &fingerState, &px, &py, &pressure) == 0;
        down = read && fingerState != 0;
        fx = read ? px : 0.0f;
        fy = read ? py : 0.0f;
    };
    finger (0, state.finger0Down, state.finger0X, state.finger0Y);
    finger (1, state.finger1Down, state.finger1X, state.finger1Y);

    edges = ButtonEdges::between (before, state);
}

} // namespace quirkstave
