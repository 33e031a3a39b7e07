#pragma once

#include "gui/paint/BaseComposite.h"
#include "gui/paint/DialogPasses.h"
#include "gui/paint/GridPass.h"
#include "gui/paint/HeldFrame.h"
#include "gui/paint/LayerBaselines.h"
#include "gui/paint/LayerBlend.h"
#include "gui/paint/LayerRows.h"
#include "gui/paint/LfoGeometry.h"
#include "gui/paint/LfoPasses.h"
#include "gui/paint/NoteBody.h"
#include "gui/paint/NoteDesign.h"
#include "gui/paint/NoteGeometry.h"
#include "gui/paint/NoteMarks.h"
#include "gui/paint/NoteShapes.h"
#include "gui/paint/NoteSprites.h"
#include "gui/paint/NotesPasses.h"
#include "gui/paint/Occlusion.h"
#include "gui/paint/OverlayPasses.h"
#include "gui/paint/PaintFrame.h"
#include "gui/paint/PaintProfile.h"
#include "gui/paint/PaintWorkers.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/PassPicture.h"
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollPass.h"
#include "gui/paint/RollView.h"
#include "gui/paint/RollViewReader.h"
#include "gui/paint/RulerPasses.h"
#include "gui/paint/ScanLayerPaint.h"
#include "gui/paint/StripPieces.h"
#include "gui/paint/ToolBarLayout.h"
#include "gui/paint/VisibleNotes.h"
#include "model/CurveCursor.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quirkstave
{

/** The hue of a fixed output channel: ((channel x 7 - 7) mod 15) / 15, repeating every 15. Any thread. */
juce::Colour outputChannelColour (int channel) noexcept;

/** The game controller cursor's label: "C4  1.50b" for note 60 at beat 1.5 (sharp names, note 60
    in octave 4). Any thread. */
juce::String gamepadCursorLabel (int pitch, double beat);

/** Where the hover tip with these lines is drawn for its anchor in a roll of this size: right of
    the pointer (left of it near the right edge), just above it (over it near the bottom), never
    above y 2. Any thread. */
juce::Rectangle<float> hoverTipBoundsFor (const juce::String& text, const juce::String& detail,
                                          juce::Point<float> anchor, int width, int height, float uiScale,
                                          const juce::Font& font);

struct RibbonScratch;
class TextRaster;

/** Paints frames of the piano roll from its view: the grid, the notes layer (cached, placed from
    pictures of earlier frames, culled where later notes hide earlier ones, written by strips of rows
    on the painting threads) and every pass around them, in a fixed pipeline of named stages. It
    reads only the view and writes pixels, the profile and the areas it painted.

    Everything here is for the message thread unless a comment says otherwise. */
class RollPainter final : public RollViewReader, private NoteDrawer
{
public:
    RollPainter (const RollView& view, PaintProfile& profile);
    ~RollPainter () override;

    //==================================================================== the frame
    /** g.fillAll (colour), by the painting threads when the frame is large (the background is then
        held for the grid's rows). */
    void fillBackground (juce::Graphics& g, juce::Colour colour);
    /** Every stage of the frame after the background, in order. */
    void paintStages (juce::Graphics& g);
    /** Out-of-loop areas whose grid is drawn dimmed in its own stage (the grid's own pass leaves
        them out); none are listed, so the loop marker's shade does the dimming. Message thread. */
    std::vector<juce::Rectangle<int>> loopDimAreas;
    /** After each stage: the time since the previous mark, and a probe line while probing. */
    void markPaintStage (const char* label) { frame.markStage (label); }
    /** Where the last frame drew what a click may hit. */
    PaintedAreas painted;
    /** The IMAGE panel's stage: the panel, while it is open over a background picture, and its
        width (0, with its bounds cleared, when it is not shown). Message thread. */
    float paintImagePanel (juce::Graphics& g)
    {
        runPass (g, imagePanel);
        return painted.imagePanelBounds.getWidth ();
    }
    /** The roll's own modals, each painted at its place among the dialogs: the Save as Pattern
        panel over the notes, the colour picker under the help bar, the Design and Export modals
        under the notice card, the User Preferences, Camera Settings and Scan Audio modals over the
        shortcuts and the drop overlay, MPE Expression Defaults under the MPE recording and Tuning
        Snap modals, and the settings modals (Set Pitch, Stretch to BPM, Playback Settings) last. */
    enum class ModalPlace
    {
        saveAsPattern,
        pitchRangeGuides,
        colourPicker,
        designAndExport,
        preferencesCameraAndScan,
        expressionDefaults,
        settings
    };
    /** The places in the frame where the roll's parts paint passes of their own, from their own
        state: the Link's (other instances' notes under the roll's own, its panel, which also
        empties its areas while closed, and the merge drag's card), the header row's playback
        controls, the extraction's preview notes and the Scan panel, the Free Transform overlay,
        the Detune tool's rail and strip, the painting tools' panels and strokes (BRUSH panel,
        live Brush stroke, the Perform tool's painted pitch), the spectrogram trace's notes, the
        live voice trace, the STATES panel and its corner button, the record panels and the
        Tuning Snap modal, the IMAGE panel's stage (the roll paints it through paintImagePanel),
        and the roll's own modals at each ModalPlace. */
    enum class OwnerSlot
    {
        linkGhosts,
        linkPanel,
        linkDragPreview,
        playbackHeader,
        extractPreview,
        scanPanel,
        freeTransform,
        detunePanel,
        brushPanel,
        brushStroke,
        pitchPaint,
        tracePreview,
        stampGhosts,
        stampPanel,
        voiceTrace,
        statesPanel,
        statesButton,
        recArmPanel,
        recordModal,
        tuningSnapModal,
        imagePanel,
        firstModal,
        count = firstModal + (int) ModalPlace::settings + 1
    };
    static constexpr OwnerSlot modalSlot (ModalPlace place) noexcept
    {
        return (OwnerSlot) ((int) OwnerSlot::firstModal + (int) place);
    }
    /** Puts a part's pass at its place in the frame (one pass a place); the part keeps it and
        keeps it for as long as the painter may paint. Message thread, while nothing paints. */
    void registerPass (OwnerSlot slot, RollPass& pass) noexcept { ownerPasses[(size_t) slot] = &pass; }
    void unregisterPass (OwnerSlot slot, const RollPass& pass) noexcept
    {
        if (ownerPasses[(size_t) slot] == &pass)
            ownerPasses[(size_t) slot] = nullptr;
    }
    /** Writes out what the background workers hold, before anything is drawn over it. */
    void settleHeldBackground () { frame.settleBackground (); }
    /** The equation panel's preview notes, drawn dashed under the roll's own notes; empty while
        no panel is open. Set on the message thread while nothing paints. */
    std::vector<NoteData> equationPreviewNotes;
    bool voiceTraceShown = false; // the trace has something to draw
    /** Empties the areas a frame sets again (a frame into another picture leaves them). */
    void clearPaintedAreas () noexcept { painted.keyboardBanner = painted.playbackOffsetChip = {}; }
    /** The device-pixel scale of the last frame. */
    float lastPaintPixelScale = 1.0f;

    //==================================================================== notes
    void drawNotes (juce::Graphics& g);
    /** One note as the notes layer draws it. */
    void paintNote (juce::Graphics& g, const NoteData& note, bool selected) override;
    /** A flat note's body: shadows, fill, the selection's outline, the Link tint and the shading
        style's rims, through paths. */
    void paintNoteBody (juce::Graphics& g, const NoteData& note, juce::Rectangle<float> bounds, bool selected, float u,
                        float rowHeight);
    /** The marks of a note's pitch points (and the LFO Generator's span on the note it edits);
        soloOnly: nothing unless the note is solo. */
    void paintPitchPoints (juce::Graphics& g, const NoteData& note, const NotePaintGeometry& metrics, bool soloOnly)
    {
        if (! pitchPointMarks.pointsInReach (note, metrics, soloOnly))
            return;
        drawingOverNotes ();
        pitchPointMarks.paintPitchPoints (g, note, metrics, soloOnly);
    }
    /** Top y of the drawn ribbon along each pitch LFO, by (note id, LFO index). */
    std::map<std::pair<int, int>, float> lfoBandTops;
    /** Past this many places lfoBandTops forgets them all, so notes scrolled by do not pile up. */
    static constexpr size_t lfoBandTopsBound = 4096;
    /** The ribbon's record of one LFO's band top; forgets every place once more than the bound are
        held. Message thread (paint). */
    void recordBandTop (int noteId, int lfo, float top)
    {
        lfoBandTops[{noteId, lfo}] = top;
        if (lfoBandTops.size () > lfoBandTopsBound)
            lfoBandTops.clear ();
    }
    /** Where the LFO controls sit at the current view (the pointer hits them there). Message thread. */
    LfoGeometry lfoGeometry () const { return lfoOverlay.lfoGeometry (); }
    /** Notes under another note that sounds the same, and the notes over them. */
    std::set<int> hiddenDuplicateIds, duplicateKeeperIds;
    /** Recomputes both sets when the notes, the selection or the focus changed. */
    void findStackedDuplicates ();
    /** Pictures of the notes with these ids, to fade out once they are deleted, starting at the
        time now (ms) one after another. */
    std::vector<DeletePop> captureDeletePops (const std::vector<int>& noteIds, double now);

    /** Off draws the notes straight into every paint (benchmarks of the uncached path). */
    bool notesLayerCacheEnabled = true;
    /** Off draws every note afresh instead of placing its picture from an earlier paint. */
    bool noteSpritesEnabled = true;
    /** Off draws every part of every note, also where notes drawn later hide it (tests compare). */
    bool occlusionCullingEnabled = true;
    /** Off draws the marks of stacked notes through paths also into the notes layer (tests compare). */
    bool stackMarksRasterEnabled = true;
    /** How many strips of rows a fresh notes layer is written in, by a few threads at once: 0 as
        many as this machine has threads for, 1 all on the message thread (tests compare). */
    int paintStripCount = 0;
    /** On, the notes' fills are written one column at a time: the plain kernel the four-column
        one must equal (tests compare). */
    bool oneColumnFills = false;
    /** How many times the notes layer's last strips blended themselves onto the frame as they
        were written (tests look). */
    int layerBlendsInStrips = 0;
    /** How many times the notes' blend wrote the frame's held background and grid with its rows
        (tests look). */
    int backgroundsWrittenWithBlend = 0;
    /** How many times the painting threads gathered and sorted the visible notes (tests look). */
    int visibleNotesFromThreads = 0;

private:
    friend struct RollPaintAccess;

    PaintProfile& profile;
    // The frame the passes paint into: made before them, which take its areas.
    PaintFrame frame{painted, profile, heldFrame, paintWorkers, paintStripCount};

    std::array<RollPass*, (size_t) OwnerSlot::count> ownerPasses{};
    bool hasPass (OwnerSlot slot) const noexcept { return ownerPasses[(size_t) slot] != nullptr; }
    // Paints the part's pass at slot, if one is there.
    void paintOwnerPass (juce::Graphics& g, OwnerSlot slot)
    {
        if (auto* pass = ownerPasses[(size_t) slot])
            pass->paint (g, view, frame);
    }

    // The notes' shapes and colours at the current view, and their curve tables.
    NoteShapes shapes{view};
    // The marks on the notes drawn through the context.
    NoteMarks noteMarks{view, shapes};
    // The notes' pitch point marks, into the layer's canvas while it is drawn.
    PitchPointMarks pitchPointMarks{view, shapes, ribbonCanvas, stripsWanted, paintWorkers, frame};
    // The pictures of unselected notes kept between paints.
    NoteSprites sprites{view, profile, noteSpritesEnabled};

    std::uint64_t stackedSetsHash = 0;
    bool stackedSetsValid = false;
    /** Paints the LFO Generator's preview copy in place of the note; false when it has none. */
    bool paintLfoPreview (juce::Graphics& g, const NoteData& note, bool selected);

    // The background, grid, marks and left edge shadow a large frame holds for the notes' blend.
    // Message thread; its rows are written by the painting threads during a run.
    HeldFrame heldFrame;
    // Held rows the strips' hand-out that blends the layer writes beside its strips (by the
    // first strip's thread, before its strip): rows the blend does not reach. Written by the
    // message thread before the run, read by the painting threads during it.
    HeldFrame::RowRanges outsideRowsWithStrips{};

    // Notes layer and painter (gui/paint/).
    void drawNotesDirect (juce::Graphics& g);
    // Moves the notes layer by whole device pixels and draws what the move uncovered.
    void scrollNotesLayer (juce::Rectangle<int> layerClip, float scale, int di, int dj);
    // drawNotesDirect into the notes layer, its ribbons written straight into the pixels of deviceClip.
    // clear: deviceClip is cleared first (the layer's old pixels there are not wanted).
    // blendNext: the layer is blended onto the frame next, which may write its last strips.
    void drawNotesIntoLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float scale,
                             juce::Rectangle<int> deviceClip, bool clear, bool blendNext = false);
    // Whether drawNotesDirect draws anything after its notes (so after their last strips).
    // Message thread.
    bool drawsOverNotesLayer ();
    // The pixels of the notes layer while it is drawn (and while its last strips wait for the
    // blend). Message thread; the painting threads write through it during their runs.
    std::optional<juce::Image::BitmapData> layerBits;
    // layerRowsMayWait: the layer's rows may be cleared (and the baselines written) by the first
    // strips of fills; layerRowsPending: they are still to be. holdLastStrips: the notes' last
    // strips are left for the blend; layerWorkHeld: they (or the rows) wait for it. Message
    // thread; read by the painting threads during their runs.
    bool layerRowsMayWait = false, layerRowsPending = false, holdLastStrips = false, layerWorkHeld = false;
    // While the layer is drawn: no note has chop marks to draw (drawsOverNotesLayer looked at
    // them all). Message thread.
    bool noChopMarks = false;
    // Writes held strips (and rows) now. Message thread.
    void settleLayerWork ();
    // Called by whatever draws over the notes through the context: should drawsOverNotesLayer
    // have missed it, the last strips are written now, not left for the blend (which would put
    // them over it). Message thread.
    void drawingOverNotes ();
    // Hands out the strips of the recorded fills (the rows still to clear first, and the blend
    // onto the frame after when blend). Message thread.
    void writeLayerStrips (bool blend);
    // Draws the notes layer over what g has drawn so far. Message thread.
    void blendNotesLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float scale);
    // Blends rows top..bottom of the layer into the frame, the held background and lines of the
    // frame rows they land on first. Any thread during the blend's run, one writer per row.
    void blendLayerSourceRows (int top, int bottom) const noexcept;
    // Written by the message thread; read by the painting threads during its run.
    LayerBlend layerBlend;
    // What a context on the notes layer adds to map the roll's coordinates to the layer's pixels.
    static juce::AffineTransform layerTransform (juce::Rectangle<int> layerClip, float scale);
    // Before the notes are drawn into the layer: its rows cleared (when asked) and the baselines
    // written, strip by strip on the painting threads when the layer is large.
    void prepareLayerRows (juce::Graphics& g, const RibbonCanvas& canvas, juce::Rectangle<int> layerClip, float scale,
                           bool clear);
    // The baselines and the clear of the layer's rows.
    LayerBaselines layerLines{view};
    // Which notes a clip shows, and the order they are drawn in.
    VisibleNotes visibleNotes{view};
    using VisibleNote = VisibleNotes::VisibleNote;
    // The visible lists, sorted into drawing order, from the parts the painting threads gathered
    // for clip (it finishes their run); false, with the lists untouched, when none were for
    // clip and these notes. Message thread.
    bool takeVisibleNotes (juce::Rectangle<int> clip);
    // The painting threads gather the visible notes in visibleNoteParts parts (0: not this
    // paint), for visiblePassClip over the notes at visiblePassNotes (visiblePassCount of them),
    // beside the baselines. Message thread; read by the painting threads during the run.
    int visibleNoteParts = 0;
    juce::Rectangle<int> visiblePassClip;
    const NoteData* visiblePassNotes = nullptr;
    size_t visiblePassCount = 0;
    // Each part's notes, sorted into drawing order by the thread that gathered them unless a
    // time is not a number (then visiblePartsUnordered[part], and they stay in the notes' order).
    std::vector<std::vector<VisibleNote>> visiblePartNotes;
    std::vector<char> visiblePartsUnordered;
    std::vector<VisibleNote> visibleSorted, visibleMerged; // message thread
    const RibbonCanvas* soloCanvas = nullptr;
    juce::Image notesLayerCache;
    NotesLayerKey notesLayerCacheKey;
    // What the layer's rows have alike, found when a picture is blended a second time unchanged
    // (still frames); notesLayerWrites counts what drew into the layer or moved it.
    PictureRows notesLayerRows;
    std::uint64_t notesLayerWrites = 0, notesLayerWritesBlended = 0;
    // The rows the blend leaves, kept for still frames. Written by the painting threads during
    // the blend's run.
    BaseComposite baseComposite;
    int notesLayerBlendsUnchanged = 0;
    void paintNoteThroughSprite (juce::Graphics& g, const NoteData& note);
    // Whether a note's envelope may be built ahead by the painting threads (a ghost hidden while
    // playing aside). Any thread.
    static bool mayBeBuiltAhead (const NoteData& note, bool selected, bool placesSprite) noexcept
    {
        return ! note.PP.empty () && ! note.hasChop && note.exprCol == 0 && (selected || ! placesSprite);
    }
    // While set, paintNote only tells the map what each note covers opaquely and how far it reaches.
    bool surveyingCover = false;
    OcclusionMap occlusion;
    // While set, the notes' fills are recorded into fillQueue, then written by strips of rows at
    // once (flushFills); notes that draw through the context flush first.
    bool stripsWanted = false;
    FillQueue fillQueue;
    // Per entry drawn, whether it is recorded: as drawsOnlyIntoCanvas gives it.
    std::vector<std::uint8_t> deferredEntries;
    // Records the labels of the notes recorded, laid out by this thread.
    std::unique_ptr<TextRaster> textRaster;
    std::vector<int> stripBounds;
    // The bounds learnt from what the strips of earlier hand-outs took, one balance for each kind
    // of hand-out: with or without the rows' clear and baselines (the first of a frame), with or
    // without the blend (its last). Message thread.
    StripBalance stripBalances[4];
    // A hand-out's steps, in order: the rows' clear and baselines when pending, the recorded
    // fills in runs of about fillsPerStep, the blend when asked for; shared out over the strips'
    // rows by stripPieces. Written by the message thread before the run, read by the painting
    // threads during it.
    enum class StripStepKind
    {
        rows,
        fills,
        blend
    };
    struct StripStep
    {
        StripStepKind kind = StripStepKind::fills;
        size_t firstRun = 0, endRun = 0; // into stripRuns
    };
    struct StripRun
    {
        const FillQueue* queue = nullptr;
        size_t from = 0, to = 0;
    };
    std::vector<StripStep> stripSteps;
    std::vector<StripRun> stripRuns;
    StripPieces stripPieces;
    static constexpr size_t fillsPerStep = 32;
    int stripCount = 1;
    juce::Rectangle<int> stripDeviceClip;
    std::unique_ptr<PaintWorkers> paintWorkers;
    void flushFills ();
    // Writes step index of the hand-out over device rows top..bottom (the painting threads).
    void writeStripStep (int index, int top, int bottom);
    // Whether the note draws nothing but fills of the canvas (1), or those and its label (2), so
    // may be recorded; 0 when it draws through the context. labelBox: where its label goes (empty
    // for none, or in clean mode); widthActive: its width profile's sampler is active. Message
    // thread, or the painting threads while the frame's notes, selection and clean mode stay as
    // they are.
    std::uint8_t drawsOnlyIntoCanvas (const NoteData& note, bool selected, juce::Rectangle<int> labelBox,
                                      bool widthActive, bool placesSprite) const;
    // Per unselected entry of the frame: whether paintNoteThroughSprite places its picture.
    std::vector<std::uint8_t> entryPlacesSprite;
    // noteSpriteEligibleWhenStill of each unselected entry; as entryLabelBoxes below.
    std::vector<std::uint8_t> entrySpriteEligible;
    // Per entry of the frame's notes: its label box (empty in clean mode) and whether its width
    // profile is active, and for the unselected whether it may have and places a picture
    // (entrySpriteEligible, entryPlacesSprite), worked out by the painting threads once for the
    // classing and the survey. Message thread (it runs them).
    std::vector<juce::Rectangle<int>> entryLabelBoxes;
    std::vector<std::uint8_t> entryWidthActive;
    void gatherEntryFacts (int unselectedCount, float spriteScale);
    // What the frame's loops ask of a visible note, worked out by the painting threads as they
    // gather the visible notes: its label box, whether its width profile is active, whether it
    // may have and places a picture (unselected), draws only into the canvas, may have its
    // envelope built ahead (but for a ghost hidden while playing), and is a ghost.
    struct NoteFacts
    {
        juce::Rectangle<int> labelBox;
        std::uint8_t widthActive = 0, spriteEligible = 0, placesSprite = 0, deferred = 0, prebuildable = 0, ghosted = 0;
    };
    // By the note's index, for the visible notes of the last pass. Written by the painting
    // threads in the pass (each its own notes), read by the message thread after.
    std::vector<NoteFacts> visibleNoteFacts;
    // Painting threads, each for its own notes, in the visible notes' pass.
    void gatherNoteFacts (const NoteData& note, bool selected);
    // The facts of the visible notes came with them (takeVisibleNotes); then the frame's entries
    // take theirs from visibleNoteFacts. Message thread.
    bool visibleFactsTaken = false;
    // The entries' facts from the pass: the lists above and whether each is deferred and may be
    // built ahead. Message thread.
    void takeEntryFacts (int unselectedCount);
    std::vector<std::uint8_t> entryDeferredFact, entryPrebuildableFact;
    // Adds a user area to the reach of the entry being surveyed.
    void surveyReach (juce::Rectangle<float> userArea);
    // Ribbon envelopes the survey built, taken again by the drawing in the same order.
    struct SurveyedEnvelope
    {
        int id;
        double start, len;
        size_t offset, count;
    };
    std::vector<SurveyedEnvelope> surveyedEnvelopes;
    std::vector<float> surveyedEnvelopeData;               // x, top and bottom of each, one after the other
    std::vector<std::pair<size_t, size_t>> entryEnvelopes; // each entry's range of surveyedEnvelopes
    size_t envelopeCursor = 0, envelopeEnd = 0;            // the drawn entry's range
    bool takeSurveyedEnvelope (const NoteData& note, size_t& count);
    // Envelopes the painting threads built for the survey, by entry.
    struct PrebuiltEnvelope
    {
        int id = 0;
        double start = 0.0, len = 0.0;
        size_t count = 0;        // 0: none
        std::vector<float> data; // x, top and bottom, one after the other
        // What the survey would gather for the note: its LFO band tops, and, where its ribbon is
        // inside the canvas (inside), how far it reaches and the rows it covers opaquely.
        bool surveyed = false, inside = false;
        juce::Rectangle<int> reach;
        // Its opaque runs: opaqueCount of them from opaqueFrom on in the runs of the chunk that
        // built it, which keeps them until the next prebuild.
        const std::vector<OcclusionMap::Opaque>* opaqueRuns = nullptr;
        size_t opaqueFrom = 0, opaqueCount = 0;
        std::vector<std::pair<int, float>> bandTops;
        // Its LFOs' base lines (x, top and bottom of each, one after the other).
        struct LfoLine
        {
            int k = 0;
            size_t offset = 0, count = 0;
            bool sampled = false; // lfoShapes at its index holds it sampled on prebuildCanvas (perhaps empty)
        };
        bool lfoReady = false;
        std::vector<LfoLine> lfoLines;
        std::vector<float> lfoData;
        std::vector<RibbonRaster> lfoShapes; // by line; only grows, so its arrays are kept

        // The ribbon and its shadow sampled on prebuildCanvas, for the draw.
        bool shapeReady = false, shadowInside = false;
        RibbonRaster shape, shadow;
        // Its fills recorded ahead (recordFrom..recordTo of recordQueue, with no hidden rows yet),
        // for a note recorded into the strips' queue that draws nothing else.
        bool recorded = false;
        FillQueue* recordQueue = nullptr;
        size_t recordFrom = 0, recordTo = 0;
        // Holds nothing built for this frame yet.
        void unmake () noexcept { count = 0, surveyed = lfoReady = shapeReady = recorded = false; }
    };
    RibbonCanvas prebuildCanvas;
    std::vector<PrebuiltEnvelope> prebuiltEnvelopes;
    std::vector<int> prebuiltEntries;
    int drawEntry = -1; // the entry being drawn
    // The survey of entry from what the painting threads gathered; false when they have not.
    bool surveyPrebuilt (int entry, const NoteData& note);
    // The entries whose prebuilt band tops the survey has yet to write into lfoBandTops, in
    // order: they are written by a painting thread while the bands are worked out (the map is
    // the survey's alone meanwhile), and before anything else reads or writes the map. Message
    // thread, or one painting thread while the survey's bands are worked out.
    std::vector<int> bandTopsPending;
    void writePendingBandTops () noexcept;
    // Set while the painting threads work out the survey's bands (and write the band tops) and
    // the message thread splices in the fills recorded ahead: nothing they read changes, and
    // nothing asks what the map hides, until settleBands. Message thread.
    bool bandsMeanwhile = false;
    // The entries spliced in meanwhile, whose recorded fills are told what is hidden of them
    // once the bands are done. Message thread.
    std::vector<int> hiddenLater;
    // Waits for the bands started meanwhile and settles what waited for them; nothing when none
    // were. Message thread.
    void settleBands ();
    // Builds the envelopes of the entries in prebuiltEntries on the painting threads.
    void prebuildEnvelopes (juce::Rectangle<float> clip, int unselectedCount);
    juce::Rectangle<float> prebuildClip;
    int prebuildUnselected = 0;
    // Set: the painting threads also record the fills of the unselected deferred entries they
    // build (into aheadQueues, one per chunk of entries), as the draw would with playing and
    // ghostsHidden as they were when the prebuild began.
    bool recordAhead = false, prebuildPlaying = false, prebuildGhostsHidden = false;
    std::vector<std::unique_ptr<FillQueue>> aheadQueues;
    // The working arrays of each chunk of the prebuild, so what grows follows the chunk's notes
    // and not which thread happened to take them: once warm, a view allocates nothing on any
    // thread. Sized by the message thread before a run; each task uses only its chunk's.
    struct ChunkScratchDeleter
    {
        void operator() (RibbonScratch* s) const noexcept;
    };
    std::vector<std::unique_ptr<RibbonScratch, ChunkScratchDeleter>> chunkScratch;
    // The fills paintNote records for an unselected ribbon built ahead (a deferred entry: no
    // label, handles or picture), into canvas: its shape and shadow sampled on canvas, then its
    // LFOs' base lines over clip. Reads the roll only: any thread while the message thread paints.
    void recordPrebuiltNote (const RibbonCanvas& canvas, const NoteData& note, const RibbonRaster& shape, bool inside,
                             const RibbonRaster& shadow, bool shadowInside, float thick, bool widthActive, bool playing,
                             bool ghostsHidden, juce::Rectangle<float> clip) const;
    void keepSurveyedEnvelope (const NoteData& note, size_t count);
    std::vector<const NoteData*> visibleUnselected, visibleSelected, visibleSolo;
    void paintRibbon (juce::Graphics& g, const NoteData& note, bool selected, float u);
    // The column ribbon just built, written straight into ribbonCanvas.
    void rasterRibbon (const NoteData& note, bool selected, float u, size_t envelopeCount, float thick,
                       bool widthActive);
    // The fills of the LFO base lines the painting threads built for a note into canvas. Any
    // thread while the message thread paints.
    static void writeLfoLineFills (const RibbonCanvas& canvas, const NoteData& note, const PrebuiltEnvelope& e,
                                   juce::Colour colour, int skippedLfo);
    // Set while the notes are drawn into an image of the roll's own; null draws through paths.
    const RibbonCanvas* ribbonCanvas = nullptr;
    void paintFlatBody (juce::Graphics& g, juce::Rectangle<float> body, const NoteData& note, bool selected, float u);
    // The flat body written straight into ribbonCanvas.
    void rasterFlatBody (juce::Rectangle<float> body, const NoteData& note, bool selected, float u);
    void paintWidthProfile (juce::Graphics& g, const NoteData& note, bool selected, float u);
    void fillNoteShape (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> box, const NoteData& note,
                        bool selected, float u);
    void drawNoteLabel (juce::Graphics& g, const NoteData& note);
    void drawLfoBaseCurves (juce::Graphics& g, const NoteData& note);

    // Drawn with the notes layer (NotesLayerOverlays.cpp).
    void drawStackedNotes (juce::Graphics& g);
    juce::Image hatchTile; // the hatching of hidden stacked notes at the last device scale
    // A frame's stacked marks, their shapes worked out and their fills recorded by the painting
    // threads (into a queue a chunk), then written by the strips. Message thread.
    struct StackMarks;
    struct StackMarksDeleter
    {
        void operator() (StackMarks* marks) const noexcept;
    };
    std::unique_ptr<StackMarks, StackMarksDeleter> stackMarks;
    void queueStackMarks ();

    // Paints a pass of the pipeline, and marks its stage when it has one.
    /** The loop dim stage: the listed areas' grid and apron drawn dimmed, or drawn plainly when a
        picture would pass undimmed. */
    void paintLoopDim (juce::Graphics& g);
    void runPass (juce::Graphics& g, RollPass& pass)
    {
        pass.paint (g, view, frame);
        if (const char* label = pass.stage ())
            markPaintStage (label);
    }
    LfoOverlayPass lfoOverlay{view, frame, lfoBandTops};
    LeftEdgeShadowPass leftEdgeShadow{view, frame, heldFrame, profile};
    TopEdgeShadowPass topEdgeShadow{view, frame};
    // Under and over the notes, the deleted notes' pictures, the repeat span, the expression panel.
    NotesUnderlayPass notesUnderlay{view, frame};
    NotesOverlays notesOverlays{view, shapes, equationPreviewNotes};
    DeletePopsPass deletePops{view, frame};
    RepeatSpanPass repeatSpan{view, frame, *this};
    ExpressionPanelPass expressionPanel{view, frame};
    // The passes over the grid and the notes, and the keys.
    ScrollApronPass scrollApron{view, frame};
    SpectrogramPass spectrogram{view, frame};
    CameraPathPass cameraPath{view, frame};
    ChannelOutlinesPass channelOutlines{view, frame};
    HighlightRectPass highlightRect{view, frame};
    SelectionBoxPass selectionBox{view, frame};
    PointSelectionBoxPass pointSelectionBox{view, frame};
    RazorLinePass razorLine{view, frame};
    StrikeLabelsPass strikeLabels{view, frame};
    DragAuditionPass dragAuditionOverGrid{view, frame, false}, dragAuditionOnKeys{view, frame, true};
    PitchPointLabelsPass pitchPointLabels{view, frame};
    GamepadOverlayPass gamepadOverlay{view, frame};
    ScanBoxesPass scanBoxes{view, frame};
    PointerGuidesPass pointerGuides{view, frame};
    PianoKeysPass pianoKeys{view, frame};
    OwnerPass<PianoKeysPass, &PianoKeysPass::drawMicroPitchTicks> microPitchTicks{pianoKeys};
    KeysPitchMarkersPass keysPitchMarkers{view, frame};
    HoldRingPass holdRing{view, frame};
    DropOverlayPass dropOverlay{view, frame};
    // The ruler's and the header's passes.
    BeatNumbersPass beatNumbers{view, frame};
    TimelineBarPass timelineBar{view, frame, beatNumbers};
    NavDockPass navDock{view, frame};
    OwnerPass<NavDockPass, &NavDockPass::paintPopup> navPopup{navDock};
    LoopMarkersPass loopMarkers{view, frame};
    ToolIconsPass toolIcons{view, frame};
    // The header's and the keys' pictures, kept while what they draw and what lies under them
    // stay the same: a still frame copies them.
    struct KeptPictures
    {
        PassPicture beatNumbers, playbackHeader, navDock, toolIcons, pianoKeys, quickActionBar, modePills, exportButton,
            cornerButtons;
    } keptPictures;
    // The dialogs group's passes.
    ModePillsPass modePills{view, frame};
    ExportButtonPass exportButton{view, frame};
    ImagePanelPass imagePanel{view, frame};
    BackgroundImagePass backgroundImage{view, frame, profile};
    CornerButtonsPass cornerButtons{view, frame, ownerPasses[(size_t) OwnerSlot::statesButton]};
    HeaderTipPass headerTip{view, frame};
    HoverTipPass hoverTip{view, frame};
    HelpBarPass helpBar{view, frame};
    BypassBannerPass bypassBanner{view, frame};
    NoticeCardPass noticeCard{view, frame};
    KeyboardBannerPass keyboardBanner{view, frame};
    ShortcutsOverlayPass shortcutsOverlay{view, frame};
    SynthSwapDialogPass synthSwapDialog{view, frame};
    RecArmChipPass recArmChip{view, frame};
    PlaybackOffsetChipPass playbackOffsetChip{view, frame};

