// MIDI files as the importer reads them: in beats, in ticks and in seconds.

#include "fuzz/FuzzSupport.h"
#include "noteio/MidiImport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    const auto file = fuzz::inputFile (data, size, "import.mid");
    juce::MidiFile midi;

    if (readMidiData (file, midi).failed ())
        return 0;

    importMidiFile (midi);
    importMidiTicks (midi, 480.0);
    importMidiSeconds (midi, 120.0);
    readMidiFileNotes (file);
    return 0;
}
