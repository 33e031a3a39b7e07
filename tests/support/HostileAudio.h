#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quirkstave::test
{

/** Sound files that lie or hold what is not a number, for the decoders' tests. */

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

/** Rewrites the granule position of an Ogg stream's last page, and its checksum. */
inline juce::File oggClaimingFrames (const juce::File& file, juce::int64 frames)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData ());
    const auto size = bytes.getSize ();
    size_t last = 0;
    for (size_t i = 0; i + 27 <= size; ++i)
        if (std::memcmp (b + i, "OggS", 4) == 0)
            last = i;
    auto* page = b + last;
    for (int k = 0; k < 8; ++k)
        page[6 + k] = (juce::uint8) (frames >> (8 * k));
    size_t length = 27 + page[26];
    for (int k = 0; k < page[26]; ++k)
        length += page[27 + k];
    std::memset (page + 22, 0, 4);
    juce::uint32 crc = 0;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= (juce::uint32) page[i] << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int k = 0; k < 4; ++k)
        page[22 + k] = (juce::uint8) (crc >> (8 * k));
    file.replaceWithData (bytes.getData (), bytes.getSize ());
    return file;
}

/** Rewrites the frame count of an MP3's Info or Xing header; an invalid file when it has none. */
inline juce::File mp3ClaimingFrames (const juce::File& file, juce::uint32 frames)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData ());
    for (size_t i = 0; i + 12 <= bytes.getSize (); ++i)
        if ((std::memcmp (b + i, "Info", 4) == 0 || std::memcmp (b + i, "Xing", 4) == 0) && (b[i + 7] & 1) != 0)
        {
            for (int k = 0; k < 4; ++k)
                b[i + 8 + k] = (juce::uint8) (frames >> (8 * (3 - k)));
            file.replaceWithData (bytes.getData (), bytes.getSize ());
            return file;
        }
    return {}; // no frame count: no file to use
}

/** A second of a 440 Hz sine at 44.1 kHz as a 128 kbit/s MP3 made by ffmpeg, with its Info header; an
    invalid file when ffmpeg fails. */
inline juce::File ffmpegMp3 (const juce::File& file)
{
    juce::ChildProcess p;
    if (! p.start (juce::StringArray{"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "sine=f=440:d=1:r=44100", "-c:a", "libmp3lame", "-b:a", "128k",
                                     file.getFullPathName ()})
        || ! p.waitForProcessToFinish (60000) || p.getExitCode () != 0)
        return {};
    return file;
}

/** An AIFF of a second of a sine made by sox at 8 kHz whose header then gives `rate` (an 80-bit
    float, so any value); an invalid file when sox fails. */
inline juce::File aiffAtRate (const juce::File& file, double rate)
{
    juce::ChildProcess p;
    if (! p.start (juce::StringArray{"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", file.getFullPathName (), "synth",
                                     "1", "sine", "440"})
        || ! p.waitForProcessToFinish (60000) || p.getExitCode () != 0)
        return {};
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<juce::uint8*> (bytes.getData ());
    for (size_t i = 12; i + 26 <= bytes.getSize (); ++i)
        if (std::memcmp (b + i, "COMM", 4) == 0)
        {
            // channels (2), frames (4), bits (2), then the rate as sign, 15-bit exponent, 64-bit mantissa.
            auto* r = b + i + 8 + 8;
            int exponent = 0;
            const double m = std::frexp (rate, &exponent); // rate = m * 2^exponent, 0.5 <= m < 1
            const auto e = (juce::uint16) (16383 + exponent - 1);
            const auto mantissa = (juce::uint64) std::ldexp (m, 64);
            r[0] = (juce::uint8) (e >> 8);
            r[1] = (juce::uint8) e;
            for (int k = 0; k < 8; ++k)
                r[2 + k] = (juce::uint8) (mantissa >> (8 * (7 - k)));
            file.replaceWithData (bytes.getData (), bytes.getSize ());
            return file;
        }
    return {};
}

} // namespace quirkstave::test