public:
    /** The passes the roll asks: the quick action bar's bounds, the cursor's memory, the runner's frames. */
    QuickActionBarPass quickActionBar{view, frame};
    PlaybackCursorPass playbackCursor{view, frame};
    RunnerPass runner{view, frame};
    /** The grid under everything, through its cached picture (tests look at its rebuilds). */
    GridPass grid{view, frame, heldFrame, profile, frame};

private:
    JUCE_DECLARE_NON_COPYABLE (RollPainter)
};

/** Notes that lie under another note with the same sound: the covering note's span holds the
    other's within 1/32 beat at both ends, and their pitches stay within 0.35 semitone at seven
    points along it. A covered note drawn before one that covers it is hidden; one drawn after a
    note that covers it and before none keeps ("covering"). The note menu's duplicates are the
    same sets. Any thread. */
struct StackedNotes
{
    std::set<int> hidden, covering;
};
StackedNotes findStackedNotes (const std::vector<NoteData>& notes, const std::function<bool (int)>& isSelected);

/** The note with a flat two-point pitch curve at its first point's offset when it has fewer than
    two points. Any thread. */
NoteData ensureTwoPitchPoints (NoteData note);

/** The curve offset of a note at a position 0..1: the first rendered LFO whose span holds it,
    else the pitch points. Any thread. */
