/*
 * Moves the LFO window's settings and curves to and from disk. A preset holds all three curves
 * along with the slider values and switches, while a saved shape or a waveform file holds one
 * curve and works on the active tab's canvas. Each way in ends with updateCycleLabels, so the
 * readouts and the preview follow the new curve. A preset or waveform file that cannot be used is
 * turned away before any setting changes. The file choosers answer asynchronously, so their
 * callbacks check that the window still exists before touching it.
 */
#include "gui/tools/generators/LFODialog.h"

#include "gui/tools/generators/LFODialogShared.h"
#include "gui/tools/generators/SavedShapes.h"
#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"
#include "tools/generators/CurveJson.h"
#include "tools/generators/CurveShapes.h"

#include <cmath>

namespace quirkstave
{

using lfodialog::maxPresetBytes;
using lfodialog::presetNumber;

namespace lfodialog
{
// Reads one number of a preset and forces it into lo..hi, so callers can hand it straight to a
// slider or cast it to int. The fallback passes through the same clamp. With the cycles range of
// 0.1 to 1000, a stored 0 comes back as 0.1 and a stored 5000 as 1000.
double presetNumber (const juce::var& object, const char* key, double fallback, double lo, double hi)
{
    // Any value converts as a var does (text by its leading number); only a missing key takes the fallback.
    double d = (double) object.getProperty (key, fallback);
    // This has to come before the clamp, because a NaN compares false with both limits and would
    // pass through it unchanged.
    if (! std::isfinite (d))
        d = fallback;
    return juce::jlimit (lo, hi, d);
}

} // namespace lfodialog

//============================================================================== presets
juce::File LFODialog::presetsFolder () const
{
    // A folder set on the window wins over the documents folder, and it is created on demand so
    // that listing and saving can follow at once.
    if (presetFolder != juce::File ())
    {
        presetFolder.createDirectory ();
        return presetFolder;
    }
    return lfoPresetsFolder ();
}

// Ids start at 100 and follow the folder listing, one per file, even for a file that gets no row.
// rebuildPresetCards counts the same way, so the pattern, the start value and the counting must
// change in both places together.
void LFODialog::refreshPresetList ()
{
    // Read before the clear, which drops the selection. An id of 0 means that nothing was
    // selected.
    const int remembered = presetChooser.getSelectedId ();
    presetChooser.clear (juce::dontSendNotification);
    nextPresetId = 100;
    for (const auto& file : presetsFolder ().findChildFiles (juce::File::findFiles, false, "*.qvlfop"))
    {
        const int id = nextPresetId++;
        const auto text = file.getFileNameWithoutExtension ();
        if (text.isNotEmpty ())
            presetChooser.addItem (text, id);
    }
    if (remembered > 0)
        presetChooser.setSelectedId (remembered, juce::dontSendNotification);
}

// Finds the file through the chooser's item text, so an id the chooser does not list loads
// nothing. All the checks come before the first setter, so a missing, unreadable or non-object
// preset leaves the current settings as they were.
void LFODialog::loadPreset (int id)
{
    juce::String name;
    for (int i = 0; i < presetChooser.getNumItems (); ++i)
        if (presetChooser.getItemId (i) == id)
            name = presetChooser.getItemText (i);

    const auto file = presetsFolder ().getChildFile (name + ".qvlfop");
    juce::var root;
    if (name.isEmpty () || ! file.existsAsFile () || readJsonFile (file, root, maxPresetBytes).failed ()
        || ! root.isObject ())
        return;

    // Synchronous notification runs the sliders' change callbacks inside these two calls, while
    // the curves and switches below still hold their old values.
    cyclesSlider.setValue (presetNumber (root, "cycles", 4.0, 0.1, 1000.0), juce::sendNotificationSync);
    depthSlider.setValue (presetNumber (root, "depth", 2.0, 0.0, 48.0), juce::sendNotificationSync);
    shapeCanvas.tiedEndpoints = (bool) root.getProperty ("tiedEndpoints", true);
    perpMode = (bool) root.getProperty ("perpMode", false);
    // The cast drops the fraction, so 1.9 becomes 1. Where the anchor is disabled the preset's
    // value is ignored and START is used.
    speedAnchor = speedAnchorEnabled ? (int) presetNumber (root, "speedAnchor", 0.0, 0.0, 2.0) : 0;

    // The curves as saved, like a waveform file's; points that are not finite numbers stay out.
    auto shape = finiteCurvePoints (curvePointsFromJson (root.getProperty ("shape", {})));
    // A preset without a usable shape keeps the curve now on the canvas, whereas the two envelopes
    // below fall back to the unity shape.
    if (! shape.empty ())
        shapeCanvas.setPoints (std::move (shape));
    for (const auto& [canvas, key] :
         {std::pair<WaveformCanvas*, const char*>{&depthCanvas, "depthEnv"}, {&speedCanvas, "speedEnv"}})
    {
        auto points = finiteCurvePoints (curvePointsFromJson (root.getProperty (key, {})));
        canvas->setPoints (points.empty () ? unityShapePoints () : std::move (points));
    }
    updateCycleLabels ();
    repaint ();
}

void LFODialog::applyQuickPreset (int id)
{
    // Combo box ids are above zero, and 0 stands for no selection.
    if (id <= 0)
        return;
    loadPreset (id);
    // loadPreset returns early when the file cannot be used, so this call refreshes the readouts
    // and the preview in that case too.
    updateCycleLabels ();
}

// The keys must match those read by loadPreset and presetCardFor. noteBeats is read back only for
// the gallery card's summary; loading a preset does not change the window's own value.
juce::var LFODialog::presetJson () const
{
    auto* o = new juce::DynamicObject ();
    o->setProperty ("version", 2);
    o->setProperty ("cycles", cyclesSlider.getValue ());
    o->setProperty ("depth", depthSlider.getValue ());
    o->setProperty ("noteBeats", noteBeats);
    o->setProperty ("tiedEndpoints", shapeCanvas.tiedEndpoints);
    o->setProperty ("perpMode", perpMode);
    o->setProperty ("speedAnchor", speedAnchor);
    o->setProperty ("shape", curvePointsToJson (shapeCanvas.points));
    o->setProperty ("depthEnv", curvePointsToJson (depthCanvas.points));
    o->setProperty ("speedEnv", curvePointsToJson (speedCanvas.points));
    // The var takes a counted reference to the object, which is freed with the last var that holds
    // it.
    return juce::var (o);
}

juce::Result LFODialog::savePresetTo (const juce::File& chosen)
{
    const auto target = chosen.withFileExtension (".qvlfop");
    // A write that fails shows nothing: the chooser, listed again, shows what the folder holds.
    const auto result = writeCrlfTextAtomically (target, toJsonText (presetJson (), false, 15));
    refreshPresetList ();
    return result;
}

void LFODialog::showSavePresetChooser ()
{
    // The callback captures this shared pointer as well, which keeps the chooser alive until the
    // user has answered.
    auto chooser = std::make_shared<juce::FileChooser> ("Save LFO Preset", presetsFolder (), "*.qvlfop");
    juce::Component::SafePointer<LFODialog> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self, chooser] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult ();
                              if (self == nullptr || chosen == juce::File ())
                                  return;
                              const auto target = chosen.withFileExtension (".qvlfop");
                              // The chooser warned about the name typed; a changed extension may name
                              // another file that exists.
                              if (target == chosen || ! target.existsAsFile ())
                              {
                                  self->savePresetTo (chosen);
                                  return;
                              }
                              juce::AlertWindow::showOkCancelBox (
                                  juce::MessageBoxIconType::QuestionIcon, "Replace preset?",
                                  "An LFO preset named \"" + target.getFileNameWithoutExtension ()
                                      + "\" already exists. Replace it?",
                                  {}, {}, nullptr,
                                  juce::ModalCallbackFunction::create (
                                      [self, chosen] (int ok)
                                      {
                                          // The window may have closed while the question was
                                          // open, so the pointer is tested again. A result of 0 is
                                          // Cancel.
                                          if (ok != 0 && self != nullptr)
                                              self->savePresetTo (chosen);
                                      }));
                          });
}

