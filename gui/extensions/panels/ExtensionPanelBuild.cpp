/*
 * Turns a flattened control list into the panel's tabs, entries and widgets, and works out how
 * wide the panel must be. The constructor settles scale, accent and width first, because
 * buildEntry and makeWidget read them, then builds entries in list order and lays the body out
 * last. Apart from the canvas, a widget puts its starting value into the shared values object
 * while it is built, and its callback later writes the new value there before raising the event,
 * so whoever handles the event finds values up to date. Entries own their widgets; the body only
 * displays them.
 */
#include "gui/extensions/panels/ExtensionPanel.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/CurveField.h"
#include "gui/extensions/panels/ExtButton.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/extensions/panels/ValueLook.h"
#include "gui/extensions/panels/XYPad.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Measuring and building both go through this list, so they agree on the limits: 64 options, 60
// characters each. Anything but an array gives an empty list.
juce::StringArray optionLabels (const juce::var& control)
{
    juce::StringArray labels;
    if (const auto* options = control["options"].getArray ())
        for (int i = 0; i < std::min (options->size (), 64); ++i)
            labels.add (options->getReference (i).toString ().substring (0, 60));
    return labels;
}

float widestOption (const juce::var& control, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& label : optionLabels (control))
        widest = std::max (widest, font.getStringWidthFloat (label));
    return widest;
}

juce::String caption (const juce::var& control)
{
    const auto label = controlText (control, "label");
    return label.isNotEmpty () ? label : controlText (control, "id");
}

// True when the control asks for its own number formatting, where decimals counts even if it is 0.
// makeWidget then replaces the slider's text conversions and widens its number box from 56 to 70.
bool hasValueLook (const juce::var& control)
{
    return controlString (control, "unit").isNotEmpty () || controlString (control, "format").isNotEmpty ()
           || control.hasProperty ("decimals") || control["labels"].isObject ();
}

// A toggle's value: the value is converted, so 1 reads as on.
bool asBool (const juce::var& v)
{
    // A missing value, an object or a list reads as off instead of going through var's conversion.
    if (v.isVoid () || v.isUndefined () || v.isObject () || v.isArray ())
        return false;
    return (bool) v;
}

// A row group is a JSON number; text or a boolean there leaves the control on its own line.
bool isRowMember (const juce::var& control)
{
    const auto& row = control["_row"];
    return row.isDouble () || row.isInt () || row.isInt64 ();
}
} // namespace

// Text widths are taken as measured, and the fixed paddings and minimums are multiplied by the
// scale s. computePanelWidth adds these widths up per row, so a change here can widen the panel.
float rowFieldWidth (const juce::var& control)
{
    const auto type = controlText (control, "type");
    const auto regular = appFont (11.0f), bold = appBoldFont (11.0f);
    const float s = currentUiScale ();
    const auto text = type == "label" ? controlText (control, "label") : caption (control);
    if (type == "knob")
        return std::max (regular.getStringWidthFloat (text) + 8.0f * s, 52.0f * s);
    if (type == "button")
    {
        // Words of 50 px need 74 at scale 1, or 90 with an icon.
        const auto words = controlText (control, "text").isNotEmpty () ? controlText (control, "text") : text;
        return bold.getStringWidthFloat (words) + (controlString (control, "icon").isNotEmpty () ? 40.0f : 24.0f) * s;
    }
    if (type == "label")
        return std::min (regular.getStringWidthFloat (text.isNotEmpty () ? text : controlText (control, "text")),
                         160.0f * s);
    if (type == "toggle")
        return std::max (regular.getStringWidthFloat (text), 70.0f * s);
    if (type == "pills" && control["options"].isArray ())
        return std::max ((float) optionLabels (control).size () * (widestOption (control, bold) + 12.0f * s),
                         regular.getStringWidthFloat (text));
    return std::max (regular.getStringWidthFloat (text), 80.0f * s);
}

