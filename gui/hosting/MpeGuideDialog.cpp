/*
 * Splits one comma-separated text into steps and shows them as a numbered list inside a HouseModal
 * card. The list lays its text out once to find its own size and again for each paint, both
 * through makeLayout, so the measured height matches what is drawn. The dialog keeps its own copy
 * of the steps and turns the card's result into onClose.
 */
#include "gui/hosting/MpeGuideDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

namespace
{
/** The numbered steps, wrapped to the card's width; it measures itself with the layout it draws. */
class StepList : public juce::Component
{
public:
    explicit StepList (juce::StringArray stepTexts) : steps (std::move (stepTexts))
    {
        const float s = currentUiScale ();
        const auto layout = makeLayout (juce::Colours::white);
        setSize ((int) std::ceil (width * s), (int) std::ceil (layout.getHeight ()) + (int) (4.0f * s));
    }

    void paint (juce::Graphics& g) override
    {
        // The house card stays dark in the Light theme too: the theme's dark text would vanish on it.
        const auto& theme = Theme::get ();
        makeLayout (theme.isLight () ? juce::Colours::white : theme.textColour ())
            .draw (g, getLocalBounds ().toFloat ());
    }

private:
    juce::TextLayout makeLayout (juce::Colour colour) const
    {
        const float s = currentUiScale ();
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (6.0f * s);
        for (int i = 0; i < steps.size (); ++i)
        {
            text.append (juce::String (i + 1) + ".  ", makeUiFont (14.0f), Theme::get ().accent ());
            // The last step gets no line break, so no empty line adds to the measured height.
            text.append (steps[i] + (i + 1 < steps.size () ? "\n" : ""), appFont (14.0f), colour);
        }
        juce::TextLayout layout;
        layout.createLayout (text, width * s);
        return layout;
    }

    static constexpr float width = 420.0f;
    juce::StringArray steps;
};
} // namespace

juce::StringArray MpeGuideDialog::splitSteps (const juce::String& text)
{
    // A comma ends a step, so "Plug in, , Play " gives two: "Plug in" and "Play".
    juce::StringArray parts;
    parts.addTokens (text, ",", {});
    parts.trim ();
    parts.removeEmptyStrings ();
    return parts;
}

MpeGuideDialog::MpeGuideDialog (juce::String heading, const juce::String& text)
    : HouseModal (std::move (heading), std::make_unique<StepList> (splitSteps (text)), "Got it", {}),
      steps (splitSteps (text))
{
    // The bool is ignored, so either result leads to onClose, which is looked up at that moment
    // and may be set after construction.
    onResult = [this] (bool)
    {
        if (onClose)
            onClose ();
    };
}

} // namespace quirkstave
