// Writes the starting inputs of the fuzz programs with the program's own writers, one folder per
// program under the folder given: make fuzz runs it before each fuzz program, so the seeds follow
// the formats as they change. The kept corpus of each program lives beside them (corpus/<name>).

#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"
#include "noteio/NotesJson.h"
#include "noteio/SmfWriter.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "tests/support/GifFixtures.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/SoundFontFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace
{
using namespace quirkstave;

// Makes the folder when it is missing and replaces a file of the same name, so a second run into
// the same folder renews the seeds.
void seed (const juce::File& folder, const juce::String& name, const void* data, std::size_t size)
{
    folder.createDirectory ();
    folder.getChildFile (name).replaceWithData (data, size);
}

// Five notes that reach the ends of the MIDI ranges (keys 0 and 127, velocities 1 and 127), one
// with a moving pitch and two with chop settings, one filled through CRG and the other through
// CSlice.
std::vector<NoteData> someNotes ()
{
    ChopSettings rhythm;
    rhythm.mode = 1;
    rhythm.CRG = {{0.0, 0.5}, {0.5, 1.0}};
    ChopSettings slices;
    slices.CSlice = {0.25, 0.5};
    return {test::noteOf (60, 0.0, 1.0).withVelocity (90).withPitch ({{0.0, 0.0}, {0.5, 1.5}, {1.0, -2.0}}),
            test::noteOf (64, 1.0, 0.5).withChop (rhythm), test::noteOf (67, 1.5, 2.0).withChop (slices),
            test::noteOf (0, 3.0, 0.25).withVelocity (1), test::noteOf (127, 3.5, 8.0).withVelocity (127)};
}

void sketches (const juce::File& folder)
{
    const juce::File golden (QUIRKSTAVE_SOURCE_DIR "/tests/sketch/golden/rich-sketch.xml");
    const auto text = golden.loadFileAsString ();
    juce::MemoryOutputStream container;
    // The container is put together by hand here: magic, length, text, closing zero. writeInt is
    // little-endian, as the format asks, and the length counts the zero too: a text of 100 bytes
    // states 101 and makes 109 bytes in all.
    container.writeInt ((int) sketchcontainer::magic);
    container.writeInt ((int) text.getNumBytesAsUTF8 () + 1);
    container << text;
    container.writeByte (0);
    seed (folder, "rich-sketch", container.getData (), container.getDataSize ());

    // The second seed takes the program's own writer instead, with nothing but the notes set.
    SketchDocument document;
    document.notes = someNotes ();
    juce::MemoryBlock written;
    writeSketchContainer (document, written);
    seed (folder, "notes", written.getData (), written.getSize ());
}

void notesFiles (const juce::File& folder)
{
    const auto mpe = folder.getChildFile ("notes.mpe");
    // writeMpeFile gets a path rather than going through seed, so the folder has to be made first.
    folder.createDirectory ();
    writeMpeFile (mpe, someNotes (), 8.0, true, 2.0);
    const char* const shortList = R"([{"pitch": 60, "start": 0.5, "length": 1, "velocity": 100,)"
                                  R"( "pitchPoints": [[0, 0], [1, 2.5]]}, {"pitch": 62, "start": 2, "length": 0.5}])";
    // The two literals join into one JSON text. Its second note has no velocity and no pitch
    // points, so the seed holds both the full and the shorter form.
    seed (folder, "notes.json", shortList, std::strlen (shortList));
}

void midiFiles (const juce::File& folder)
{
    SmfTrack track;
    // 07 a1 20 is 500000 microseconds per quarter note, or 120 beats per minute.
    track.addMeta (0.0, 0x51, {0x07, 0xa1, 0x20});
    // Controllers 101 and 100 at 0 select the pitch bend range, and controller 6 then sets it to
    // 48 semitones; the selection has to come before the value.
    track.add (0.0, 0xb0, 101, 0);
    track.add (0.0, 0xb0, 100, 0);
    track.add (0.0, 0xb0, 6, 48);
    track.add (0.0, 0x91, 60, 100);
    // The low seven bits come first: 0x50 * 128 + 0 = 10240, which is 2048 above the centre of
    // 8192. That is a quarter of the way up, or 12 semitones at a range of 48.
    track.add (120.0, 0xe1, 0x00, 0x50);
    track.add (240.0, 0xd1, 90, 0, 2);
    track.add (480.0, 0x81, 60, 0);
    track.add (480.0, 0x92, 72, 64);
    track.add (960.0, 0x82, 72, 0);
    track.sortAndMatch ();
    const auto bytes = writeStandardMidiFile ({track}, 480);
    seed (folder, "notes.mid", bytes.getData (), bytes.getSize ());

    // A text meta event whose length runs past its track, ahead of two notes.
    const unsigned char lying[] = {'M',  'T', 'h',  'd',  0,    0,  0,    6,    0,    0,    0,    1,    0x01,
                                   0xe0, 'M', 'T',  'r',  'k',  0,  0,    0,    27,   0x00, 0xff, 0x01, 0x40,
                                   'a',  'b', 'c',  0x00, 0x90, 60, 100,  0x60, 0x80, 60,   0,    0x00, 0x90,
                                   62,   100, 0x60, 0x80, 62,   0,  0x00, 0xff, 0x2f, 0x00};
    // The track's stated length of 27 is true to its bytes; the text event claims 0x40 = 64 where
    // 23 are left in the track.
    seed (folder, "lying-meta.mid", lying, sizeof (lying));
}

void soundFonts (const juce::File& folder)
{
    const auto font = test::SoundFontFixture::single (test::SoundFontFixture::sine (64, 4, 22050, 60));
    const auto bytes = font.bytes ();
    seed (folder, "sine.sf2", bytes.data (), bytes.size ());

    // Preset zones on key 0 over an instrument whose zones are all on key 1: pairs that never overlap.
    test::SoundFontFixture apart;
    apart.samples.push_back (test::SoundFontFixture::sine (64, 2, 22050, 60, false));
    test::SoundFontFixture::Instrument inst{"apart", {{{test::SoundFontFixture::range (test::genKeyRange, 1, 1)}, -1}}};
    test::SoundFontFixture::Preset preset{
        "apart", 0, 0, {{{test::SoundFontFixture::range (test::genKeyRange, 0, 0)}, -1}}};
    // The zones added here state no key range of their own; they take it from the first zone, the
    // global one. That makes 64 by 64, or 4096, pairs of preset and instrument zones with no key
    // in common.
    for (int i = 0; i < 64; ++i)
    {
        inst.zones.push_back ({{}, 0});
        preset.zones.push_back ({{}, 0});
    }
    // push_back copies, so the zones must all be added before this.
    apart.instruments.push_back (inst);
    apart.presets.push_back (preset);
    const auto apartBytes = apart.bytes ();
    seed (folder, "zones-apart.sf2", apartBytes.data (), apartBytes.size ());
}

void kits (const juce::File& folder)
{
    folder.createDirectory ();
    const auto sound = folder.getParentDirectory ().getChildFile ("kick.wav");
    {
        juce::AudioBuffer<float> samples (1, 256);
        for (int i = 0; i < 256; ++i)
            samples.setSample (0, i, std::sin ((float) i * 0.2f) * 0.5f);
        juce::WavAudioFormat wav;
        // The writer owns the stream. Both end with this block, which completes the WAV file
        // before the kit loads it below.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (sound), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, 256);
    }

    BuiltInKit kit;
    kit.loadPadSound (0, sound.getFullPathName ());
    saveKitFile (kit, folder.getChildFile ("kit.qvkit"));
    exportKitWithSounds (kit, folder.getChildFile ("kit.qvkitz"));
    // Deleted only after both kit files are written from it. FileOutputStream appends to an
    // existing file, so a sound left here would spoil the next run's.
    sound.deleteFile ();
}
void gifs (const juce::File& folder)
{
    using test::gifFrame;
    // Nine rows give each of the four interlace passes something to draw: rows 0 and 8, then 4,
    // then 2 and 6, then the odd ones.
    auto interlaced = gifFrame (0, 0, 5, 9, 1);
    interlaced.interlaced = true;
    auto local = gifFrame (2, 1, 3, 3, 0);
    // Two colours of three bytes each, so the transparent index 1 is the second, 200 100 50.
    // Disposal 3 puts back what was there before the frame, while the 2 below clears its area to
    // the background.
    local.localTable = {10, 20, 30, 200, 100, 50};
    local.transparent = 1;
    local.disposal = 3;
    auto cleared = gifFrame (1, 1, 4, 4, 3);
    cleared.disposal = 2;
    cleared.delayCentiseconds = 7;
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"still.gif", test::makeGif (6, 4, {gifFrame (0, 0, 6, 4, 1)})},
        {"animation.gif", test::makeGif (8, 10, {gifFrame (0, 0, 8, 10, 2), cleared, local, interlaced})},
    };
    for (const auto& [name, bytes] : files)
        seed (folder, name, bytes.data (), bytes.size ());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File root (juce::File::getCurrentWorkingDirectory ().getChildFile (argv[1]));
    // The kit writers keep a Kits folder in the home: one of this run's own.
    const auto home = root.getChildFile ("home");
    home.createDirectory ();
    ::setenv ("HOME", home.getFullPathName ().toRawUTF8 (), 1);

    sketches (root.getChildFile ("sketch_restore_fuzz"));
    sketches (root.getChildFile ("extract_fuzz"));
    notesFiles (root.getChildFile ("notes_json_fuzz"));
    midiFiles (root.getChildFile ("midi_import_fuzz"));
    soundFonts (root.getChildFile ("soundfont_fuzz"));
    kits (root.getChildFile ("kit_fuzz"));
    gifs (root.getChildFile ("gif_frames_fuzz"));
    // Has to wait until the kits are written, since HOME points here until the program ends.
    home.deleteRecursively ();
    return 0;
}
