#pragma once

#include "settings/AppSettings.h"

#include <variant>
#include <vector>

namespace quirkstave
{

/** One plain key of "settings.json": a bool, int, float, double or text field with its load rule.
    Lists, maps, folders, colours and the identity are read and written by AppSettings itself. */
struct SettingsKey
{
    using Field = std::variant<bool AppSettings::*, int AppSettings::*, float AppSettings::*, double AppSettings::*,
                               juce::String AppSettings::*>;

    const char* name;
    Field field;
    int (*intRule) (int) = nullptr; // int keys: the load rule, nullptr for none
    double lo = 0.0, hi = 0.0;      // float and double keys: clamp when lo < hi

    bool clamps () const { return lo < hi; }
};

/** A record with every field at its fresh value, bound to no file. Any thread. */
const AppSettings& freshSettingsRecord ();

/** The limits of each level of the per-level grid arrays, on load and in the setters. */
struct SettingsRange
{
    double lo, hi;

    float clamp (float value) const { return (float) juce::jlimit (lo, hi, (double) value); }
};

inline constexpr SettingsRange gridSubPctRange{0.0, 1.0};
inline constexpr SettingsRange gridAppearRange{8.0, 4000.0};

/** The largest settings file read. */
inline constexpr juce::int64 maxSettingsFileBytes = 8 * 1024 * 1024;

/** Every plain key, in the order they are written. */
const std::vector<SettingsKey>& plainSettingsKeys ();

/** The key that holds this field, or nullptr (run-time fields and the special keys). */
template <typename T>
const SettingsKey* findSettingsKey (T AppSettings::*field)
{
    for (const auto& key : plainSettingsKeys ())
        if (const auto* held = std::get_if<T AppSettings::*> (&key.field); held != nullptr && *held == field)
            return &key;

    return nullptr;
}

} // namespace quirkstave