// Collects two demands, the widest single control and the widest row, and clamps the larger one.
// Controls in a row count only towards their row.
int computePanelWidth (const juce::var& controls, const juce::String& toolName, bool wide)
{
    const float s = currentUiScale ();
    const float base = (wide ? 600.0f : 300.0f) * s;
    float need = std::max (appBoldFont (15.0f).getStringWidthFloat (toolName) + 82.0f * s, base);
    std::map<int, float> rowTotals;
    float rowNeed = 0.0f;
    if (const auto* list = controls.getArray ())
    {
        for (const auto& control : *list)
        {
            if (! control.isObject ())
                continue;
            const auto type = controlText (control, "type");
            if (isRowMember (control))
            {
                // Each member brings a gap of 8; the loop over rowTotals takes one gap off again
                // and adds 32 for the margins. Members of 100 and 120 total 236 and need 260.
                rowTotals[controlIndex (control["_row"])] += rowFieldWidth (control) + 8.0f * s;
                continue;
            }
            if (type != "label" && type != "tab" && type != "knob")
                need = std::max (need, appFont (11.0f).getStringWidthFloat (caption (control)) + 36.0f * s);
            if (type == "pills" && control["options"].isArray ())
            {
                const float cell = widestOption (control, appBoldFont (11.0f)) + 12.0f * s;
                const float candidate = (float) optionLabels (control).size () * cell + 32.0f * s;
                // Pills too wide for 460 are ignored instead of stretching the panel. Six options
                // at 48 px need 6 * 60 + 32 = 392 and count; at 60 px they need 464 and do not,
                // and makeWidget uses a combo box if they fail to fit.
                if (candidate <= 460.0f * s && candidate > need)
                    need = candidate;
            }
        }
    }
    for (const auto& [group, total] : rowTotals)
        rowNeed = std::max (rowNeed, total - 8.0f * s + 32.0f * s);
    // Only wide or a demanding row raises the limit to 600: a row needing 500 gets 500, one
    // needing 700 gets 600.
    const float cap = wide || rowNeed > 460.0f * s ? 600.0f : 460.0f;
    return juce::jlimit (juce::roundToInt (300.0f * s), juce::roundToInt (cap * s),
                         (int) std::ceil (std::max (rowNeed, need)));
}

ExtensionPanel::ExtensionPanel (const juce::var& controls, const juce::String& title, const juce::var& remembered,
                                const juce::StringArray& foldedLabels, const juce::var& panelOptions, int rememberedTab)
    : toolName (title), values (new juce::DynamicObject ())
{
    scale = currentUiScale ();
    const auto accentName = controlString (panelOptions, "accent");
    accentGiven = accentName.isNotEmpty ();
    accentColour = panelAccentColour (panelOptions["accent"], Theme::get ().accent ());
    wide = controlText (panelOptions, "width") == "wide";
    panelWidth = computePanelWidth (controls, toolName, wide);

    // List order matters: a control joins the last tab before it, and the first primary button
    // wins. Controls past maxPanelControls are dropped.
    if (const auto* list = controls.getArray ())
        for (int i = 0; i < std::min (list->size (), maxPanelControls); ++i)
            buildEntry (list->getReference (i), remembered, foldedLabels);

    body.owner = this;
    // The false tells the viewport not to delete body, which is a member.
    viewport.setViewedComponent (&body, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (ipx (6));
    viewport.getVerticalScrollBar ().setColour (juce::ScrollBar::thumbColourId, panelcolours::edge);
    viewport.getVerticalScrollBar ().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (viewport);

    applyButton.setPrimary (true);
    applyButton.setGlowColour (Theme::get ().accent ());
    cancelButton.setGlowColour (panelcolours::faint);
    hearButton.setGlowColour (panelcolours::faint);
    applyButton.onClick = [this]
    {
        if (onApply)
            onApply ();
    };
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel ();
    };
    hearButton.onClick = [this]
    {
        setHearing (! hearing);
        if (onHear)
            onHear (hearing);
    };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (hearButton);

    // With three tabs a remembered 7 becomes 2; a negative index, or a tool without tabs, gives 0.
    currentTab = rememberedTab < 0 ? 0 : std::min (rememberedTab, std::max ((int) tabs.size () - 1, 0));
    // preferredHeight adds bodyHeight, so the layout has to run before setSize. A body of 200 at
    // scale 1 gives 200 + 58 + 78 = 336.
    bodyHeight = layoutBody (panelWidth);
    setSize (panelWidth, preferredHeight ());
}

