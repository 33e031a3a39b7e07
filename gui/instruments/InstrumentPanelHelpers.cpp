/*
 * Draws the header selector and banded gradients for panels that paint in a scaled design space,
 * routes the space key, and works out a filter's gain for response curves. The functions are
 * independent of one another and keep no state between calls. They work from their arguments,
 * except that the font helper also reads the current UI scale and the key handler a setting.
 */
#include "gui/instruments/InstrumentPanelHelpers.h"

#include "settings/AppSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <complex>

namespace quirkstave
{

void drawSegmentedSelector (juce::Graphics& g, float x, float y, int selected, const juce::Font& font,
                            std::array<juce::Rectangle<float>, 3>* segments)
{
    static const char* const labels[] = {"SYNTH", "SAMPLER", "SF LOADER", "KIT"};
    for (int c = 0; c < 3; ++c)
    {
        const juce::Rectangle<float> r (x + 72.0f * (float) c, y, 72.0f, 24.0f);
        if (segments != nullptr)
            (*segments)[(size_t) c] = r;
        juce::Path p;
        // Only the selector's outer corners are round.
        p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), 6.0f, 6.0f, c == 0, c == 2, c == 0,
                               c == 2);
        const bool on = c == selected;
        g.setColour (juce::Colour (on ? 0x2e22c55eu : 0x10ffffffu));
        g.fillPath (p);
        g.setColour (juce::Colour (on ? 0xd922c55eu : 0x24ffffffu));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff8fa0b5));
        g.setFont (font);
        g.drawText (labels[c], r.toNearestInt (), juce::Justification::centred, true);
    }
}

const char* const panelGearIcon = "M12 8.5a3.5 3.5 0 1 0 0 7a3.5 3.5 0 1 0 0-7 M12 2v3 M12 19v3 M2 12h3 M19 12h3 "
                                  "M4.9 4.9l2.1 2.1 M17 17l2.1 2.1 M4.9 19.1l2.1-2.1 M17 7l2.1-2.1";

bool handlePanelSpaceKey (juce::Component& panel, const juce::KeyPress& key)
{
    if (key.getKeyCode () != juce::KeyPress::spaceKey)
        return false;
    // True marks the key as consumed, so with the setting off it stops here. With it on but no
    // plug-in editor among the parents, the false below lets the key travel on.
    if (! AppSettings::instance ().synthSpaceLock)
        return true;
    if (auto* editor = panel.findParentComponentOfClass<juce::AudioProcessorEditor> ())
        return editor->keyPressed (key);
    return false;
}

void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                           float rowHeight, float corner)
{
    if (area.isEmpty () || ! (rowHeight > 0.0f))
        return;
    const float h = area.getHeight (), r = std::min ({corner, area.getWidth () / 2.0f, h / 2.0f});
    for (float y = 0.0f; y < h; y += rowHeight)
    {
        const float band = std::min (rowHeight, h - y), mid = y + band / 2.0f;
        float inset = 0.0f;
        if (r > 0.0f)
        {
            // d is how far the band's middle lies inside a corner's height, and the circle
            // equation turns it into a side inset. With corner 6 and rows of 1, the first band has
            // mid 0.5 and d 5.5, so it is inset by 6 - sqrt(5.75), about 3.6.
            const float d = mid < r ? r - mid : (mid > h - r ? mid - (h - r) : 0.0f);
            inset = r - std::sqrt (std::max (0.0f, r * r - d * d));
        }
        g.setColour (top.interpolatedWith (bottom, mid / h));
        g.fillRect (
            juce::Rectangle<float> (area.getX () + inset, area.getY () + y, area.getWidth () - 2.0f * inset, band));
    }
}

juce::Font scaledUiFont (const juce::Font& font)
{
    const float factor = currentUiScale ();
    return font.withHeight (font.getHeight () / factor);
}

double filterResponseDb (int type, double cutoffHz, double resonance, double frequencyHz, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! (frequencyHz < 0.5 * sampleRate))
        return -120.0;
    constexpr double pi = 3.14159265358979323846;
    // Staying below half the sample rate keeps the tangent of the cutoff finite and positive, so
    // omega is 1 exactly at the clamped cutoff.
    const double fc = std::max (std::min (cutoffHz, std::min (0.49 * sampleRate, 20000.0)), 20.0);
    const double omega = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * fc / sampleRate);
    const double r = std::clamp (resonance, 0.0, 1.0);
    // k is the damping. Resonance 0 gives k = 2, so a type 0 filter is at about -6 dB at its
    // cutoff; resonance 1 gives k of about 0.032 and a peak near +30 dB.
    const double k = 1.0 / (0.5 * std::pow (10.0, 1.8 * r));
    using C = std::complex<double>;
    const C s (0.0, omega);
    const C d (1.0 - omega * omega, k * omega);
    const C p (1.0 - omega * omega, 2.0 * omega);
    C h;
    switch (type)
    {
        case 0:
            h = 1.0 / d;
            break;
        case 1:
            h = 1.0 / (d * p);
            break;
        case 2:
            h = s * s / d;
            break;
        case 3:
            h = k * s / d;
            break;
        case 5:
            h = (s * s / d) * (s * s / p);
            break;
        case 6:
        {
            const C b = k * s / d;
            h = b * b;
            break;
        }
        case 7:
            h = 1.0 + 2.98 * k * s / d;
            break;
        case 8:
        case 9:
        {
            // The comb's delay is one period of the cutoff. The factor 1 - gain holds its peaks at
            // 0 dB: at multiples of the cutoff for type 8, halfway between them for type 9.
            const double gain = 0.25 + 0.71 * r;
            const double theta = -2.0 * pi * frequencyHz / fc;
            const C e (std::cos (theta), std::sin (theta));
            h = (1.0 - gain) / (type == 8 ? 1.0 - gain * e : 1.0 + gain * e);
            break;
        }
        default:
            h = (1.0 + s * s) / d;
            break;
    }
    // The floor keeps the logarithm finite where the response is zero, as in the default case at
    // the cutoff.
    return 20.0 * std::log10 (std::max (std::abs (h), 1.0e-9));
}

} // namespace quirkstave
