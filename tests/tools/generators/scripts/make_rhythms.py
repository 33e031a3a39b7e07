"""Writes the rhythm files the chop rhythm reader is checked against, made by mido: a 90 BPM file
of quarter notes, a file with two overlapping notes of one pitch, and one whose tempo is 0."""
import sys

import mido


def write(path, tempo, notes, tpq=480):
    song = mido.MidiFile(type=1, ticks_per_beat=tpq)
    track = mido.MidiTrack()
    song.tracks.append(track)
    if tempo is not None:
        track.append(mido.MetaMessage("set_tempo", tempo=tempo, time=0))
    events = []
    for start, end in notes:
        events.append((round(start * tpq), 1, mido.Message("note_on", note=60, velocity=100)))
        events.append((round(end * tpq), 0, mido.Message("note_off", note=60, velocity=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    now = 0
    for tick, _, message in events:
        track.append(message.copy(time=tick - now))
        now = tick
    song.save(path)


folder = sys.argv[1]
write(folder + "/ninety.mid", mido.bpm2tempo(90), [(0, 0.5), (1, 1.5), (2, 2.5)])
write(folder + "/overlap.mid", None, [(0, 2), (1, 3)])
write(folder + "/tempo-zero.mid", 0, [(0, 1), (2, 3)])