std::unique_ptr<ExtensionPanel> buildExtensionPanel (const juce::var& controls, const juce::String& toolName,
                                                     const juce::var& remembered, const juce::StringArray& foldedLabels,
                                                     const juce::var& panelOptions, int rememberedTab)
{
    return std::make_unique<ExtensionPanel> (controls, toolName, remembered, foldedLabels, panelOptions, rememberedTab);
}

// JUCE requires that no component still uses a LookAndFeel when it is deleted. Members are
// destroyed in reverse order of declaration, so the places of sliderLook and entries in the class
// matter here.
ExtensionPanel::~ExtensionPanel ()
{
    // The look goes before the entries and their sliders.
    for (auto& entry : entries)
        if (auto* slider = dynamic_cast<juce::Slider*> (entry.component.get ()))
            slider->setLookAndFeel (nullptr);
}

// With duplicate ids the first entry that has a widget answers; labels and tabs have none and are
// passed over.
juce::Component* ExtensionPanel::widgetFor (const juce::String& id) const
{
    for (const auto& entry : entries)
        if (entry.id == id && entry.component != nullptr)
            return entry.component.get ();
    return nullptr;
}

// Changes the object behind values in place, so a juce::var copied from it sees the new value too.
// If values no longer holds an object, the write is dropped.
void ExtensionPanel::storeValue (const juce::String& id, const juce::var& value)
{
    if (auto* object = values.getDynamicObject ())
        object->setProperty (id, value);
}

// Adds at most one entry. Items that are no object, empty labels, other controls without an id and
// those makeWidget turns down leave no trace in entries.
void ExtensionPanel::buildEntry (const juce::var& declared, const juce::var& remembered,
                                 const juce::StringArray& foldedLabels)
{
    if (! declared.isObject ())
        return;
    const auto type = controlText (declared, "type");
    const auto id = controlText (declared, "id");
    auto control = declared;
    if (id.isNotEmpty () && remembered.isObject () && remembered.hasProperty (id))
    {
        // A juce::var shares its object, so the object is cloned before the remembered value goes
        // in. declared must keep the tool's own value, from which the knob takes its default.
        control = juce::var (declared.getDynamicObject ()->clone ().get ());
        control.getDynamicObject ()->setProperty ("value", remembered[juce::Identifier (id)]);
    }

    Entry entry;
    entry.id = id;
    entry.type = type;
    entry.showIf = control["showIf"];
    // The newest tab so far: -1 before the first tab, 1 once two have been declared.
    entry.tab = (int) tabs.size () - 1;
    if (isRowMember (control))
    {
        entry.rowGroup = controlIndex (control["_row"]);
        entry.rowShowIf = control["_rowShowIf"];
        entry.rowLabel = controlText (control, "_rowLabel");
        entry.grow = (float) juce::jlimit (0.25, 8.0, controlNumber (control, "grow", 1.0));
        hasShowIf = hasShowIf || entry.rowShowIf.isObject ();
    }

    if (type == "tab")
    {
        auto name = control.hasProperty ("label") ? controlText (control, "label") : juce::String ("Tab");
        name = name.substring (0, 40);
        Tab tab;
        tab.label = name;
        tab.colour = panelAccentColour (control["color"], accentColour);
        tab.hasColour = controlString (control, "color").isNotEmpty ();
        tabs.push_back (tab);
        // Recomputed after the push, so the tab's entry carries its own index and not that of the
        // tab before.
        entry.tab = (int) tabs.size () - 1;
        entry.label = name;
        entries.push_back (std::move (entry));
        return;
    }

    hasShowIf = hasShowIf || entry.showIf.isObject ();
    // A label that is present but empty stays empty; only a missing one falls back to the id, and
    // for a label control not even then.
    entry.label =
        control.hasProperty ("label") ? controlText (control, "label") : (type == "label" ? juce::String () : id);
    entry.text = controlText (control, "text");
    entry.isHeading = controlText (control, "style") == "heading" && entry.rowGroup == -1;

    if (type == "label")
    {
        if (entry.label.isEmpty () && entry.text.isEmpty ())
            return;
        entry.folded = entry.isHeading && foldedLabels.contains (entry.label);
        if (entry.isHeading && controlString (control, "color").isNotEmpty ())
        {
            entry.hasColour = true;
            entry.colour = panelAccentColour (control["color"], accentColour);
        }
        entries.push_back (std::move (entry));
        return;
    }
    // Values and events are keyed by id, so a control without one cannot take part.
    if (id.isEmpty ())
        return;
    auto widget = makeWidget (control, declared, entry);
    if (widget == nullptr)
        return;
    const auto hint = controlString (control, "hint");
    if (hint.isNotEmpty () && dynamic_cast<ExtButton*> (widget.get ()) == nullptr)
        if (auto* tooltip = dynamic_cast<juce::SettableTooltipClient*> (widget.get ()))
        {
            tooltip->setTooltip (hint);
            // JUCE gives a slider's number box its tooltip only when it makes the box.
            if (auto* slider = dynamic_cast<juce::Slider*> (widget.get ()))
                for (auto* part : slider->getChildren ())
                    if (auto* partTip = dynamic_cast<juce::SettableTooltipClient*> (part))
                        partTip->setTooltip (hint);
        }
    // The body keeps a plain pointer while the entry owns the widget. Moving the entry moves only
    // the unique_ptr, so the widget's address stays valid, also for the callbacks that captured
    // it.
    body.addAndMakeVisible (*widget);
    entry.component = std::move (widget);
    entries.push_back (std::move (entry));
}

