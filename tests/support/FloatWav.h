#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quirkstave::test
{

/** A mono IEEE-float WAV (32 or 64 bits a sample) holding exactly the given samples, written
    by hand so that NaN and infinity reach the file as they are. */
inline juce::File writeFloatWav (const juce::File& file, const std::vector<double>& samples, int rate = 48000,
                                 int bits = 32)
{
    juce::MemoryOutputStream out;
    const int bytes = bits / 8;
    const auto dataSize = (juce::uint32) (samples.size () * (size_t) bytes);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt (rate);
    out.writeInt (rate * bytes);
    out.writeShort ((short) bytes);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    for (const double v : samples)
    {
        if (bits == 64)
            out.writeDouble (v);
        else
            out.writeFloat ((float) v);
    }
    file.replaceWithData (out.getData (), out.getDataSize ());
    return file;
}

/** A second of a 500 Hz sine at half scale whose every other block of 48 samples is NaN,
    +infinity or -infinity in turn. */
inline std::vector<double> sineWithNonFinite (int rate = 48000)
{
    std::vector<double> x ((size_t) rate);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN (), std::numeric_limits<double>::infinity (),
                          -std::numeric_limits<double>::infinity ()};
    for (size_t i = 0; i < x.size (); ++i)
    {
        const auto block = i / 48;
        x[i] = block % 2 == 0 ? 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * (double) i / rate)
                              : bad[(block / 2) % 3];
    }
    return x;
}

} // namespace quirkstave::test
