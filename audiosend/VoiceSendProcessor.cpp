/*
 * Folds the host's block to mono, applies the trim, meters the peak and writes the result to one
 * of eight voice buses. The switch, trim and sample rate reach the audio thread as atomics; setBus
 * replaces the bus mapping with processing suspended. prepareToPlay must come before the first
 * block, since processBlock returns at once while the scratch buffer is empty. Saved state is one
 * small XML element in JUCE's binary frame, and loading checks frame, size, depth and tag before
 * it applies anything.
 */
#include "audiosend/VoiceSendProcessor.h"

#include "audiosend/VoiceSendEditor.h"
#include "settings/Utf8Text.h"
#include "sketch/CheckedXml.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quirkstave
{

namespace
{
constexpr int maxStateTextBytes = 64 * 1024; // the element is a few dozen bytes
constexpr int maxStateDepth = 8;
} // namespace

juce::String formatGainDb (float value)
{
    if (std::isfinite (value) && value == std::floor (value))
        return juce::String ((double) value, 1);
    char text[32];
    // Stops at the first text that reads back as the same float: -12.5 needs three digits. Nine
    // are enough for any finite float; infinity matches at once, and a NaN, equal to nothing, runs
    // the loop out.
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if ((float) std::strtod (text, nullptr) == value)
            break;
    }
    return text;
}

VoiceSendProcessor::VoiceSendProcessor ()
    : juce::AudioProcessor (BusesProperties ()
                                .withInput ("Input", juce::AudioChannelSet::stereo (), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo (), true))
{
    // A failed open leaves the handle unmapped: blocks are metered but not sent, and choosing the
    // bus again retries.
    voiceBus.open (0);
}

VoiceSendProcessor::~VoiceSendProcessor ()
{
    voiceBus.close ();
}

void VoiceSendProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    sendSampleRate = sampleRate;
    // Twice the announced size and at least 128 samples: an announced 512 gives room for 1024, the
    // longest block processBlock then takes.
    const int size = juce::jmax (64, maximumBlockSize) * 2;
    if (monoScratch.getNumChannels () != 1 || monoScratch.getNumSamples () != size)
        monoScratch.setSize (1, size);
}

bool VoiceSendProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet ();
    const auto out = layouts.getMainOutputChannelSet ();
    return in == out && ! in.isDisabled ()
           && (in == juce::AudioChannelSet::mono () || in == juce::AudioChannelSet::stereo ());
}

void VoiceSendProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = audio.getNumSamples ();
    const int channels = audio.getNumChannels ();
    // A block longer than the host announced is not ours to take: nothing metered, nothing sent.
    if (n < 1 || channels < 1 || n > monoScratch.getNumSamples ())
        return;

    // Not-a-number, like anything at or below -100 dB, mutes; so does a trim too loud for a float.
    const float db = gainDb.load ();
    // -6 dB gives 10^-0.3, about 0.5; 800 dB overflows to infinity, which the next line turns into
    // 0.
    const float raised = db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    const float g = std::isfinite (raised) ? raised : 0.0f;
    // The host's buffer is only read: the track sounds as if the plug-in were not there.
    float* mono = monoScratch.getWritePointer (0);
    juce::FloatVectorOperations::copy (mono, audio.getReadPointer (0), n);
    for (int c = 1; c < channels; ++c)
        juce::FloatVectorOperations::add (mono, audio.getReadPointer (c), n);
    // The average keeps the level of a centred signal: 0.5 on both sides sums to 1.0 and returns
    // to 0.5.
    if (channels > 1)
        juce::FloatVectorOperations::multiply (mono, 1.0f / (float) channels, n);
    if (std::abs (g - 1.0f) > 0.001f)
        juce::FloatVectorOperations::multiply (mono, g, n);
    const auto range = juce::FloatVectorOperations::findMinAndMax (mono, n);
    // Taken after the trim and stored even when nothing is sent, so the meter moves with the send
    // switched off.
    peakLevel.store (juce::jmax (std::abs (range.getStart ()), std::abs (range.getEnd ())));
    if (enabled.load () && voiceBus.isConnected ())
        voiceBus.write (mono, n, sendSampleRate.load ());
}

void VoiceSendProcessor::setBus (int index)
{
    index = juce::jlimit (0, 7, index);
    if (index == busIndex.load () && voiceBus.isMapped ())
        return;
    // No block may use the mapping while it is replaced.
    suspendProcessing (true);
    // Stored before the open, so a bus that fails to open is still the one saved, and choosing it
    // again gets past the check above.
    busIndex = index;
    voiceBus.open (index);
    suspendProcessing (false);
}

juce::AudioProcessorEditor* VoiceSendProcessor::createEditor ()
{
    return new VoiceSendEditor (*this);
}

juce::XmlElement VoiceSendProcessor::stateXml () const
{
    juce::XmlElement xml ("QuirkstaveFX");
    xml.setAttribute ("bus", busIndex.load ());
    xml.setAttribute ("enabled", enabled.load () ? "1" : "0");
    xml.setAttribute ("gainDb", formatGainDb (gainDb.load ()));
    return xml;
}

void VoiceSendProcessor::applyStateXml (const juce::XmlElement& xml)
{
    setBus (xml.getStringAttribute ("bus", "0").getIntValue ());
    if (xml.hasAttribute ("enabled"))
    {
        // The first character after leading blanks decides: "1", "true" and "Yes" switch on, "0"
        // and "no" off. An empty text yields a zero character, which the last test turns into off.
        const auto first = xml.getStringAttribute ("enabled").trimStart ()[0];
        enabled.exchange (juce::String ("1tTyY").containsChar (first) && first != 0);
    }
    else
        enabled.exchange (true);
    // Kept as stored: a NaN or a minus-infinite trim mutes the send.
    const auto stored = xml.getStringAttribute ("gainDb", "0").getDoubleValue ();
    const auto limit = (double) std::numeric_limits<float>::max ();
    // Casting a double beyond float's range is undefined, so 1e40 becomes infinity first. A NaN
    // fails both comparisons and passes through the cast.
    gainDb.exchange (stored > limit ? std::numeric_limits<float>::infinity ()
                                    : (stored < -limit ? -std::numeric_limits<float>::infinity () : (float) stored));
}

void VoiceSendProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    copyXmlToBinary (stateXml (), destination);
}

void VoiceSendProcessor::setStateInformation (const void* data, int size)
{
    // The frame is four marker bytes, a little-endian 32-bit text length, then the text; eight
    // bytes or fewer hold no text.
    if (data == nullptr || size <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return;
    std::int32_t length;
    // Copied out because the host's pointer need not be aligned for an int.
    std::memcpy (&length, bytes + 4, sizeof (length));
    length = (std::int32_t) juce::ByteOrder::littleEndianInt (&length);
    if (length <= 0)
        return;

    // A stated length beyond the blob is cut to what is there: 500 in a 108-byte blob reads 100
    // bytes.
    const int textBytes = juce::jmin ((int) length, size - 8);
    if (textBytes > maxStateTextBytes)
        return;
    const auto text = textFromUtf8 (bytes + 8, (size_t) textBytes);
    const auto xml = parseCheckedXml (text, maxStateDepth);
    if (xml != nullptr && xml->getTagName ().equalsIgnoreCase ("QuirkstaveFX"))
        applyStateXml (*xml);
}

} // namespace quirkstave
