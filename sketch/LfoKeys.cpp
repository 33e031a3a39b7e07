/*
 * Builds three fixed tables, one per stored LFO form, that pair each attribute or curve name with
 * a member pointer, a default and a write rule. Code that walks a table reaches the field through
 * the pointer, without naming it. Row order is the written order, so moving a row changes the
 * saved text.
 */
#include "sketch/LfoKeys.h"

namespace quirkstave::sketchxml
{
namespace
{
using W = LfoWrite;
} // namespace

// An anchor of -1 means none and is left out, while index 0 is written. A reader holds sa to 0..2,
// so a stored 5 becomes 2.
const LfoForm<PitchLfo>& pitchLfoForm ()
{
    using L = PitchLfo;
    static const LfoForm<L> form{
        "LFO",
        false,
        {
            {"t0", &L::t0, 0.0},
            {"t1", &L::t1, 1.0},
            {"p0", &L::p0, 0.0},
            {"p1", &L::p1, 0.0},
            {"cy", &L::cy, 2.0},
            {"dp", &L::dp, 2.0},
            {"tied", &L::tied, 1.0},
            {"perp", &L::perp, 0.0, W::whenSet},
            {"sa", &L::sa, 0.0, W::whenNotZero, 0, 2},
            {"xe", &L::xe, 0.0, W::whenSet},
            {"ai0", &L::ai0, -1.0, W::whenNotNegative},
            {"ai1", &L::ai1, -1.0, W::whenNotNegative},
        },
        {
            {"SP", &L::SP, "p", 0.0, true},
            {"DP", &L::DP, "p", 0.0, false},
            {"EP", &L::EP, "p", 0.0, false},
            {"GP", &L::GP, "p", 0.0, true},
        },
    };
    return form;
}

// EAP keeps its value under "v" and falls back to 0.5, as v0 and v1 do.
const LfoForm<ExpressionLfo>& expressionLfoForm ()
{
    using L = ExpressionLfo;
    static const LfoForm<L> form{
        "ExprLFO",
        false,
        {
            // Kept as read: a code that names no lane leaves the LFO on none.
            {"type", &L::type, 0.0, W::always},
            {"t0", &L::t0, 0.0},
            {"t1", &L::t1, 1.0},
            {"v0", &L::v0, 0.5},
            {"v1", &L::v1, 0.5},
            {"ai0", &L::ai0, -1.0, W::whenNotNegative},
            {"ai1", &L::ai1, -1.0, W::whenNotNegative},
            {"cy", &L::cy, 2.0},
            {"dp", &L::dp, 2.0},
            {"tied", &L::tied, 1.0},
            {"perp", &L::perp, 0.0, W::whenSet},
            {"xe", &L::xe, 0.0, W::whenSet},
        },
        {
            {"ESP", &L::ESP, "p", 0.0, true},
            {"EDP", &L::EDP, "p", 0.0, false},
            {"EEP", &L::EEP, "p", 0.0, false},
            {"EAP", &L::EAP, "v", 0.5, true},
        },
    };
    return form;
}

// Unlike in the two forms above, the anchors default to 0 and 1 and are written even when
// negative. With finiteOnly set, an infinite cy reads as 2.
const LfoForm<LaneLfo>& laneLfoForm ()
{
    using L = LaneLfo;
    static const LfoForm<L> form{
        "CCLFO",
        true,
        {
            {"ai0", &L::ai0, 0.0},
            {"ai1", &L::ai1, 1.0},
            {"t0", &L::t0, 0.0},
            {"t1", &L::t1, 0.0},
            {"v0", &L::v0, 0.5},
            {"v1", &L::v1, 0.5},
            {"cy", &L::cy, 2.0},
            {"dp", &L::dp, 1.0},
            {"tied", &L::tied, 1.0},
            {"perp", &L::perp, 0.0, W::whenSet},
        },
        {
            {"CSP", &L::CSP, "p", 0.0, true},
            {"CDP", &L::CDP, "p", 0.0, false},
            {"CEP", &L::CEP, "p", 0.0, false},
            {"CGP", &L::CGP, "v", 0.0, true},
        },
    };
    return form;
}

} // namespace quirkstave::sketchxml
