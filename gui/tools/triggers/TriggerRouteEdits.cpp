/*
 * Builds the source and target popup menus of a modulation route and applies their results to it.
 * The two halves are tied by item ids alone: what sourceMenu and targetMenu put in,
 * applySourceChoice and applyTargetChoice decode, so an id has to change on both sides together.
 * Ticks are worked out from the route whenever a menu is built, so no menu state is kept. Choosing
 * a target other than None also resets the output range, while choosing a source leaves the range
 * alone.
 */
#include "gui/tools/triggers/TriggerRouteEdits.h"

#include "model/CurvePoints.h"

#include <cmath>

namespace quirkstave::triggerroutes
{

namespace
{
struct NamedCc
{
    int cc;
    const char* name;
};
constexpr NamedCc controllerNames[] = {{1, "Mod Wheel"},   {2, "Breath"},   {7, "Volume"},     {10, "Pan"},
                                       {11, "Expression"}, {64, "Sustain"}, {71, "Resonance"}, {74, "Timbre"}};
// These texts are shown as they stand and are separate from controllerNames, so a controller can
// read differently as a source and as a target: 74 is "Timbre" there and "CC74 Brightness" here.
constexpr NamedCc targetCcs[] = {{1, "CC1 Mod Wheel"},    {7, "CC7 Volume"},      {10, "CC10 Pan"},
                                 {11, "CC11 Expression"}, {71, "CC71 Resonance"}, {74, "CC74 Brightness"},
                                 {91, "CC91 Reverb"},     {93, "CC93 Chorus"}};

} // namespace

void resetOutputRange (TriggerRouteRecord& r) noexcept
{
    const bool pitch = r.target == 1, midi = r.target >= 2 && r.target <= 5;
    r.outMin = pitch ? -12.0 : 0.0;
    r.outMax = pitch ? 12.0 : (midi ? 127.0 : 1.0);
}

TriggerRouteRecord newRoute ()
{
    // The output range is not set here and stays at the record's defaults until a target is
    // chosen.
    TriggerRouteRecord r;
    r.source = 6;
    r.curve = TriggerRouteRecord::defaultCurve ();
    return r;
}

void ensureCurve (TriggerRouteRecord& route)
{
    // Existing points are kept, so this can be called ahead of any curve edit without losing one.
    if (route.curve.empty ())
        route.curve = TriggerRouteRecord::defaultCurve ();
}

juce::String controllerName (int cc)
{
    for (const auto& n : controllerNames)
        if (n.cc == cc)
            return n.name;
    // Only the short table has names: 7 gives "Volume", while 91 is not in it and gives "CC 91".
    return "CC " + juce::String (cc);
}

juce::String sourceLabel (const TriggerRouteRecord& r)
{
    // Stays empty for a global binding. The marks go through CharPointer_UTF8 because a plain char
    // literal given to juce::String is meant for ASCII text.
    juce::String mark;
    if (r.bind == 2)
        mark = juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x86 "));
    else if (r.bind == 1)
        mark = juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x87 "));
    switch (r.source)
    {
        case 1:
            return mark + "Note Bend";
        case 2:
            return mark + "Pressure";
        case 3:
            return mark + "Slide (CC74)";
        case 4:
            return mark + "Pitch Wheel";
        case 5:
            return mark + "CC " + juce::String (r.sourceCC);
        case 6:
            return mark + "Velocity";
        default:
            return mark + "Select...";
    }
}

juce::String targetName (const TriggerRouteRecord& r)
{
    switch (r.target)
    {
        case 1:
            return "Pitch";
        case 2:
            return "Pressure";
        case 3:
            return "Slide";
        case 4:
            return "CC" + juce::String (r.targetCC);
        case 5:
            return "Velocity";
        default:
            return "None";
    }
}

juce::PopupMenu sourceMenu (const TriggerRouteRecord& r, const std::vector<TriggerCueRecord>& cues, bool learnArmed,
                            bool canLearn)
{
    juce::PopupMenu menu;
    // Id 1 only reports the request: applySourceChoice returns false for it, so the caller has to
    // handle learning before or after that call.
    menu.addItem (1, learnArmed ? "Cancel Learn" : "Learn...", canLearn, learnArmed);
    menu.addSeparator ();
    juce::PopupMenu binding;
    binding.addItem (50, "Global (all voices)", true, r.bind == 0);
    binding.addItem (51, "Follow Trigger (per-cue)", true, r.bind == 2);
    if (! cues.empty ())
    {
        juce::PopupMenu bound;
        // The limit of 20 keeps the ids within 60..79, the block that applySourceChoice reads as a
        // cue row.
        for (int i = 0; i < (int) cues.size () && i < 20; ++i)
        {
            const auto& c = cues[(size_t) i];
            bound.addItem (60 + i, c.name.isNotEmpty () ? c.name : "Trigger " + juce::String (i + 1), true,
                           r.bind == 1 && r.boundCue == i);
        }
        binding.addSubMenu ("Cue-Bound", bound);
    }
    menu.addSubMenu ("Binding", binding);
    menu.addSeparator ();
    menu.addItem (13, "Velocity (trigger key)", true, r.source == 6);
    juce::PopupMenu mpe;
    mpe.addItem (10, "Note Bend", true, r.source == 1);
    mpe.addItem (11, "Pressure (Aftertouch)", true, r.source == 2);
    mpe.addItem (12, "Slide (CC74)", true, r.source == 3);
    menu.addSubMenu ("MPE", mpe);
    juce::PopupMenu controller;
    controller.addItem (20, "Pitch Wheel", true, r.source == 4);
    controller.addItem (21, "Mod Wheel (CC1)", true, r.source == 5 && r.sourceCC == 1);
    controller.addItem (22, "Expression (CC11)", true, r.source == 5 && r.sourceCC == 11);
    juce::PopupMenu more;
    // Mod Wheel and Expression can be reached twice, as 21 or 101 and as 22 or 111. Both ids store
    // the same source and controller, so both items show the tick.
    for (const auto& n : controllerNames)
        more.addItem (100 + n.cc, controllerName (n.cc) + " (CC" + juce::String (n.cc) + ")", true,
                      r.source == 5 && r.sourceCC == n.cc);
    controller.addSubMenu ("More CCs...", more);
    menu.addSubMenu ("Controller", controller);
    return menu;
}

juce::PopupMenu targetMenu (const TriggerRouteRecord& r)
{
    juce::PopupMenu menu;
    menu.addItem (1, "None", true, r.target == 0);
    menu.addSeparator ();
    menu.addItem (2, "Pitch", true, r.target == 1);
    menu.addItem (3, "Pressure", true, r.target == 2);
    menu.addItem (4, "Slide (CC74)", true, r.target == 3);
    // Ids 2 to 4 are the target plus one, which would make 5 the CC target. That one needs a
    // controller number and uses the block from 100 instead, so Velocity, target 5, sits at 6.
    menu.addItem (6, "Velocity", true, r.target == 5);
    menu.addSeparator ();
    juce::PopupMenu cc, all;
    for (const auto& n : targetCcs)
        cc.addItem (100 + n.cc, n.name, true, r.target == 4 && r.targetCC == n.cc);
    cc.addSeparator ();
    // Shares its ids with the named items above: CC 7 is 107 in both lists, and either item leads
    // to the same result.
    for (int i = 0; i < 128; ++i)
        all.addItem (100 + i, "CC" + juce::String (i), true, r.target == 4 && r.targetCC == i);
    cc.addSubMenu ("All CCs...", all);
    menu.addSubMenu ("CC", cc);
    return menu;
}

// Source and binding are independent: the source ids leave bind and boundCue alone, and the
// binding ids leave source and sourceCC alone.
bool applySourceChoice (TriggerRouteRecord& r, int id)
{
    switch (id)
    {
        case 10:
            r.source = 1;
            return true;
        case 11:
            r.source = 2;
            return true;
        case 12:
            r.source = 3;
            return true;
        case 13:
            r.source = 6;
            return true;
        case 20:
            r.source = 4;
            return true;
        case 21:
            r.source = 5;
            r.sourceCC = 1;
            return true;
        case 22:
            r.source = 5;
            r.sourceCC = 11;
            return true;
        case 50:
            r.bind = 0;
            // The row is cleared along with the binding, so an old cue number does not linger
            // under a binding that has no use for it.
            r.boundCue = -1;
            return true;
        case 51:
            r.bind = 2;
            r.boundCue = -1;
            return true;
        default:
            break;
    }
    if (id >= 60 && id <= 79)
    {
        r.bind = 1;
        // Id 63 binds to row 3. The row is taken from the id alone, so it relies on the menu
        // having offered only rows that exist.
        r.boundCue = id - 60;
        return true;
    }
    // The block holds 128 controllers: 100 is CC 0, 174 is CC 74 and 227 is CC 127.
    if (id >= 100 && id <= 227)
    {
        r.source = 5;
        r.sourceCC = id - 100;
        return true;
    }
    return false;
}

bool applyTargetChoice (TriggerRouteRecord& r, int id)
{
    if (id >= 1 && id <= 4)
    {
        r.target = id - 1;
        // None keeps the old range. For the others the reset has to follow the assignment, because
        // resetOutputRange reads the new target; choosing the same target again also restores its
        // full range.
        if (id >= 2)
            resetOutputRange (r);
        return true;
    }
    if (id == 6)
    {
        r.target = 5;
        resetOutputRange (r);
        return true;
    }
    if (id >= 100 && id <= 227)
    {
        r.target = 4;
        r.targetCC = id - 100;
        resetOutputRange (r);
        return true;
    }
    return false;
}

double anchorAt (float x, juce::Rectangle<float> slider, bool snap)
{
    // Avoids a division by zero. The -1 lies outside 0..1, so a caller can tell it from an anchor.
    if (slider.getWidth () <= 0.0f || slider.getHeight () <= 0.0f)
        return -1.0;
    // A pointer dragged past either end stays at that end. With a slider from x 10 and width 100,
    // x 30 gives 0.2, which snaps to 0; exactly 0.25 and 0.75 snap to 0.5.
    double v = juce::jlimit (0.0, 1.0, (double) (x - slider.getX ()) / slider.getWidth ());
    if (snap)
        v = v < 0.25 ? 0.0 : (v > 0.75 ? 1.0 : 0.5);
    return v;
}

double curveValue (const TriggerRouteRecord& route, double input)
{
    // The curve is built anew from the route's points on each call, so edits show at once; keep
    // that cost in mind when sampling many inputs.
    const AutomationCurve curve (route.curve);
    return curve.curveValueAt (input);
}

} // namespace quirkstave::triggerroutes
