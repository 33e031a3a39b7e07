/*
 * Writes values into the panel's controls from outside and queues the event that tells a listener
 * why they changed. A change builds an event object, parks it in pendingEvent and then calls
 * onChange, so the handler can collect it through takePendingEvent. The slot holds one event, and
 * a newer one replaces it. Bulk writes raise suppressEvents around their loop to keep
 * firePreviewEvent quiet until they are done. The tab, fold and banner methods change layout state
 * and lay the body out again.
 */
#include "gui/extensions/panels/ExtensionPanel.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/CurveField.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/extensions/panels/XYPad.h"

namespace quirkstave
{

namespace
{
// The var takes a counted reference to the raw object, so nothing here has to delete it.
juce::var eventOfType (const juce::String& type)
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("type", type);
    return juce::var (object);
}

// Text is parsed, so "0.5" gives 0.5 and text without a leading number gives 0. Missing values,
// objects and arrays also become 0 instead of being cast.
double asNumber (const juce::var& v)
{
    if (v.isString ())
        return v.toString ().getDoubleValue ();
    if (v.isVoid () || v.isUndefined () || v.isObject () || v.isArray ())
        return 0.0;
    return (double) v;
}

} // namespace

void ExtensionPanel::firePreviewEvent (const juce::String& id, const juce::String& type)
{
    // Returning before pendingEvent is touched leaves an already queued event as it was during a
    // bulk write.
    if (suppressEvents)
        return;
    auto event = eventOfType (type);
    event.getDynamicObject ()->setProperty ("id", id);
    pendingEvent = event;
    // Visibility conditions read the control values, so the layout is brought up to date before
    // onChange runs.
    if (hasShowIf)
        relayout ();
    if (onChange)
        onChange (values);
}

// Unlike firePreviewEvent, this queues the event even while events are suppressed. A var shares
// the object it holds, so type and id are written into the caller's object too.
void ExtensionPanel::deliverPointer (const juce::String& id, juce::var event)
{
    if (auto* object = event.getDynamicObject ())
    {
        object->setProperty ("type", "pointer");
        object->setProperty ("id", id);
    }
    pendingEvent = event;
    if (suppressEvents)
        return;
    if (hasShowIf)
        relayout ();
    if (onChange)
        onChange (values);
}

// Hands over the queued event and empties the slot. With nothing queued it answers "open", so a
// second call in a row reports "open".
juce::var ExtensionPanel::takePendingEvent ()
{
    if (pendingEvent.isVoid ())
        return eventOfType ("open");
    auto event = pendingEvent;
    pendingEvent = juce::var ();
    return event;
}

void ExtensionPanel::applySetAndDraw (const juce::var& result)
{
    if (auto* set = result["set"].getDynamicObject ())
    {
        suppressEvents = true;
        for (const auto& property : set->getProperties ())
        {
            const auto id = property.name.toString ();
            auto* widget = widgetFor (id);
            // Unknown ids are ignored, and buttons are left alone here, whereas applyPreset does
            // store a value for them.
            if (widget == nullptr || dynamic_cast<GlowButton*> (widget) != nullptr)
                continue;
            setControlValue (id, property.value);
        }
        suppressEvents = false;
        if (hasShowIf)
            relayout ();
    }
    if (auto* draw = result["draw"].getDynamicObject ())
        for (const auto& property : draw->getProperties ())
            if (auto* canvas = dynamic_cast<CanvasField*> (widgetFor (property.name.toString ())))
                canvas->setDrawList (property.value);
}

