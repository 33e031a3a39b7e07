#include "model/JustIntonation.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
void retune (SharedNote& shared, const NoteData& reference)
{
    const auto& s = shared.get ();
    const double ratio = (s.jin >= 1 && s.jid >= 1) ? 12.0 * std::log2 ((double) s.jin / (double) s.jid) : 0.0;
    const double target = reference.exactPitch () + ratio;
    const double octaves = std::round ((s.exactPitch () - target) / 12.0);
    const double p = target + 12.0 * octaves;
    const double m = std::round (p);

    if (m < 0.0 || m > 127.0)
        return;

    const double frac = std::clamp (p - m, -0.5, 0.5);

    if ((int) m != s.nn || std::abs (frac - s.mp) > 1e-9)
    {
        auto& note = shared.edit ();
        note.nn = (int) m;
        note.mp = frac;
    }
}
} // namespace

void resolveJustIntonation (SharedNotes& notes)
{
    const bool anyLinked = std::any_of (notes.begin (), notes.end (), [] (const SharedNote& n) { return n->jif > 0; });

    if (! anyLinked)
        return;

    JustIntonationKeyIndex keyIndex;

    for (size_t i = 0; i < notes.size (); ++i)
        if (notes[i]->jik > 0)
            keyIndex[notes[i]->jik].push_back ((int) i);

    enum : unsigned char
    {
        unvisited = 0,
        onChain = 1,
        done = 2
    };
    std::vector<unsigned char> mark (notes.size (), unvisited);
    std::vector<int> reference (notes.size (), -1);
    std::vector<int> chain;

    for (size_t start = 0; start < notes.size (); ++start)
    {
        if (mark[start] != unvisited)
            continue;

        chain.clear ();
        size_t loopEntry = 0; // chain index where a loop starts; the chain's size when none
        bool looped = false;
        int f = (int) start;

        for (;;)
        {
            if (notes[(size_t) f]->jif <= 0)
            {
                mark[(size_t) f] = done;
                break;
            }

            mark[(size_t) f] = onChain;
            chain.push_back (f);
            const int r = findJustIntonationReference (notes, notes[(size_t) f].get (), &keyIndex);
            reference[(size_t) f] = r;

            if (r < 0 || mark[(size_t) r] == done)
                break;

            if (mark[(size_t) r] == onChain)
            {
                looped = true;
                loopEntry = (size_t) (std::find (chain.begin (), chain.end (), r) - chain.begin ());
                break;
            }

            f = r;
        }

        // The note nearest the root of the chain was pushed last and is tuned first. The notes of
        // a loop keep their pitches; a tail that runs into the loop is tuned from it, as it would
        // be had the walk started inside the loop, so the result does not depend on note order.
        const size_t kept = looped ? loopEntry : chain.size ();

        for (size_t i = chain.size (); i-- > 0;)
        {
            const int n = chain[i];
            const int r = reference[(size_t) n];

            if (i < kept && r >= 0 && mark[(size_t) r] == done)
                retune (notes[(size_t) n], notes[(size_t) r].get ());

            mark[(size_t) n] = done;
        }
    }
}

void NoteSequence::resolveJustIntonationLocked ()
{
    resolveJustIntonation (notes);
}

} // namespace quirkstave
