/*
 * Reads voice XML files from disk and hands their values to the voice engine and the editor. A
 * preset is fully parsed and its root tag checked before anything is stored; then its route
 * attributes go to the engine one by one and its row list to the editor in one call. The startup
 * profile follows the same steps of size limit, full read and bounded parse, but has another root
 * tag and fills the editor's profile object instead of the engine.
 */
#include "editor/VoicePresets.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"
#include "sketch/SketchContainer.h"

namespace quirkstave
{
namespace
{
// A preset is a few kilobytes; anything far larger is not one.
constexpr juce::int64 maxPresetBytes = 4 * 1024 * 1024;

/** The route triples in route index order: switch, smoothing, destination. */
struct RouteKeys
{
    const char* on;
    const char* smooth;
    const char* target;
};
// The position in this table is the index into the engine's routes, so reordering rows would load
// settings into the wrong route. The names follow no common pattern (the fifth target is
// "noiseCC"), which is why they are spelled out rather than built.
constexpr RouteKeys routeKeys[VoiceEngine::numRoutes] = {
    {"pressureEnabled", "loudSmooth", "loudTarget"}, {"slideFromBrightness", "mouthSmooth", "mouthTarget"},
    {"jawRouteOn", "jawSmooth", "jawTarget"},        {"tongueRouteOn", "tongueSmooth", "tongueTarget"},
    {"noiseRouteOn", "noiseSmooth", "noiseCC"},      {"pitchRouteOn", "pitchSmooth", "pitchTarget"},
    {"growlRouteOn", "growlSmooth", "growlTarget"},  {"resoRouteOn", "resoSmooth", "resoTarget"},
    {"bendRouteOn", "bendSmooth", "bendTarget"},     {"clipRouteOn", "clipSmooth", "clipTarget"},
    {"punchRouteOn", "punchSmooth", "punchTarget"},
};

bool readBool (const juce::String& text)
{
    // Only the first character after leading spaces counts: "1", "true" and "Yes" are true, "0"
    // and "on" are false. Empty text yields the null terminator here, hence false.
    const auto c = text.trimStart ()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

std::unique_ptr<juce::XmlElement> readPresetTree (const juce::File& file)
{
    if (! file.existsAsFile () || file.getSize () <= 0 || file.getSize () > maxPresetBytes)
        return nullptr;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize () != file.getSize ())
        return nullptr;
    // The sketch reader's checks: bounded nesting, no document type or entities.
    auto tree = parseSketchText (bytes.toString ());
    if (tree == nullptr || tree->getTagName () != "QVVoicePreset")
        return nullptr;
    return tree;
}
} // namespace

juce::File voicePresetsFolder ()
{
    auto folder = documentsDataFolder ().getChildFile ("Voice Presets");
    // If the folder cannot be created its path is returned all the same; the startup loader then
    // finds no file and stops.
    folder.createDirectory ();
    return folder;
}

bool loadVoicePreset (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet)
{
    const auto tree = readPresetTree (file);
    if (tree == nullptr)
    {
        if (! quiet)
            editor.getRoll ().showNotice ("Could not read preset", file.getFileName (), 0.0f);
        return false;
    }

    auto& engine = editor.getProcessor ().getVoiceEngine ();
    if (const auto* e = tree->getChildByName ("Engine"))
    {
        // An attribute the file lacks leaves that value of the route as it is, so a preset may set
        // only some of them. Each value is stored separately, not as one step for the whole route.
        for (int i = 0; i < VoiceEngine::numRoutes; ++i)
        {
            auto& route = engine.routes[(size_t) i];
            const auto& keys = routeKeys[i];
            if (e->hasAttribute (keys.on))
                route.on.store (readBool (e->getStringAttribute (keys.on)));
            if (e->hasAttribute (keys.smooth))
                route.smoothing.store ((float) e->getStringAttribute (keys.smooth).getDoubleValue ());
            if (e->hasAttribute (keys.target))
                route.target.store (e->getStringAttribute (keys.target).getIntValue ());
        }
        // The rows shown: indices 0..10, each once, in the file's order.
        std::vector<int> slots;
        // Empty tokens, indices outside the table and repeats are dropped: "3, 3,,12,0" gives 3
        // and 0. Without the attribute the list is empty, and the editor is still given that empty
        // list.
        for (const auto& token : juce::StringArray::fromTokens (e->getStringAttribute ("routeSlots"), ",", {}))
        {
            const auto t = token.trim ();
            if (t.isEmpty ())
                continue;
            const int index = t.getIntValue ();
            if (index >= 0 && index < VoiceEngine::numRoutes
                && std::find (slots.begin (), slots.end (), index) == slots.end ())
                slots.push_back (index);
        }
        editor.setActiveVoiceRoutes (std::move (slots));
    }

    if (! quiet)
        editor.getRoll ().showNotice ("Preset loaded: " + file.getFileNameWithoutExtension (), "All tabs applied.",
                                      0.0f);
    return true;
}

// Every failure returns silently and leaves the profile object untouched, so a missing file is an
// ordinary start.
void QuirkstaveAudioProcessorEditor::loadStartupVoiceProfile ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto file = voicePresetsFolder ().getChildFile ("VoiceProfile.xml");
    if (! file.existsAsFile () || file.getSize () <= 0 || file.getSize () > maxPresetBytes)
        return;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize () != file.getSize ())
        return;
    const auto tree = parseSketchText (bytes.toString ());
    if (tree == nullptr || tree->getTagName () != "VoiceProfile")
        return;
    // Applying what it measures to the engine is the voice presets' work; the profile is kept.
    voiceProfile.fromXml (*tree);
}

} // namespace quirkstave
