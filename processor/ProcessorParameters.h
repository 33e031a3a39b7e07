#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace quirkstave
{

/** A host-automatable slot that forwards its value to whatever it is mapped onto.

    The target (hostedParam, fxSlot) is one atomic word, so a pushing thread never sees half of
    a change; the names sit under a spin lock that only copies a string, since hosts ask for the
    name on their own threads. */
class MappableParameter : public juce::AudioParameterFloat
{
public:
    explicit MappableParameter (int index);
    ~MappableParameter () override;

    juce::String getName (int maximumStringLength) const override; // any thread

    /** Message thread (or a thread loading a sketch). An empty name shows "Param N". */
    void setMapping (int hostedParam, const juce::String& name, int fxSlot);
    void clearMapping ();

    // Any thread.
    bool isMapped () const noexcept { return getHostedParam () >= 0; }
    int getHostedParam () const noexcept { return unpackHosted (target.load ()); }
    int getFxSlot () const noexcept { return unpackSlot (target.load ()); }
    /** Both at once, as one push must see them: (hostedParam, fxSlot). */
    std::pair<int, int> getTarget () const noexcept
    {
        const auto t = target.load ();
        return {unpackHosted (t), unpackSlot (t)};
    }
    juce::String getMappedName () const;
    juce::String getDisplayName () const;

    const int index;
    std::function<void (int, float)> onValueChanged; // set once before the host sees the parameter

    /** While above 0 (a load restoring values), changes reach the host but not the target. */
    std::atomic<int> pushHold{0};

protected:
    void valueChanged (float newValue) override; // the thread that changed the value

private:
    static std::uint64_t pack (int hosted, int slot) noexcept
    {
        return ((std::uint64_t) (std::uint32_t) hosted << 32) | (std::uint32_t) slot;
    }
    static int unpackHosted (std::uint64_t t) noexcept { return (int) (std::int32_t) (std::uint32_t) (t >> 32); }
    static int unpackSlot (std::uint64_t t) noexcept { return (int) (std::int32_t) (std::uint32_t) t; }

    std::atomic<std::uint64_t> target{pack (-1, -1)}; // hostedParam -1 not mapped, -2 an FX slot's mix
    mutable juce::SpinLock nameLock;
    juce::String mappedName, displayName; // under nameLock
};

/** "state_select": off or one of the eight stored states. */
class StateSelectParameter : public juce::AudioParameterFloat
{
public:
    StateSelectParameter ();

    static juce::String textForValue (float value);
    static float valueForText (const juce::String& text);
};

} // namespace quirkstave
