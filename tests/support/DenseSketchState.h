#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave::test
{

/** A sketch container of many minimal notes, each chopped into the most ranges a note plays:
    written as text, the way a hostile file arrives, without building the notes first. Its save
    writes far more than its size: 18,000 notes with 256 ranges write past what a load accepts.
    Header only, so it needs no library. */
inline juce::MemoryBlock manyChoppedNotesState (int notes, int ranges)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quirkstave tempoBpm=\"120.0\"><Notes>";
    juce::String chop;
    for (int k = 0; k < ranges; ++k)
        chop << "<CRG e=\"1\"/>";
    for (int i = 0; i < notes; ++i)
        text << "<Note nn=\"60\" start=\"" << i * 0.25 << "\" len=\"1\"><Chop mode=\"1\">" << chop << "</Chop></Note>";
    text << "</Notes></Quirkstave>";

    juce::MemoryOutputStream state; // the framework's XML-to-binary layout
    state.writeInt (0x21324356);
    state.writeInt ((int) text.getDataSize () + 1);
    state.write (text.getData (), text.getDataSize ());
    state.writeByte (0);
    return state.getMemoryBlock ();
}

/** A sketch container of that many short notes, written as text: past the note cap, a load keeps
    the first ones and counts the rest. Header only, so it needs no library. */
inline juce::MemoryBlock manyNotesState (int notes)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quirkstave tempoBpm=\"120.0\"><Notes>";
    for (int i = 0; i < notes; ++i)
        text << "<Note nn=\"" << 36 + i % 48 << "\" start=\"" << i * 0.125 << "\" len=\"0.1\"/>";
    text << "</Notes></Quirkstave>";

    juce::MemoryOutputStream state;
    state.writeInt (0x21324356);
    state.writeInt ((int) text.getDataSize () + 1);
    state.write (text.getData (), text.getDataSize ());
    state.writeByte (0);
    return state.getMemoryBlock ();
}

} // namespace quirkstave::test
