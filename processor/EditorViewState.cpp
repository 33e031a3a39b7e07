/*
 * Compares the nested records of the editor's view state, each through one std::tie per side. The
 * tuples hold references, so no field is copied, and the comparison stops at the first field that
 * differs. Each operator names every field of its struct; a field added to a struct has to go into
 * both ties, at the same place, or a difference in it passes unnoticed. The outer record has no
 * operator, so its plain fields need comparing one by one.
 */
#include "processor/EditorViewState.h"

#include <tuple>

namespace quirkstave
{
// Field-wise equality lets a test compare a whole record after a round trip.
bool EditorViewState::Scale::operator== (const Scale& o) const
{
    return std::tie (highlight, root, mode, flats, keyChosen, lock, fold, predictor)
           == std::tie (o.highlight, o.root, o.mode, o.flats, o.keyChosen, o.lock, o.fold, o.predictor);
}
bool EditorViewState::NoteLook::operator== (const NoteLook& o) const
{
    // Floats compare exactly here: a width that went through text and came back as 0.3499999
    // instead of 0.35 counts as changed.
    return std::tie (noteWidthFactor, pitchPointSize, playheadColour, playheadOpacity, playheadThickness)
           == std::tie (o.noteWidthFactor, o.pitchPointSize, o.playheadColour, o.playheadOpacity, o.playheadThickness);
}
bool EditorViewState::ExprPitch::operator== (const ExprPitch& o) const
{
    return std::tie (global, min, max, hz) == std::tie (o.global, o.min, o.max, o.hz);
}
bool EditorViewState::Groove::operator== (const Groove& o) const
{
    return std::tie (on, swing, amount, tighten, accent, division)
           == std::tie (o.on, o.swing, o.amount, o.tighten, o.accent, o.division);
}
bool EditorViewState::TuneSnap::operator== (const TuneSnap& o) const
{
    return std::tie (on, index, hz, rootSource) == std::tie (o.on, o.index, o.hz, o.rootSource);
}
bool EditorViewState::View::operator== (const View& o) const
{
    return std::tie (scrollX, scrollY, zoomX, zoomY) == std::tie (o.scrollX, o.scrollY, o.zoomX, o.zoomY);
}
bool EditorViewState::Join::operator== (const Join& o) const
{
    return std::tie (length, random, smart, randomMin, randomMax)
           == std::tie (o.length, o.random, o.smart, o.randomMin, o.randomMax);
}
bool EditorViewState::Grid::operator== (const Grid& o) const
{
    return std::tie (triplet, fixed, dotted, visible, opacity)
           == std::tie (o.triplet, o.fixed, o.dotted, o.visible, o.opacity);
}
bool EditorViewState::Ramp::operator== (const Ramp& o) const
{
    return std::tie (d, t, ext, end) == std::tie (o.d, o.t, o.ext, o.end);
}
bool EditorViewState::Strum::operator== (const Strum& o) const
{
    return std::tie (amount, direction, keep) == std::tie (o.amount, o.direction, o.keep);
}
bool EditorViewState::Loop::operator== (const Loop& o) const
{
    // Positions compare exactly too, and a NaN in one of them makes the record unequal even to
    // itself.
    return std::tie (startBar, endBeat, wrapStart, count, endManual, markerGhosted, sectionOn, sectionStart, sectionEnd)
           == std::tie (o.startBar, o.endBeat, o.wrapStart, o.count, o.endManual, o.markerGhosted, o.sectionOn,
                        o.sectionStart, o.sectionEnd);
}
} // namespace quirkstave
