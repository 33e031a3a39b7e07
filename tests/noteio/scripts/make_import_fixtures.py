"""Writes MIDI files the program did not write, and the notes mido reads from them.

Usage: make_import_fixtures.py FOLDER. Writes FOLDER/NAME.mid for each fixture and
FOLDER/expected.json: {NAME: [{"channel", "key", "start", "end", "velocity", "bendRange"}]},
notes in the order they end. Pairing, within each track: a note-off ends the latest sounding note
of its key on its channel; a key struck again ends the earlier strike."""
import json
import os
import subprocess
import sys

import mido

out = sys.argv[1]
PPQ = 96


def track_of(*messages):
    track = mido.MidiTrack()
    last = 0
    for tick, msg in messages:
        msg.time = tick - last
        last = tick
        track.append(msg)
    return track


def rpn(channel, value, tick):
    return [(tick, mido.Message("control_change", channel=channel, control=101, value=0)),
            (tick, mido.Message("control_change", channel=channel, control=100, value=0)),
            (tick, mido.Message("control_change", channel=channel, control=6, value=value)),
            (tick, mido.Message("control_change", channel=channel, control=101, value=127)),
            (tick, mido.Message("control_change", channel=channel, control=100, value=127))]


def on(tick, key, vel=100, ch=0):
    return (tick, mido.Message("note_on", channel=ch, note=key, velocity=vel))


def off(tick, key, ch=0):
    return (tick, mido.Message("note_off", channel=ch, note=key, velocity=0))


def bend(tick, value, ch=0):
    return (tick, mido.Message("pitchwheel", channel=ch, pitch=value))


fixtures = {}

# One channel: tempo changes (ignored), RPN 12 before the notes and 24 between them, bends,
# channel and poly pressure, slide, a re-struck key, a velocity-0 note-off, an unmatched note-on.
events = [(0, mido.MetaMessage("set_tempo", tempo=500000))]
events += rpn(0, 12, 0)
events += [bend(0, 4096), on(0, 60, 90), (48, mido.Message("aftertouch", channel=0, value=64)),
           (48, mido.Message("control_change", channel=0, control=74, value=100)),
           bend(96, 0), off(192, 60),
           (200, mido.MetaMessage("set_tempo", tempo=250000))]
events += rpn(0, 24, 250)
events += [bend(260, 2048), on(288, 62, 70), (300, mido.Message("polytouch", channel=0, note=62, value=30)),
           (320, mido.Message("polytouch", channel=0, note=62, value=90)), bend(336, 8192 - 1), off(384, 62),
           on(400, 64, 80), on(448, 64, 81), (496, mido.Message("note_on", channel=0, note=64, velocity=0)),
           off(520, 64), on(600, 67, 50), bend(620, -2048), off(700, 67), on(720, 71, 60)]