//============================================================================== saved shapes, waveforms
juce::File LFODialog::shapesFolderForWindow () const
{
    if (shapeFolder != juce::File ())
    {
        shapeFolder.createDirectory ();
        return shapeFolder;
    }
    return shapesFolder ();
}

// Takes the lowest free number, so with 1 and 3 present the next export is 2. The last argument of
// the write marks a 0..1 curve, which is what the DEPTH and SPEED tabs hold.
juce::File LFODialog::exportActiveShape ()
{
    const char* const words[] = {"Shape", "Depth", "Speed"};
    const auto folder = shapesFolderForWindow ();
    int n = 1;
    while (folder.getChildFile (savedShapeFileName (words[activeTab], n)).exists ())
        ++n;
    const auto file = folder.getChildFile (savedShapeFileName (words[activeTab], n));
    writeSavedShape (file, activeCanvas ().points, activeTab != 0);
    return file;
}

void LFODialog::applySavedShape (const SavedShapeEntry& entry)
{
    auto points = entry.points;
    auto& canvas = activeCanvas ();
    const bool targetUnipolar = activeTab != 0;
    // Conversion is needed only when the entry's scale differs from the tab's. Going to 0..1, a
    // value of -1 becomes 0 and 0 becomes 0.5; going back, 0.25 becomes -0.5. Handles are offsets
    // from their point, so they take the scale but not the shift.
    if (entry.range01 != targetUnipolar)
        for (auto& p : points)
        {
            const double scale = targetUnipolar ? 0.5 : 2.0;
            p.v = targetUnipolar ? 0.5 * p.v + 0.5 : 2.0 * p.v - 1.0;
            p.hiy *= scale;
            p.hoy *= scale;
        }
    for (auto& p : points)
        p.v = juce::jlimit (canvas.minValue, canvas.maxValue, p.v);
    canvas.setPoints (std::move (points));
    // The quick shapes belong to the SHAPE tab, so a curve put on another tab leaves their
    // selection alone.
    if (activeTab == 0)
        setSelectedQuickShape (-1);
    updateCycleLabels ();
}

