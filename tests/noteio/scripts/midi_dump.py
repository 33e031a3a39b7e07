"""Prints every event of a MIDI file as read by mido, one JSON document on stdout:
{"ticksPerBeat": n, "tracks": [[{"tick": absolute, "bytes": [...]} | {"tick", "meta", ...}]]}"""
import json
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
tracks = []
for track in midi.tracks:
    events, tick = [], 0
    for msg in track:
        tick += msg.time
        if msg.is_meta:
            entry = {"tick": tick, "meta": msg.type}
            for key in ("tempo", "numerator", "denominator", "name"):
                if hasattr(msg, key):
                    entry[key] = getattr(msg, key)
            events.append(entry)
        else:
            events.append({"tick": tick, "bytes": msg.bytes()})
    tracks.append(events)
print(json.dumps({"ticksPerBeat": midi.ticks_per_beat, "type": midi.type, "tracks": tracks}))
