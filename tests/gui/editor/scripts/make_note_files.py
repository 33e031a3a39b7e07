"""Writes the MIDI files the import, merge and drop tests read, with mido (not the program's own
writer). Usage: make_note_files.py FOLDER. Prints {NAME: {"notes": N, "lowest": K}} as JSON.

- tempo90.mid: tempo 90 bpm, three notes, lowest 36, the first at beat 1, a bend on the second
  with an RPN range of 12 semitones.
- tempo_in_second_track.mid: type 1, the only tempo event in track 2.
- empty.mid: a valid file without notes."""
import json
import os
import sys

import mido

out = sys.argv[1]
PPQ = 480


def track_of(*messages):
    track = mido.MidiTrack()
    last = 0
    for tick, msg in sorted(messages, key=lambda m: m[0]):
        msg.time = tick - last
        last = tick
        track.append(msg)
    return track


def rpn_range(channel, semitones, tick):
    return [(tick, mido.Message("control_change", channel=channel, control=101, value=0)),
            (tick, mido.Message("control_change", channel=channel, control=100, value=0)),
            (tick, mido.Message("control_change", channel=channel, control=6, value=semitones))]


summary = {}

f = mido.MidiFile(ticks_per_beat=PPQ)
f.tracks.append(track_of(
    (0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(90))),
    *rpn_range(0, 12, 0),
    (PPQ, mido.Message("note_on", note=36, velocity=90)),
    (2 * PPQ, mido.Message("note_off", note=36)),
    (2 * PPQ, mido.Message("note_on", note=48, velocity=80)),
    (2 * PPQ + PPQ // 2, mido.Message("pitchwheel", pitch=4096)),
    (3 * PPQ, mido.Message("note_off", note=48)),
    (3 * PPQ, mido.Message("pitchwheel", pitch=0)),
    (3 * PPQ, mido.Message("note_on", note=43, velocity=70)),
    (4 * PPQ, mido.Message("note_off", note=43))))
f.save(os.path.join(out, "tempo90.mid"))
summary["tempo90.mid"] = {"notes": 3, "lowest": 36}

f = mido.MidiFile(type=1, ticks_per_beat=PPQ)
f.tracks.append(track_of((0, mido.MetaMessage("track_name", name="conductor"))))
f.tracks.append(track_of(
    (0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(150))),
    (0, mido.Message("note_on", note=60, velocity=100)),
    (PPQ, mido.Message("note_off", note=60))))
f.save(os.path.join(out, "tempo_in_second_track.mid"))
summary["tempo_in_second_track.mid"] = {"notes": 1, "lowest": 60}

f = mido.MidiFile(ticks_per_beat=PPQ)
f.tracks.append(track_of((0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(100)))))
f.save(os.path.join(out, "empty.mid"))
summary["empty.mid"] = {"notes": 0, "lowest": 127}

print(json.dumps(summary))