// Returns false just for an unknown id; a widget of a kind not listed still gives true with
// nothing changed.
bool ExtensionPanel::setControlValue (const juce::String& id, const juce::var& value)
{
    auto* widget = widgetFor (id);
    if (widget == nullptr)
        return false;
    // In the combo branch the index is raised by one because id 0 means nothing selected: index 0
    // selects id 1.
    if (auto* slider = dynamic_cast<juce::Slider*> (widget))
        slider->setValue (asNumber (value), juce::sendNotificationSync);
    else if (auto* knob = dynamic_cast<KnobField*> (widget))
        knob->setValue (asNumber (value));
    else if (auto* pills = dynamic_cast<PillRow*> (widget))
        pills->setSelected (controlIndex (value));
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (widget))
        combo->setSelectedId (controlIndex (value) + 1, juce::sendNotificationSync);
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (widget))
    {
        // The text is set silently and onTextChange called directly, so the handler has run before
        // this returns, while the caller's suppressEvents still applies.
        editor->setText (value.isVoid () ? juce::String () : value.toString (), false);
        if (editor->onTextChange)
            editor->onTextChange ();
    }
    else if (auto* pad = dynamic_cast<XYPad*> (widget))
    {
        // An axis missing from the value keeps its present position: an object with just x = 5
        // leaves y alone.
        const double x = value.isObject () && value.hasProperty ("x") ? asNumber (value["x"]) : pad->getX ();
        const double y = value.isObject () && value.hasProperty ("y") ? asNumber (value["y"]) : pad->getY ();
        pad->nx = normaliseValue (x, pad->xMin, pad->xMax);
        pad->ny = normaliseValue (y, pad->yMin, pad->yMax);
        pad->repaint ();
        if (pad->onChange)
            pad->onChange ();
    }
    else if (auto* curve = dynamic_cast<CurveField*> (widget))
        curve->setValue (value); // reports through the canvas
    else if (dynamic_cast<CanvasField*> (widget) != nullptr)
    {
        // Nothing is pushed into the canvas widget; the value goes to the store and the change is
        // announced from here.
        storeValue (id, value);
        firePreviewEvent (id, "change");
    }
    return true;
}

void ExtensionPanel::applyPreset (const juce::var& presetValues)
{
    auto* preset = presetValues.getDynamicObject ();
    if (preset == nullptr || presetValues.isArray ())
        return;
    suppressEvents = true;
    for (const auto& property : preset->getProperties ())
    {
        const auto id = property.name.toString ();
        // setControlValue has no branch for buttons, so their index is stored directly.
        if (dynamic_cast<GlowButton*> (widgetFor (id)) != nullptr)
            storeValue (id, controlIndex (property.value));
        else
            setControlValue (id, property.value);
    }
    suppressEvents = false;
    relayout ();
    // Set after the loop, so the handler receives "preset" even if a control queued another event
    // while it was being written.
    pendingEvent = eventOfType ("preset");
    if (onChange)
        onChange (values);
}

void ExtensionPanel::setStatusText (const juce::String& text)
{
    if (text == statusText)
        return;
    statusText = text;
    repaint ();
}

void ExtensionPanel::setHearing (bool on)
{
    hearing = on;
    hearButton.setText (on ? "Stop" : "Hear");
    hearButton.setGlowColour (on ? Theme::get ().accent () : panelcolours::faint);
    hearButton.repaint ();
}

void ExtensionPanel::commitPendingTextEdits ()
{
    for (auto& entry : entries)
    {
        if (auto* knob = dynamic_cast<KnobField*> (entry.component.get ()))
        {
            if (knob->valueEditor != nullptr && knob->valueEditor->isVisible ())
                knob->finishValueEdit (true);
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (entry.component.get ()))
        {
            // The value box is the slider's label child; closing it keeps the typed text.
            for (auto* child : slider->getChildren ())
                if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isBeingEdited ())
                    box->hideEditor (false);
        }
    }
}

juce::StringArray ExtensionPanel::foldedSectionLabels () const
{
    juce::StringArray labels;
    for (const auto& entry : entries)
        if (entry.isHeading && entry.folded)
            labels.add (entry.label);
    return labels;
}

// Choosing the current tab succeeds without a relayout or callback; an index outside the tab list
// is refused.
bool ExtensionPanel::selectTab (int index)
{
    if (index < 0 || index >= (int) tabs.size ())
        return false;
    if (index == currentTab)
        return true;
    currentTab = index;
    relayout ();
    if (onTabChanged)
        onTabChanged (index);
    return true;
}

bool ExtensionPanel::toggleFold (const juce::String& headingLabel)
{
    for (auto& entry : entries)
        if (entry.isHeading && entry.type == "label" && entry.label == headingLabel)
        {
            entry.folded = ! entry.folded;
            relayout ();
            return true;
        }
    return false;
}

void ExtensionPanel::toggleBannerCollapsed ()
{
    bannerCollapsed = ! bannerCollapsed;
    relayout ();
    if (onBannerToggled)
        onBannerToggled (bannerCollapsed);
}

void ExtensionPanel::setBanner (const juce::Image& image, bool collapsed)
{
    if (! (image == bannerImage))
        bannerImage = image;
    bannerCollapsed = collapsed;
    // Calling layoutBody directly instead of relayout means onHeightChanged does not fire, so the
    // caller has to deal with a changed height.
    bodyHeight = layoutBody (panelWidth);
    resized ();
    repaint ();
}

} // namespace quirkstave
