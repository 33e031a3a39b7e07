#pragma once

#include "sketch/SketchSettings.h"

#include <variant>
#include <vector>

namespace quirkstave
{

/** One root attribute of the sketch document that holds a plain setting: its field, where it is
    written, when, and how it is read back. Settings with rules of their own (the time signature
    pair, derived defaults, the tempo) are finished by readSketchSettings after the table. */
struct SketchSettingKey
{
    using Record = SketchSettingsRecord;
    using Field =
        std::variant<bool Record::*, int Record::*, float Record::*, double Record::*, juce::String Record::*>;

    /** Where in the root the attribute stands: before the trigger routes, between them and the
        built-in synth's own attributes, or after those. */
    enum class Group
    {
        instance,
        beforeRoutes,
        afterRoutes,
        afterSynth
    };

    enum class Write
    {
        always,
        whenSet,         // flags: only when true, as 1
        whenNotEmpty,    // texts
        whenNotNegative, // ints
        withVideo,       // only when videoPath is not empty
        asZero           // always, as 0, whatever the value
    };

    enum class Read
    {
        always,      // missing: the default
        whenPresent, // missing: the field keeps the default and the presence flag stays false
        never
    };

    const char* name;
    Field field;
    Group group;
    Write write = Write::always;
    Read read = Read::always;
    double lo = 0.0, hi = 0.0;           // clamp when lo < hi
    bool Record::*presentFlag = nullptr; // set when the document has the attribute

    bool clamps () const noexcept { return lo < hi; }
};

/** Every key, in writing order. Any thread. */
const std::vector<SketchSettingKey>& sketchSettingKeys ();

/** Appends the group's attributes to the root, in table order. Nothing non-finite is written: a
    non-finite number is written as its default. Any thread. */
void writeSketchSettings (const SketchSettingsRecord& record, juce::XmlElement& root, SketchSettingKey::Group group);

/** Every key of the table with its default and clamp, then the rules of the time signature, the
    loop end, the multi-channel range, the key choice, the tempo and the MIDI-effect edition's
    metronome default. Non-finite numbers read as their defaults. Any thread. */
SketchSettingsRecord readSketchSettings (const juce::XmlElement& root, bool midiEffectEdition = false);

} // namespace quirkstave