void LFODialog::onShapesMenuResult (int result, const std::vector<SavedShapeEntry>& entries, bool shapeRemoved)
{
    // Removing a row makes the listed entries stale, so the result is ignored and the menu is
    // opened afresh from the message loop, after this callback has returned.
    if (shapeRemoved)
    {
        juce::Component::SafePointer<LFODialog> self (this);
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    showSavedShapesMenu (*self);
            });
        return;
    }
    if (result == 9001)
        showImportChooser ();
    else if (result == 9002)
        showExportChooser ();
    else if (result >= 1 && result <= (int) entries.size ())
        applySavedShape (entries[(size_t) result - 1]);
}

bool LFODialog::importWaveform (const juce::File& file)
{
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    auto& canvas = activeCanvas ();
    // As written: a SHAPE curve imported into DEPTH keeps its negative values.
    auto points = finiteCurvePoints (readWaveformFile (file));
    if (points.empty ())
        return false;
    canvas.setPoints (std::move (points));
    if (activeTab == 0)
        setSelectedQuickShape (-1);
    updateCycleLabels ();
    return true;
}

juce::Result LFODialog::exportWaveform (const juce::File& chosen)
{
    return writeWaveformFile (chosen.withFileExtension (".qvwav"), activeCanvas ().points);
}

void LFODialog::showImportChooser ()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Import Waveform", presetsFolder (), "*.qvwav");
    juce::Component::SafePointer<LFODialog> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self, chooser] (const juce::FileChooser& fc)
                          {
                              // A cancelled chooser yields an empty File, which importWaveform
                              // rejects itself; exportWaveform has no such check, so the export
                              // callback makes it.
                              if (self != nullptr)
                                  self->importWaveform (fc.getResult ());
                          });
}

void LFODialog::showExportChooser ()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Export Waveform", presetsFolder (), "*.qvwav");
    juce::Component::SafePointer<LFODialog> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self, chooser] (const juce::FileChooser& fc)
                          {
                              if (self != nullptr && fc.getResult () != juce::File ())
                                  self->exportWaveform (fc.getResult ());
                          });
}

} // namespace quirkstave
