/*
 * Registers the plug-in formats with JUCE's format manager and turns plug-in descriptions into
 * JSON objects and back. The two conversions are mirror images that share their property names, so
 * a key renamed in one must be renamed in the other, and data saved earlier still carries the old
 * key.
 */
#include "hosting/HostedFormats.h"
#include "hosting/ClapPluginFormat.h"

namespace quirkstave
{

void addHostedFormats (juce::AudioPluginFormatManager& formats)
{
    // The manager takes ownership of each format and deletes it.
    formats.addFormat (new juce::VST3PluginFormat ());
    formats.addFormat (new ClapPluginFormat ());
}

juce::var descriptionToVar (const juce::PluginDescription& d)
{
    auto* o = new juce::DynamicObject ();
    o->setProperty ("name", d.name);
    o->setProperty ("descriptiveName", d.descriptiveName);
    o->setProperty ("format", d.pluginFormatName);
    o->setProperty ("category", d.category);
    o->setProperty ("manufacturer", d.manufacturerName);
    o->setProperty ("version", d.version);
    o->setProperty ("file", d.fileOrIdentifier);
    o->setProperty ("uniqueId", d.uniqueId);
    o->setProperty ("deprecatedUid", d.deprecatedUid);
    o->setProperty ("isInstrument", d.isInstrument);
    o->setProperty ("inputs", d.numInputChannels);
    o->setProperty ("outputs", d.numOutputChannels);
    return juce::var (o);
}

juce::PluginDescription descriptionFromVar (const juce::var& v)
{
    juce::PluginDescription d;
    d.name = v["name"].toString ();
    d.descriptiveName = v["descriptiveName"].toString ();
    d.pluginFormatName = v["format"].toString ();
    d.category = v["category"].toString ();
    d.manufacturerName = v["manufacturer"].toString ();
    d.version = v["version"].toString ();
    d.fileOrIdentifier = v["file"].toString ();
    d.uniqueId = (int) v["uniqueId"];
    d.deprecatedUid = (int) v["deprecatedUid"];
    d.isInstrument = (bool) v["isInstrument"];
    // A missing property reads as an empty string, 0 or false. Channel counts are held to 0 to 64:
    // -3 becomes 0 and 200 becomes 64.
    d.numInputChannels = juce::jlimit (0, 64, (int) v["inputs"]);
    d.numOutputChannels = juce::jlimit (0, 64, (int) v["outputs"]);
    return d;
}

} // namespace quirkstave
