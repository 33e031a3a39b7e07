#pragma once

#include "tools/tuning/RatioTuning.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

/** "Tune from... (just ratios)": one row per listed note with a ratio field, a chooser of the note
    it is tuned from and the ratio's size in cents. Apply hands the rows over as link edits; the
    window never edits the model. It covers the roll and consumes every key. Message thread. */
class JiRatioDialog : public juce::Component
{
public:
    struct Row
    {
        int noteId = 0;
        juce::String label;
        double pitch = 0.0;
        int rootRow = -1; // -1: a root
        juce::String ratioText;
    };

    /** Paints the NOTE and CENTS columns and holds the fields and choosers. */
    class List : public juce::Component
    {
    public:
        explicit List (JiRatioDialog& d) : dialog (d) {}
        /** NOTE, RATIO, FROM, CENTS left edges. */
        std::array<float, 4> columnEdges () const;
        int contentHeight () const;
        void paint (juce::Graphics&) override;
        void resized () override;

    private:
        JiRatioDialog& dialog;
    };

    explicit JiRatioDialog (std::vector<Row> rows);
    ~JiRatioDialog () override;

    std::function<void (std::vector<jilink::Edit>)> onApply;
    std::function<void ()> onCancel;
    std::vector<Row> rows;
    std::vector<std::unique_ptr<juce::TextEditor>> ratioFields;
    std::vector<std::unique_ptr<juce::ComboBox>> rootChoosers;
    juce::Viewport viewport;
    List list{*this};
    int hoverButton = 0;
    bool finished = false;

    bool allRowsValid () const;
    void apply ();
    void cancel ();
    juce::Rectangle<float> panelBounds () const;
    juce::Rectangle<float> applyButtonBounds () const;
    juce::Rectangle<float> cancelButtonBounds () const;
    float listHeight () const;
    /** The CENTS cell of a row: "root", "702.0¢" or "not a ratio". */
    juce::String centsText (int row) const;

    void paint (juce::Graphics&) override;
    void resized () override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void styleRatioField (juce::TextEditor&);
    void chooseRoot (int row);
};

} // namespace quirkstave
