/*
 * Plugs SDL virtual joysticks into the shared GamepadManager and calls its timer callback by hand,
 * so every poll happens at a known moment. A pad is attached after the manager has started, opened
 * by the first poll, and measured at rest for calibrationPolls further polls before its values are
 * checked. The fixture collects what onUpdate delivers, which lets the tests count reports and
 * button edges per poll. The dead-zone test needs no pad, as it calls the calculation directly.
 */
#include "gui/app/GamepadManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** A pad that SDL treats as a real game controller, driven by the test. */
struct VirtualPad
{
    int index = -1;
    SDL_Joystick* joystick = nullptr;

    explicit VirtualPad (const char* name = "Test Pad")
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // axis () and button () pass controller enum values straight through as joystick indices,
        // which works only while the pad has the full number of axes and buttons.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        index = SDL_JoystickAttachVirtualEx (&desc);
        joystick = index >= 0 ? SDL_JoystickOpen (index) : nullptr;
    }
    // Harmless after a test has called detach () itself, since that leaves joystick null.
    ~VirtualPad () { detach (); }
    void detach ()
    {
        if (joystick != nullptr)
        {
            // The instance ID has to be read while the joystick is still open. It is then used to
            // find the device again, because device indices shift when other pads come or go and
            // the stored index may be out of date.
            const auto id = SDL_JoystickInstanceID (joystick);
            SDL_JoystickClose (joystick);
            joystick = nullptr;
            for (int i = 0; i < SDL_NumJoysticks (); ++i)
                if (SDL_JoystickGetDeviceInstanceID (i) == id)
                    SDL_JoystickDetachVirtual (i);
        }
    }
    void axis (SDL_GameControllerAxis a, float v)
    {
        // Full deflection, 1.0, becomes 32767. The cast drops the fraction, so 0.1 is sent as 3276
        // and reads back as about 0.09998, which is why the tests compare with a tolerance.
        SDL_JoystickSetVirtualAxis (joystick, a, (Sint16) juce::jlimit (-32768.0f, 32767.0f, v * 32767.0f));
    }
    void button (SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton (joystick, b, down ? 1 : 0); }
};

struct Fixture : ::testing::Test
{
    GamepadManager& pad = gamepadManager ();
    std::vector<std::pair<GamepadState, ButtonEdges>> reports;

    void SetUp () override
    {
        ASSERT_TRUE (pad.start ());
        pad.onUpdate = [this] (const GamepadState& s, const ButtonEdges& e) { reports.emplace_back (s, e); };
    }
    void TearDown () override
    {
        // The manager is shared and outlives the fixture, while the callback holds this fixture's
        // pointer, so it has to be cleared before the fixture goes.
        pad.onUpdate = nullptr;
        pad.stop ();
    }
    /** Polls as the timer would, the first ones letting the virtual pad's values through. */
    void poll (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            SDL_JoystickUpdate ();
            pad.timerCallback ();
        }
    }
    void calibrate () { poll (GamepadManager::calibrationPolls); }
};
} // namespace

TEST_F (Fixture, APluggedPadIsOpenedCalibratedToItsRestAndThenReports)
{
    VirtualPad virtualPad;
    ASSERT_GE (virtualPad.index, 0) << SDL_GetError ();
    // Set before the first poll so that the calibration finds the stick already at this offset.
    virtualPad.axis (SDL_CONTROLLER_AXIS_LEFTX, 0.1f); // resting a little off centre
    poll ();
    ASSERT_TRUE (pad.getState ().connected);
    EXPECT_EQ (pad.getState ().name, "Test Pad");
    EXPECT_TRUE (pad.isCalibrating ());
    calibrate ();
    EXPECT_FALSE (pad.isCalibrating ());
    EXPECT_NEAR (pad.getStickCentre (0), 0.1f, 1.0e-3f);
    EXPECT_EQ (pad.getState ().leftX, 0.0f) << "the rest position reads as centre";

    // The centre of 0.1 is taken off first, leaving 0.575. With a dead zone of 0.15 the rest is
    // rescaled: (0.575 - 0.15) / 0.85 = 0.5.
    virtualPad.axis (SDL_CONTROLLER_AXIS_LEFTX, 0.1f + 0.575f);
    poll ();
    EXPECT_NEAR (pad.getState ().leftX, 0.5f, 2.0e-3f);
    EXPECT_EQ (pad.getState ().leftY, 0.0f);

    virtualPad.axis (SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f);
    poll ();
    EXPECT_NEAR (pad.getState ().leftTrigger, 1.0f, 1.0e-4f);
}