double noteCurveOffsetAt (const NoteData& note, double t) noexcept;

/** max(1.5, rowHeight x widthFactor): the thickness of a note's line. Any thread. */
float noteLineThickness (float rowHeight, float widthFactor) noexcept;

/** The y of a camera keyframe's value (rows below the note area's centre), and back: one sign
    for the path as drawn and for the view it steers. Any thread. */
float cameraPathY (const RollGeometry& geometry, double value) noexcept;
double cameraPathValueAtY (const RollGeometry& geometry, float y) noexcept;

/** Whether a shortcuts row shows under a tab (0 all) and a search (any case, key or action). */
bool shortcutRowPasses (const ShortcutRow& row, int category, const juce::String& search);

/** A button with rounded corners of size a at the top left and bottom right and 45-degree cuts of
    size b at the other two. Any thread. */
juce::Path makeCutCornerPath (juce::Rectangle<float> r, float a, float b);

/** The runner's sprite strip: 36 frames of 64 x 64 side by side, a white figure running one
    stride. Message thread. */
juce::Image makeRunnerStrip ();

/** A plain or dashed ({4, 3} x dashUnit) line in the colour. Message thread. */
void drawLineSolidOrDashed (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                            float thickness, bool dashed, float dashUnit);

/** The offset a single pitch-bend channel follows at a beat: among the sounding notes that are
    not ghosted, a bent note beats a flat one, then the later start, then the higher id. */
double sharedBendOffsetAt (const std::vector<NoteData>& notes, double beat) noexcept;

} // namespace quirkstave
