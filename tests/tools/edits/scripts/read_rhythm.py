"""Reads a rhythm file with mido and prints its layout as JSON: type, ticks per beat, tempo and
the absolute ticks of the note-ons and note-offs."""
import json
import sys

import mido

song = mido.MidiFile(sys.argv[1])
tempo, ons, offs = None, [], []
for track in song.tracks:
    tick = 0
    for message in track:
        tick += message.time
        if message.type == "set_tempo":
            tempo = message.tempo
        elif message.type == "note_on" and message.velocity > 0:
            ons.append([tick, message.note, message.velocity, message.channel])
        elif message.type == "note_off" or (message.type == "note_on" and message.velocity == 0):
            offs.append([tick, message.note])
print(json.dumps({"type": song.type, "tpq": song.ticks_per_beat, "tempo": tempo, "tracks": len(song.tracks),
                  "ons": ons, "offs": offs}))
