#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

namespace quirkstave
{

/** The controller's buttons as bits, for testing several at once. */
enum GamepadButton : juce::uint32
{
    padA = 1u << 0,
    padB = 1u << 1,
    padX = 1u << 2,
    padY = 1u << 3,
    padUp = 1u << 4,
    padDown = 1u << 5,
    padLeft = 1u << 6,
    padRight = 1u << 7,
    padLeftBumper = 1u << 8,
    padRightBumper = 1u << 9,
    padLeftStick = 1u << 10,
    padRightStick = 1u << 11,
    padStart = 1u << 12,
    padBack = 1u << 13,
    padGuide = 1u << 14,
    padTouchpad = 1u << 15
};

/** One report of a game controller: sticks -1..1 after the centre correction and the dead zone
    (y grows downwards, as the controller reports it), triggers 0..1. */
struct GamepadState
{
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    float leftTrigger = 0, rightTrigger = 0;
    bool a = false, b = false, x = false, y = false;
    bool dpadUp = false, dpadDown = false, dpadLeft = false, dpadRight = false;
    bool leftShoulder = false, rightShoulder = false;
    bool leftStickClick = false, rightStickClick = false;
    bool start = false, back = false, guide = false, touchpadClick = false;
    bool finger0Down = false;
    float finger0X = 0, finger0Y = 0;
    bool finger1Down = false;
    float finger1X = 0, finger1Y = 0;
    int touchpadCount = 0;
    bool connected = false;
    juce::String name;

    /** The held buttons as GamepadButton bits. */
    juce::uint32 heldButtons () const noexcept
    {
        juce::uint32 bits = 0;
        for (const auto& entry : buttonTable ())
            if (this->*entry.second)
                bits |= entry.first;
        return bits;
    }
    bool held (juce::uint32 button) const noexcept { return (heldButtons () & button) != 0; }
    /** Holds exactly the buttons of these bits. */
    void setHeldButtons (juce::uint32 bits) noexcept
    {
        for (const auto& entry : buttonTable ())
            this->*entry.second = (bits & entry.first) != 0;
    }

    using ButtonField = bool GamepadState::*;
    static const std::array<std::pair<juce::uint32, ButtonField>, 16>& buttonTable () noexcept
    {
        static const std::array<std::pair<juce::uint32, ButtonField>, 16> table{{
            {padA, &GamepadState::a},
            {padB, &GamepadState::b},
            {padX, &GamepadState::x},
            {padY, &GamepadState::y},
            {padUp, &GamepadState::dpadUp},
            {padDown, &GamepadState::dpadDown},
            {padLeft, &GamepadState::dpadLeft},
            {padRight, &GamepadState::dpadRight},
            {padLeftBumper, &GamepadState::leftShoulder},
            {padRightBumper, &GamepadState::rightShoulder},
            {padLeftStick, &GamepadState::leftStickClick},
            {padRightStick, &GamepadState::rightStickClick},
            {padStart, &GamepadState::start},
            {padBack, &GamepadState::back},
            {padGuide, &GamepadState::guide},
            {padTouchpad, &GamepadState::touchpadClick},
        }};
        return table;
    }
};

/** The presses and releases since the previous report. Only the face buttons have release
    edges, and the guide button has none. */
struct ButtonEdges
{
    bool aPressed = false, aReleased = false, bPressed = false, bReleased = false;
    bool xPressed = false, xReleased = false, yPressed = false, yReleased = false;
    bool dpadUpPressed = false, dpadDownPressed = false, dpadLeftPressed = false, dpadRightPressed = false;
    bool leftShoulderPressed = false, rightShoulderPressed = false;
    bool leftStickPressed = false, rightStickPressed = false;
    bool startPressed = false, backPressed = false, touchpadPressed = false;

    /** The edges from one report to the next. */
    static ButtonEdges between (const GamepadState& before, const GamepadState& now) noexcept
    {
        const auto was = before.heldButtons (), is = now.heldButtons ();
        ButtonEdges e;
        const juce::uint32 down = is & ~was, up = was & ~is;
        for (const auto& entry : pressTable ())
            e.*entry.second = (down & entry.first) != 0;
        for (const auto& entry : releaseTable ())
            e.*entry.second = (up & entry.first) != 0;
        return e;
    }

    /** The pressed buttons as GamepadButton bits. */
    juce::uint32 pressedButtons () const noexcept
    {
        juce::uint32 bits = 0;
        for (const auto& entry : pressTable ())
            if (this->*entry.second)
                bits |= entry.first;
        return bits;
    }
    juce::uint32 releasedButtons () const noexcept
    {
        juce::uint32 bits = 0;
        for (const auto& entry : releaseTable ())
            if (this->*entry.second)
                bits |= entry.first;
        return bits;
    }
    bool wasPressed (juce::uint32 button) const noexcept { return (pressedButtons () & button) != 0; }
    bool wasReleased (juce::uint32 button) const noexcept { return (releasedButtons () & button) != 0; }

    using EdgeField = bool ButtonEdges::*;
    static const std::array<std::pair<juce::uint32, EdgeField>, 15>& pressTable () noexcept
    {
        static const std::array<std::pair<juce::uint32, EdgeField>, 15> table{{
            {padA, &ButtonEdges::aPressed},
            {padB, &ButtonEdges::bPressed},
            {padX, &ButtonEdges::xPressed},
            {padY, &ButtonEdges::yPressed},
            {padUp, &ButtonEdges::dpadUpPressed},
            {padDown, &ButtonEdges::dpadDownPressed},
            {padLeft, &ButtonEdges::dpadLeftPressed},
            {padRight, &ButtonEdges::dpadRightPressed},
            {padLeftBumper, &ButtonEdges::leftShoulderPressed},
            {padRightBumper, &ButtonEdges::rightShoulderPressed},
            {padLeftStick, &ButtonEdges::leftStickPressed},
            {padRightStick, &ButtonEdges::rightStickPressed},
            {padStart, &ButtonEdges::startPressed},
            {padBack, &ButtonEdges::backPressed},
            {padTouchpad, &ButtonEdges::touchpadPressed},
        }};
        return table;
    }
    static const std::array<std::pair<juce::uint32, EdgeField>, 4>& releaseTable () noexcept
    {
        static const std::array<std::pair<juce::uint32, EdgeField>, 4> table{{
            {padA, &ButtonEdges::aReleased},
            {padB, &ButtonEdges::bReleased},
            {padX, &ButtonEdges::xReleased},
            {padY, &ButtonEdges::yReleased},
        }};
        return table;
    }
};

/** The game controller's cursor: where controller edits act. Message thread. */
struct GamepadCursor
{
    double beatPos = 0.0, pitchPos = 60.0; // continuous position
    bool visible = false;
    juce::int64 lastActivityMs = 0;
    double beat = 0.0; // beatPos snapped to the controller's step
    int pitch = 60;    // pitchPos rounded, 0..127
    double length = 1.0;
    float pulsePhase = 0.0f; // 0..1

    static constexpr juce::int64 hideAfterMs = 5000;

    /** One step of the left stick at the time nowMs: a deflection shows the cursor at the view's
        centre, five seconds without one hide it, and while stickMoves the stick moves it (speed
        scales the step). */
    void update (float stickX, float stickY, bool stickMoves, double leftBeat, double rightBeat, int topNote,
                 int bottomNote, float speed, juce::int64 nowMs) noexcept;
};

} // namespace quirkstave