TEST_F (Fixture, AStickHeldAwayDuringTheCalibrationLeavesTheCentresAlone)
{
    VirtualPad virtualPad;
    virtualPad.axis (SDL_CONTROLLER_AXIS_RIGHTY, 0.8f);
    poll ();
    // Index 3 is the right stick's vertical axis in SDL's order. The centre is read after the pad
    // is opened and compared exactly afterwards, so even a small drift towards 0.8 would fail.
    const float before = pad.getStickCentre (3);
    calibrate ();
    EXPECT_EQ (pad.getStickCentre (3), before);
}

TEST_F (Fixture, ButtonEdgesComeOnceAndAnUnplugGivesOneLastReport)
{
    VirtualPad virtualPad;
    poll ();
    calibrate ();
    reports.clear ();

    virtualPad.button (SDL_CONTROLLER_BUTTON_A, true);
    poll (3);
    virtualPad.button (SDL_CONTROLLER_BUTTON_A, false);
    poll (2);
    // Three polls with the button down and two with it up give one report each. The press edge
    // belongs to the first and the release edge to the fourth.
    ASSERT_EQ (reports.size (), 5u);
    EXPECT_TRUE (reports[0].second.aPressed);
    EXPECT_TRUE (reports[0].first.a);
    EXPECT_FALSE (reports[1].second.aPressed || reports[2].second.aPressed) << "held: no further edge";
    EXPECT_TRUE (reports[3].second.aReleased);
    EXPECT_FALSE (reports[4].second.aReleased);

    reports.clear ();
    virtualPad.detach ();
    poll (4);
    ASSERT_EQ (reports.size (), 1u) << "exactly one report says the pad is gone";
    EXPECT_FALSE (reports[0].first.connected);
    EXPECT_TRUE (reports[0].first.name.isEmpty ());
}

TEST_F (Fixture, WithTwoPadsUnpluggingTheOpenOneSwitchesToTheOther)
{
    VirtualPad first ("First"), second ("Second");
    poll ();
    ASSERT_EQ (pad.getState ().name, "First");
    // Finishing the first pad's calibration matters: otherwise isCalibrating () below could be
    // true merely because the first measurement was still running.
    calibrate ();
    first.detach ();
    poll ();
    EXPECT_TRUE (pad.getState ().connected);
    EXPECT_EQ (pad.getState ().name, "Second");
    EXPECT_TRUE (pad.isCalibrating ()) << "the new pad measures its own rest";
}

TEST (GamepadDeadZone, TheDeadZoneKeepsTheDirectionAndRescalesTheLength)
{
    const auto& pad = gamepadManager ();
    const struct
    {
        // The length is what should remain after the dead zone. The fourth row is the raw value
        // -32768, slightly beyond -1, which must still come out as 1; the last is a diagonal whose
        // length is already 1.
        float x, y, length;
    } table[] = {{0.15f * 0.99f, 0.0f, 0.0f},
                 {0.575f, 0.0f, 0.5f},
                 {0.0f, -1.0f, 1.0f},
                 {-32768.0f / 32767.0f, 0.0f, 1.0f},
                 {0.6f, 0.8f, 1.0f}};
    for (const auto& row : table)
    {
        const auto [x, y] = pad.applyDeadZone (row.x, row.y);
        EXPECT_NEAR (std::hypot (x, y), row.length, 1.0e-5f) << row.x << ", " << row.y;
        // A vector of length zero has no direction, so the angle is compared only for rows that
        // leave the dead zone.
        if (row.length > 0.0f)
        {
            EXPECT_NEAR (std::atan2 (y, x), std::atan2 (row.y, row.x), 1.0e-5f);
        }
    }
}