// Creates the widget for entry.type, fills in entry.height and stores the starting value; null
// when the type is unknown or pills or a choice have no options. The callbacks capture the widget
// as a raw pointer and belong to that same widget, so they do not outlive it.
std::unique_ptr<juce::Component> ExtensionPanel::makeWidget (const juce::var& control, const juce::var& declared,
                                                             Entry& entry)
{
    const auto& type = entry.type;
    // Copied, unlike type, because the lambdas keep it after entry has been moved away.
    const auto id = entry.id;
    const auto value = control["value"];
    const bool hasValue = control.hasProperty ("value");
    auto fireChange = [this, id] { firePreviewEvent (id, "change"); };

    if (type == "slider")
    {
        auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        const double min = controlNumber (control, "min", 0.0);
        const double max = std::max (controlNumber (control, "max", 1.0), min + 1e-9);
        const double step = std::max (0.0, controlNumber (control, "step", 0.0));
        slider->setRange (min, max, step);
        slider->setLookAndFeel (&sliderLook);
        const bool look = hasValueLook (control);
        // A value look replaces both conversions. Without one and without a step, the range picks
        // the decimals: 0 to 200 shows none, 0 to 50 one, 0 to 1 two. With a step JUCE derives
        // them from the interval.
        if (look)
        {
            const auto valueLook = readValueLook (control);
            auto* raw = slider.get ();
            slider->textFromValueFunction = [valueLook] (double v) { return formatControlValue (valueLook, v); };
            slider->valueFromTextFunction = [valueLook, raw] (const juce::String& text)
            { return parseControlValueText (valueLook, text, raw->getValue ()); };
        }
        else if (step <= 0.0)
            slider->setNumDecimalPlacesToDisplay (max - min > 100.0 ? 0 : (max - min > 10.0 ? 1 : 2));
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, ipx (look ? 70 : 56), ipx (20));
        slider->setColour (juce::Slider::textBoxTextColourId, panelcolours::ink);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // The range is already set, so JUCE clamps and snaps the value here, and the next step
        // stores the result and not the raw input.
        slider->setValue (hasValue ? controlNumber (control, "value", min) : min, juce::dontSendNotification);
        storeValue (id, slider->getValue ());
        auto* raw = slider.get ();
        slider->onValueChange = [this, id, raw, fireChange]
        {
            storeValue (id, raw->getValue ());
            fireChange ();
        };
        entry.height = ipx (24);
        return slider;
    }
    if (type == "knob")
    {
        auto knob = std::make_unique<KnobField> ();
        knob->min = controlNumber (control, "min", 0.0);
        knob->max = std::max (controlNumber (control, "max", 1.0), knob->min + 1e-9);
        knob->step = std::max (0.0, controlNumber (control, "step", 0.0));
        knob->bipolar = controlFlag (control, "bipolar", false);
        knob->look = readValueLook (control);
        knob->label = entry.label;
        if (accentGiven)
            knob->accent = accentColour;
        // The default is what the tool declared, not what the panel remembered.
        knob->defaultValue = juce::jlimit (knob->min, knob->max, controlNumber (declared, "value", knob->min));
        knob->value = juce::jlimit (knob->min, knob->max, controlNumber (control, "value", knob->min));
        storeValue (id, knob->value);
        auto* raw = knob.get ();
        knob->onChange = [this, id, raw, fireChange]
        {
            storeValue (id, raw->value);
            fireChange ();
        };
        entry.label = {};
        entry.height = ipx (68);
        return knob;
    }
    if (type == "pills" || type == "toggle" || type == "choice")
    {
        const bool toggle = type == "toggle";
        const auto labels = toggle ? juce::StringArray ("Off", "On") : optionLabels (control);
        if (labels.isEmpty ())
            return nullptr;
        // Any value ends on an existing option: with three options 9 becomes 2 and -1 becomes 0.
        const int index =
            toggle ? (asBool (value) ? 1 : 0) : juce::jlimit (0, labels.size () - 1, controlIndex (value));
        entry.height = ipx (26);
        // A toggle is stored as a boolean, pills and choice as a zero-based index; the callbacks
        // keep to the same types.
        storeValue (id, toggle ? juce::var (index == 1) : juce::var (index));
        // A choice is always a combo box. Pills and toggles become one too when their labels do
        // not fit the panel's width less 32.
        if (type != "choice" && pillLabelsFit (labels, (float) panelWidth - px (32.0f)))
        {
            auto pills = std::make_unique<PillRow> ();
            pills->labels = labels;
            pills->selected = index;
            auto* raw = pills.get ();
            pills->onChange = [this, id, raw, toggle, fireChange]
            {
                storeValue (id, toggle ? juce::var (raw->selected == 1) : juce::var (raw->selected));
                fireChange ();
            };
            return pills;
        }
        auto combo = std::make_unique<juce::ComboBox> ();
        // JUCE reserves item id 0 for no selection, so ids are the index plus 1; a toggle's On is
        // therefore id 2.
        for (int i = 0; i < labels.size (); ++i)
            combo->addItem (labels[i], i + 1);
        combo->setSelectedId (index + 1, juce::dontSendNotification);
        combo->setColour (juce::ComboBox::backgroundColourId, panelcolours::well);
        combo->setColour (juce::ComboBox::outlineColourId, panelcolours::edge);
        combo->setColour (juce::ComboBox::textColourId, panelcolours::ink);
        combo->setColour (juce::ComboBox::arrowColourId, panelcolours::muted);
        auto* raw = combo.get ();
        combo->onChange = [this, id, raw, toggle, fireChange]
        {
            const int selectedId = raw->getSelectedId ();
            storeValue (id, toggle ? juce::var (selectedId == 2) : juce::var (selectedId - 1));
            fireChange ();
        };
        return combo;
    }
    if (type == "text")
    {
        auto editor = std::make_unique<juce::TextEditor> ();
        // JUCE applies font and text colour to text inserted afterwards, so both come before
        // setText.
        editor->setFont (appFont (12.0f));
        editor->setColour (juce::TextEditor::backgroundColourId, panelcolours::well);
        editor->setColour (juce::TextEditor::outlineColourId, panelcolours::edge);
        editor->setColour (juce::TextEditor::focusedOutlineColourId, Theme::get ().accent ());
        editor->setColour (juce::TextEditor::textColourId, panelcolours::ink);
        editor->setTextToShowWhenEmpty (controlText (control, "placeholder"), panelcolours::faint);
        const int maxLength = controlInt (control, "maxLength", 500, 1, 4000);
        editor->setInputRestrictions (maxLength);
        // setText is not held to the input restrictions, so the text is cut to maxLength here.
        const auto text = hasValue && ! value.isVoid () ? value.toString ().substring (0, maxLength) : juce::String ();
        editor->setText (text, false);
        storeValue (id, editor->getText ());
        auto* raw = editor.get ();
        editor->onTextChange = [this, id, raw, fireChange]
        {
            storeValue (id, raw->getText ());
            fireChange ();
        };
        entry.height = ipx (26);
        return editor;
    }
    if (type == "button")
    {
        auto button = std::make_unique<ExtButton> ();
        const auto icon = controlString (control, "icon");
        if (isKnownButtonIcon (icon))
            button->icon = icon;
        const auto style = controlText (control, "style");
        button->quiet = style == "quiet";
        const auto text = controlText (control, "text");
        button->setButtonText (text.isNotEmpty () ? text : entry.label);
        button->setGlowColour (panelcolours::faint);
        // Only the first primary button in the list gets the face; later ones stay plain.
        if (style == "primary" && ! hasPrimary)
        {
            hasPrimary = true;
            button->setPrimary (true);
            button->setGlowColour (accentColour);
        }
        storeValue (id, controlIndex (value));
        button->onClick = [this, id]
        {
            // A button's value is a press count, raised before the event: 4 becomes 5. It is read
            // from values and not from a captured number, so a count set from outside is carried
            // on.
            storeValue (id, controlIndex (values[juce::Identifier (id)]) + 1);
            firePreviewEvent (id, "button");
        };
        entry.label = {};
        entry.height = ipx (28);
        return button;
    }
    if (type == "xy")
    {
        auto pad = std::make_unique<XYPad> ();
        pad->xMin = controlNumber (control, "xMin", 0.0);
        pad->xMax = std::max (controlNumber (control, "xMax", 1.0), pad->xMin + 1e-6);
        pad->yMin = controlNumber (control, "yMin", 0.0);
        pad->yMax = std::max (controlNumber (control, "yMax", 1.0), pad->yMin + 1e-6);
        pad->xStep = controlNumber (control, "xStep", 0.0);
        pad->yStep = controlNumber (control, "yStep", 0.0);
        pad->xLabel = controlText (control, "xLabel");
        pad->yLabel = controlText (control, "yLabel");
        // A missing coordinate starts in the middle: 0 to 10 gives 5. The pad holds normalised
        // positions, so the value is converted on the way in.
        pad->nx = pad->defaultNx =
            normaliseValue (controlNumber (value, "x", (pad->xMin + pad->xMax) / 2.0), pad->xMin, pad->xMax);
        pad->ny = pad->defaultNy =
            normaliseValue (controlNumber (value, "y", (pad->yMin + pad->yMax) / 2.0), pad->yMin, pad->yMax);
        storeValue (id, pad->getValue ());
        auto* raw = pad.get ();
        pad->onChange = [this, id, raw, fireChange]
        {
            storeValue (id, raw->getValue ());
            fireChange ();
        };
        entry.height = ipx (controlInt (control, "height", 130, 80, 220));
        return pad;
    }
    if (type == "curve")
    {
        auto curve = std::make_unique<CurveField> (control);
        // The constructor has already sorted, limited and pinned the points, so values receives
        // that list and not the raw input.
        storeValue (id, curve->getValue ());
        auto* raw = curve.get ();
        curve->onChange = [this, id, raw, fireChange]
        {
            storeValue (id, raw->getValue ());
            fireChange ();
        };
        entry.height = ipx (controlInt (control, "height", 130, 80, 260));
        return curve;
    }
    if (type == "canvas")
    {
        auto canvas = std::make_unique<CanvasField> ();
        canvas->xMin = controlNumber (control, "xMin", 0.0);
        canvas->xMax = std::max (controlNumber (control, "xMax", 1.0), canvas->xMin + 1e-6);
        canvas->yMin = controlNumber (control, "yMin", 0.0);
        canvas->yMax = std::max (controlNumber (control, "yMax", 1.0), canvas->yMin + 1e-6);
        // getPlayPosition is looked up at each call, so the owner may set it after the panel is
        // built. Without one the position is -1, at which isShapeLit lights nothing.
        canvas->playPosition = [this] { return getPlayPosition ? getPlayPosition () : -1.0; };
        canvas->onPointer = [this, id] (juce::var event) { deliverPointer (id, std::move (event)); };
        // Unlike the other controls, a canvas without a value gets no key in values here.
        if (hasValue)
            storeValue (id, value);
        entry.height = ipx (controlInt (control, "height", 160, 80, 320));
        return canvas;
    }
    return nullptr;
}

} // namespace quirkstave
