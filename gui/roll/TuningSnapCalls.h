#pragma once

#include <vector>

namespace quirkstave
{

class MtsEspClient;

/** The roll's own entry points the Tuning Snap calls: loading the chosen tuning, the MTS-ESP
    client, the pitch grid's division and conforming the notes to it, how a key sounds (the bend
    range and the scale's pitch), and the delete pops of Delete outside the scale. Each forwards
    to the roll. Message thread. */
class TuningSnapCalls
{
public:
    virtual ~TuningSnapCalls () = default;

    /** Loads the chosen tuning (the roll counts each load). */
    virtual void syncTuning () = 0;
    /** The roll's MTS-ESP client, made on first use; null when none can be made. */
    virtual MtsEspClient* ensureMtsClient () = 0;
    /** The divisions of the octave of the pitch grid (clamped to 1..128). */
    virtual void setPitchDivision (int divisions) = 0;
    /** Every note onto the nearest step of the pitch grid, one undo step. */
    virtual void conformNotesToDivision () = 0;
    /** 8192 / the host's bend range (48 without a host, at most 96). */
    virtual double pitchBendUnitsPerSemitone () const noexcept = 0;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    virtual int snapPitchToScale (int pitch) const noexcept = 0;
    /** Pictures of the notes about to be deleted (still in the roll's copy) fade out. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
};

} // namespace quirkstave