events.sort(key=lambda e: e[0])
fixtures["single"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["single"].tracks.append(track_of(*events))

# Several channels and tracks: notes at one tick in different tracks, the same key on two
# tracks of one channel, a channel with RPN after its notes, one without any RPN.
multi = mido.MidiFile(type=1, ticks_per_beat=PPQ)
multi.tracks.append(track_of((0, mido.MetaMessage("set_tempo", tempo=600000))))
multi.tracks.append(track_of(bend(0, 8191, 1), on(0, 60, 100, 1), off(96, 60, 1), on(96, 72, 100, 1),
                             off(192, 72, 1), *rpn(1, 4, 300)))
multi.tracks.append(track_of(on(0, 60, 101, 2), bend(48, -8192, 2), off(96, 60, 2), on(96, 72, 99, 1), off(150, 72, 1)))
fixtures["multi"] = multi

# Two tracks on one channel strike one key over each other: each note-off ends its own track's note.
cross = mido.MidiFile(type=1, ticks_per_beat=PPQ)
cross.tracks.append(track_of(on(0, 60, 90), off(192, 60)))
cross.tracks.append(track_of(on(96, 60, 70), off(384, 60)))
fixtures["crossTrack"] = cross


def mcm(channel, members, tick):
    return [(tick, mido.Message("control_change", channel=channel, control=101, value=0)),
            (tick, mido.Message("control_change", channel=channel, control=100, value=6)),
            (tick, mido.Message("control_change", channel=channel, control=6, value=members))]


# General MIDI: a chord on channel 1 bent by -0.7 semitones at the default range, a bass on channel 2.
gm = [on(0, 60, 90), on(0, 64, 90), bend(48, -2867), off(192, 60), off(192, 64), on(0, 40, 90, 1), off(192, 40, 1)]
gm.sort(key=lambda e: e[0])
fixtures["gmBend"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["gmBend"].tracks.append(track_of(*gm))
# The same notes in a file that configures MPE: its bends are at 48 semitones.
mcmFile = mido.MidiFile(type=1, ticks_per_beat=PPQ)
mcmFile.tracks.append(track_of(*(mcm(0, 15, 0) + gm)))
fixtures["mcmBend"] = mcmFile
# One note a channel and no configuration: MPE too.
mono = [on(0, 60, 90, 1), bend(48, -2867, 1), off(192, 60, 1), on(0, 64, 90, 2), off(192, 64, 2)]
mono.sort(key=lambda e: e[0])
fixtures["voicePerChannel"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["voicePerChannel"].tracks.append(track_of(*mono))

# A sparse bend to -47 semitones (range 48) and back to centre just before the note ends.
sparse = rpn(0, 48, 0) + [on(0, 60, 90), bend(96, -8021), bend(370, 0), off(384, 60)]
fixtures["sparseBend"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["sparseBend"].tracks.append(track_of(*sparse))
# A bend of one semitone sent again every quarter beat, released at beat 3.125.
held = [on(0, 60, 90)] + [bend(t, 4096) for t in range(0, 289, 24)] + [bend(300, 0), off(384, 60)]
fixtures["heldBend"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["heldBend"].tracks.append(track_of(*held))
# A rising bend every 12 ticks that the note-off cuts short 4 ticks after its last step.
ramp = [on(0, 60, 90)] + [bend(t, t // 12 * 512) for t in range(0, 97, 12)] + [off(100, 60)]
fixtures["rampCutShort"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["rampCutShort"].tracks.append(track_of(*ramp))
# Centre sent three times, then a step to one semitone 4 ticks before the note-off.
step = [on(0, 60, 90), bend(0, 0), bend(12, 0), bend(24, 0), bend(96, 4096), off(100, 60)]
fixtures["lateStep"] = mido.MidiFile(type=1, ticks_per_beat=PPQ)
fixtures["lateStep"].tracks.append(track_of(*step))

for name, midi in fixtures.items():
    midi.save(os.path.join(out, name + ".mid"))

# Running status written by hand: one status byte, then data pairs.
body = bytes([0x00, 0x90, 60, 100, 0x60, 62, 90, 0x60, 60, 0, 0x60, 62, 0, 0x00, 0xFF, 0x2F, 0x00])
with open(os.path.join(out, "running.mid"), "wb") as f:
    f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") + PPQ.to_bytes(2, "big"))
    f.write(b"MTrk" + len(body).to_bytes(4, "big") + body)

# SMPTE timing (25 frames of 40 ticks: 1000 ticks a second) through csvmidi: a zero tempo comes
# first, then the real one of 100 bpm.
csv = """0, 0, Header, 1, 2, 59176
1, 0, Start_track
1, 0, Tempo, 0
1, 0, Tempo, 600000
1, 0, Note_on_c, 0, 60, 100
1, 600, Note_off_c, 0, 60, 0
1, 600, Note_on_c, 0, 64, 100
1, 900, Note_off_c, 0, 64, 0
1, 900, End_track
2, 0, Start_track
2, 0, End_track
0, 0, End_of_file
"""
csv_path = os.path.join(out, "smpte.csv")
with open(csv_path, "w") as f:
    f.write(csv)
subprocess.run(["csvmidi", csv_path, os.path.join(out, "smpte.mid")], check=True)


def expected_notes(path):
    midi = mido.MidiFile(path)
    merged = []
    for index, track in enumerate(midi.tracks):
        tick, sounding = 0, set()
        for msg in track:
            tick += msg.time
            if msg.is_meta or not hasattr(msg, "channel"):
                continue
            key = (index, msg.channel, getattr(msg, "note", -1))
            if msg.type == "note_on" and msg.velocity > 0:
                if key in sounding:
                    merged.append((tick, len(merged), ("off", key, 0)))
                sounding.add(key)
                merged.append((tick, len(merged), ("on", key, msg.velocity)))
            elif msg.type in ("note_off", "note_on"):
                sounding.discard(key)
                merged.append((tick, len(merged), ("off", key, 0)))
    merged.sort(key=lambda e: (e[0], e[1]))
    stacks, notes = {}, []
    for tick, _, (kind, key, vel) in merged:
        if kind == "on":
            stacks.setdefault(key, []).append((tick, vel))
        elif stacks.get(key):
            start, vel = stacks[key].pop()
            notes.append({"channel": key[1] + 1, "key": key[2], "startTick": start, "endTick": tick, "velocity": vel})
    return {"ticksPerBeat": midi.ticks_per_beat, "notes": notes}


expected = {name: expected_notes(os.path.join(out, name + ".mid")) for name in ("single", "multi", "running", "crossTrack")}
with open(os.path.join(out, "expected.json"), "w") as f:
    json.dump(expected, f)
