#pragma once

#include "appearance/Theme.h"
#include "model/NoteData.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessor;
class RecordingDrain;
} // namespace quirkstave

namespace quirkstave::test
{

juce::File buildFolder ();

/** One armed take through the processor's blocks at 48 kHz in blocks of 256 from beat 0: a note
    on channel 2 whose bend wobbles, a new value every block for 40 blocks; then one tick of the drain.
    Returns the live sequence's notes. */
std::vector<NoteData> recordBendTake (QuirkstaveAudioProcessor& processor, RecordingDrain& drain);

/** The first component of type T in c's tree, c itself included, depth first; nullptr when there is
    none: what a test reaches of a window as a user meets it there (the voice panel in its window). */
template <typename T>
T* findInTree (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<T*> (c))
        return found;
    for (auto* child : c->getChildren ())
        if (auto* found = findInTree<T> (child))
            return found;
    return nullptr;
}

/** The "Status Hints" setting for one test, put back after it: pictures of the roll's foot taken
    without the hint line that the window lays over it. */
struct ScopedStatusHints
{
    explicit ScopedStatusHints (bool on) : saved (AppSettings::instance ().showStatusHints)
    {
        AppSettings::instance ().showStatusHints = on;
    }
    ~ScopedStatusHints () { AppSettings::instance ().showStatusHints = saved; }
    ScopedStatusHints (const ScopedStatusHints&) = delete;
    ScopedStatusHints& operator= (const ScopedStatusHints&) = delete;
    bool saved;
};

} // namespace quirkstave::test
