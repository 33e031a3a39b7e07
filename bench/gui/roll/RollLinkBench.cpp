/*
 * Times the painting of the roll's link panel alone, into an off-screen software image.
 * FourInstances builds its notes once in the constructor and answers the roll's queries from them,
 * so the loop pays for no note generation. The host is attached and the link info synced before
 * the loop starts.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** Four instances of 5,000 notes each (this one and three others), as the registry hands them
    out, their notes unchanged between paints (goal: 4 ms a paint). */
struct FourInstances : test::FakeRollHost
{
    std::vector<std::vector<NoteData>> others;
    // Ids are made-up addresses 16 apart (0 gives 0x1000, 2 gives 0x1020), compared here but never
    // dereferenced. The rows and the linked notes must both take them from here, or an excluded id
    // would match no notes.
    static RollHost::InstanceId idOf (size_t i)
    {
        return reinterpret_cast<RollHost::InstanceId> ((std::uintptr_t) (0x1000 + 16 * i));
    }

    FourInstances ()
    {
        for (int k = 0; k < 3; ++k)
        {
            std::vector<NoteData> list;
            for (int i = 0; i < 5000; ++i)
            {
                NoteData n;
                // Steps of 5 within 30 give six pitches per instance, shifted by k: 40, 45 up to
                // 65 for the first, 41 to 66 for the second.
                n.nn = 40 + (i * 5 + k) % 30;
                n.start = 0.25 * i;
                n.len = 0.5;
                if (i % 4 == 0)
                    n.PP = {{0.0, 0.0}, {1.0, 2.0}};
                list.push_back (n);
            }
            others.push_back (std::move (list));
        }
    }
    int countOthers () const override { return (int) others.size (); }
    InstanceId linkSelf () const override { return this; }
    std::vector<InstanceInfo> listInstances () override
    {
        std::vector<InstanceInfo> rows{{this, "Quirkstave 1", 0xff6366f1, 5000, true}};
        for (size_t i = 0; i < others.size (); ++i)
            rows.push_back ({idOf (i), "Quirkstave " + juce::String ((int) i + 2), 0xffec4899, 5000, false, 1});
        return rows;
    }
    std::vector<RollHost::LinkedNote> collectLinkedNotes (const std::set<InstanceId>& excluded) override
    {
        std::vector<RollHost::LinkedNote> out;
        for (size_t i = 0; i < others.size (); ++i)
            if (excluded.count (idOf (i)) == 0)
                for (const auto& n : others[i])
                    out.push_back ({n, 0xffec4899, "Quirkstave " + juce::String ((int) i + 2), idOf (i)});
        return out;
    }
};

void linkPanelPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    FourInstances host;
    roll.setHost (&host);
    roll.setBounds (0, 0, 1200, 700);
    roll.link.syncLinkInfo (); // all three hidden: the panel's thumbnails, no ghosts
    roll.panels.linkPanelOpen = true;
    juce::Image image (juce::Image::ARGB, 1200, 700, true, juce::SoftwareImageType ());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.link.drawLinkPanel (g);
    }
    // The host is declared after the roll and so destroyed before it; detaching keeps the roll
    // from holding a pointer to a dead host.
    roll.setHost (nullptr);
}
BENCHMARK (linkPanelPaint)->Unit (benchmark::kMillisecond);
} // namespace
