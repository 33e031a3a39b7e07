"""Measures the fundamental of a rendered WAV file in windows.

Usage: f0_probe.py WAV START END LOW HIGH [START END LOW HIGH ...] (seconds, Hz). For each window
prints the frequency of the strongest spectral peak between LOW and HIGH, from a Hann-windowed,
zero-padded FFT with parabolic interpolation, as one JSON list."""
import json
import sys

import numpy as np
import soundfile

audio, rate = soundfile.read(sys.argv[1])
if audio.ndim > 1:
    audio = audio.mean(axis=1)

args = [float(a) for a in sys.argv[2:]]
found = []
for i in range(0, len(args), 4):
    start, end, low, high = args[i:i + 4]
    chunk = audio[int(start * rate):int(end * rate)]
    chunk = chunk * np.hanning(len(chunk))
    size = 1 << 20
    spectrum = np.abs(np.fft.rfft(chunk, size))
    freqs = np.fft.rfftfreq(size, 1.0 / rate)
    band = np.where((freqs >= low) & (freqs <= high))[0]
    k = band[np.argmax(spectrum[band])]
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-20)
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    found.append(float((k + shift) * rate / size))
print(json.dumps(found))
