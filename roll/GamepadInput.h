#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The controller's buttons, one bit each in GamepadState::buttons and ButtonEdges. */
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

/** One poll of a game controller: sticks -1..1 after the dead zone (y positive downwards),
    triggers 0..1. */
struct GamepadState
{
    bool connected = false;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
    juce::uint32 buttons = 0; // one bit per button
    bool held (juce::uint32 button) const noexcept { return (buttons & button) != 0; }
};

/** The buttons that went down and came up since the previous poll. */
struct ButtonEdges
{
    juce::uint32 pressed = 0, released = 0;
    bool wasPressed (juce::uint32 button) const noexcept { return (pressed & button) != 0; }
    bool wasReleased (juce::uint32 button) const noexcept { return (released & button) != 0; }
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
