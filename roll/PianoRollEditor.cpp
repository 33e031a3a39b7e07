#include "roll/PianoRollEditor.h"
#include "appearance/Theme.h"
#include "roll/TimelineLength.h"

namespace quirkstave
{

PianoRollEditor::PianoRollEditor (NoteSequence& s) : sequence (&s)
{
    setOpaque (true);
}

PianoRollEditor::~PianoRollEditor () = default;

void PianoRollEditor::setSequence (NoteSequence& s, double timeOffsetBeats)
{
    sequence = &s;
    timeOffset = timeOffsetBeats;
    syncedVersion = -1;
    notePieces = {};
    syncFromModel ();
}

void PianoRollEditor::resized ()
{
    geometry.width = getWidth ();
    geometry.height = getHeight ();
}

void PianoRollEditor::showNotice (const juce::String& title, const juce::String& detail, float holdSeconds)
{
    noticeTitle = title;
    noticeDetail = detail;
    const float hold = holdSeconds > 0.0f ? holdSeconds + 4.0f : 3.0f;
    noticeUntil = juce::Time::getMillisecondCounter () + (juce::uint32) (hold * 1000.0f);
    repaint ();
}

void PianoRollEditor::showToast (const juce::String& text, int milliseconds)
{
    toastText = text;
    toastUntil = juce::Time::getMillisecondCounter () + (juce::uint32) juce::jmax (0, milliseconds);
    repaint ();
}

void PianoRollEditor::syncFromModel ()
{
    const auto version = (std::int64_t) sequence->getVersion ();
    if (version == syncedVersion)
        return;

    // Two short locks, one per copy: nothing else runs while the sequence is held. Notes that
    // are still the same piece at the same place keep their copy, so one edit costs one note.
    auto latest = sequence->getNoteList ();
    const auto& fresh = latest.pieces ();
    const auto& old = notePieces.pieces ();
    notes.resize (fresh.size ());

    for (size_t i = 0; i < fresh.size (); ++i)
        if (i >= old.size () || old[i] != fresh[i])
            notes[i] = *fresh[i];

    notePieces = std::move (latest);
    lanes = sequence->getCCLanesCopy ();
    syncedVersion = version;
    usedPitches = usedPitchMask (notes);
    repaint ();
}

void PianoRollEditor::setView (float scrollX, float scrollY, float zoomX, float zoomY)
{
    auto finiteOr = [] (float v, float fallback) { return std::isfinite (v) ? v : fallback; };
    view.zoomX = juce::jlimit (0.05f, 64.0f, finiteOr (zoomX, 1.0f));
    view.zoomY = juce::jlimit (0.25f, 8.0f, finiteOr (zoomY, 1.0f));
    view.scrollX = juce::jmax (0.0f, finiteOr (scrollX, 0.0f));
    view.scrollY = juce::jlimit (0.0f, 127.0f, finiteOr (scrollY, 48.0f));
}

void PianoRollEditor::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    g.fillAll (theme.background ());

    // Beat lines and octave rows, so the window reads as a roll while the real one is missing.
    const float rowHeight = 12.0f * view.zoomY;
    const float beatWidth = 48.0f * view.zoomX;
    g.setColour (theme.textColour ().withAlpha (0.06f));
    for (float y = (float) getHeight (); y > 0.0f; y -= rowHeight * 12.0f)
        g.fillRect (0.0f, y, (float) getWidth (), 1.0f);
    for (float x = (float) keysWidth; x < (float) getWidth (); x += beatWidth)
        g.fillRect (x, 0.0f, 1.0f, (float) getHeight ());
    g.setColour (theme.surfaceColour ());
    g.fillRect (0, 0, keysWidth, getHeight ());

    const auto now = juce::Time::getMillisecondCounter ();
    if (noticeTitle.isNotEmpty () && now < noticeUntil)
    {
        auto card = getLocalBounds ().withSizeKeepingCentre (juce::jmin (420, getWidth () - 20), 64).toFloat ();
        g.setColour (theme.raisedBackground ().withAlpha (0.95f));
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (theme.textColour ());
        g.drawFittedText (noticeTitle + "\n" + noticeDetail, card.reduced (10.0f).toNearestInt (),
                          juce::Justification::centred, 3);
    }
    if (toastText.isNotEmpty () && now < toastUntil)
    {
        g.setColour (theme.textColour ());
        g.drawText (toastText, getLocalBounds ().removeFromBottom (40), juce::Justification::centred);
    }
}

void applyPerThemeOpacity (PianoRollEditor& roll)
{
    roll.perThemeOpacity = 1.0f;
}

} // namespace quirkstave
