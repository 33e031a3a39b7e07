#include "gui/extensions/library/AboutExtensionsPanel.h"

namespace quirkstave
{

namespace
{
const char* const guide = R"MD(# Writing a Quirkstave extension

An extension is a folder in the Extensions folder (File > Extensions > Open Extensions Folder)
holding `manifest.json` and `main.js`. Quirkstave runs nothing until you review the folder and
turn it on; a folder whose files change waits for review again. With Developer Mode on, saving a
file of a turned-on extension reloads it and keeps it on.

## manifest.json

```json
{ "id": "velocity-shape", "name": "Velocity Shape", "version": "1.0", "api": 1,
  "author": "You", "category": "Velocity", "description": "One line about it",
  "thumbnail": "thumb.png", "icon": "icon.png", "banner": "banner.png" }
```

- `id`: 1 to 64 of a-z 0-9 - _, starting with a letter or digit. `main` names another script.
- `permissions`: `["clipboard"]` lets `qvz.clipboard.read` answer after a button press.
- Pictures are PNG or JPEG files inside the folder, at most 1 MB each.
- A folder holds at most 500 files and 50 MB; a zip (Install from Zip) at most 300 entries and
  5 MB unpacked, with no links and no paths outside the folder.

## Commands and tools

`qvz.command({id, title, run(ctx, file)})` runs once and returns a Result. With `import: "*.mid"`
the user picks a file first (text, or bytes with `binary: true`).

`qvz.tool({id, title, controls, presets, panel, preview(state, ctx, event)})` opens a panel over
the roll. Every change runs `preview` with the panel's values (`state`), the context of the moment
the panel opened (`ctx`) and the cause (`event.type`: "open", "change", "button", "preset",
"pointer", and "apply" for the final run with `ctx.applying` true). Each preview starts from the
notes as they were, so previews never pile up; Apply lands as one undo step, Cancel puts
everything back. Give `noteMenu: true` to list an entry in the note menu.

## Controls

knob, slider, toggle, pills, choice, text, button, xy, curve, canvas, label (a `heading` style
starts a section; `folded: true` starts it closed), row (up to 8 knobs side by side) and tabs.
`showIf: {id: value}` shows a control only while another has that value. Level 2 adds `unit`,
`format`, `decimals`, `labels`, `color`, one `primary` button, `panel: {accent, width: "wide"}`
and canvases that the script draws with `draw` and answers with pointer events.

## Results

`update` (notes by id), `add` (new notes, `from` copies one), `remove` (ids, on Apply only),
`select` (ids or "added"), `expression` (shapes across a group, as the Expression tool makes
them), `cc` (lane points, a `range` writes only inside it), `lfos`, `laneLfos` and `chop` on a
note, `toast`, `save`, `status` (the panel's line), `set` (panel values) and `draw` (canvases).

## Rules a script keeps

- Pure functions of their input: no timers, no network, no files. Randomness repeats when it
  comes from `qvz.random(seed)`.
- A call has 2 seconds and 64 MB; past either it stops with an error that the panel shows.
- Beats are the pattern's beats; curve times are 0..1 across the note.
- Throw `new Error("...")` to report a problem; the first line reaches the user, the rest the
  log (File > Extensions > Extension Errors and Messages).
- Ask `qvz.has("feature")` before using something newer than your `api` level.

## Sharing

Zip the folder. Releases listed in the online index are reviewed; an update of a listed release
keeps an extension on, anything else waits for the user's review.
)MD";

const char* const declarations = R"TS(// Quirkstave extension API, level 2.
type Beats = number;
interface LanePoint { t: number; v: number; inX?: number; inY?: number; outX?: number; outY?: number }
interface PitchPoint { t: number; p: number; inX?: number; inY?: number; outX?: number; outY?: number }
interface Lfo { t0?: number; t1?: number; cycles?: number; depth?: number; tied?: boolean;
  speedAnchor?: "start" | "end" | "both"; shape?: Shape; depthEnv?: Shape; speedEnv?: Shape }
interface LaneLfo extends Lfo { lane?: "pressure" | "slide" | "pan" }
interface Chop { slices?: number; gap?: number; followCurve?: boolean; exprWhole?: boolean;
  t0?: number; t1?: number; speedEnv?: Shape; velocityEnv?: Shape; gapEnv?: Shape }
/** A name (sine, triangle, saw, square, pluck, dome, pulse, flat, fade_in, fade_out, decay, swell,
    tent) or at least two points, t 0..1, v -8..8; at most 512 points are read. */
type Shape = string | LanePoint[] | [number, number][];
interface Note { id: number; pitch: number; micro: number; start: Beats; length: Beats; velocity: number;
  channel: number; selected: boolean; ghost: boolean; color?: string; colorEnd?: string;
  pitchCurve: PitchPoint[]; pressure: LanePoint[]; slide: LanePoint[]; pan: LanePoint[];
  lfos: Lfo[]; laneLfos: LaneLfo[]; chop: Chop | null }
interface NoteFields extends Partial<Omit<Note, "id" | "selected">> { from?: number }
interface ExpressionShape { notes: number[] | "added"; target?: "pressure" | "slide" | "pan" | "velocity";
  remove?: boolean; combine?: "scale" | "add" | "replace"; spread?: "phrase" | "same" | "pitch";
  depth?: number /* 0..1 */; cycles?: number /* 0.25..128 */; shape?: "flat" | "swell" | "pluck" | "arch" | Shape;
  depthEnv?: Shape; speedEnv?: Shape; fit?: "stretch" | "time"; length?: Beats /* 1/64..64 */;
  loop?: boolean; atEnd?: boolean; anchor?: "bottom" | "middle" | "top"; direction?: "both" | "boost" | "cut";
  byOrder?: boolean; perStack?: boolean }
interface CcLane { id: number; cc: number; name: string; channel: number; points: { beat: Beats; v: number }[] }
interface CcEntry { lane?: number; cc?: number | "pitchBend" | "aftertouch"; remove?: boolean; name?: string;
  channel?: number /* 0 = all */; points?: { beat: Beats; v: number }[]; range?: { start: Beats; end: Beats } }
/** A snapshot of the sketch; beats are the open pattern's own. A tool's previews all see the one taken
    when its panel opened; Apply sees it again with applying true. */
interface Context {
  api: number; // 2
  notes: Note[]; // every note of the open pattern, in order
  selection: number[]; // ids of the selected notes
  tempo: number; // BPM; 120 without a processor
  clicked?: { note: number; beat: Beats; pitch: number }; // a note-menu command's note
  synth?: { name: string; hosted: boolean; output: "mpe" | "pitchWheel" };
  playhead: Beats; // where Play starts
  playing: boolean;
  playPosition: Beats; // the moving play position
  range: { on: boolean; start: Beats; end: Beats }; // the red range on the ruler
  meter?: { num: number; den: number };
  grid: { step: Beats; snap: boolean; triplet: boolean }; // step 0.25 = four lines a beat
  scale: { on: boolean; root: number /* 0 = C .. 11 = B */; name: string; pitchClasses: number[] };
  tuning: { stepSemis: number; edo: number }; // 1 and 12 for 12-TET, 0.5 and 24 for 24-EDO
  loop: { on: boolean; start: Beats; end: Beats }; // end: the loop's, else the song rounded up to bars
  rows: { [pitch: string]: { name: string | null; color: Color | null } }; // named or coloured rows
  ccLanes: CcLane[];
  patterns?: { id: number; name: string; length: Beats; current: boolean }[];
  pattern?: number; // the open pattern's id
  view: { start: Beats; end: Beats; low: number; high: number }; // what the roll shows
  bendRange: number; // semitones; 48 without a processor
  selectionRange?: { start: Beats; end: Beats; low: number; high: number }; // with a selection only
  applying?: boolean; // a tool's Apply
}
interface Result { update?: ({ id: number } & NoteFields)[]; add?: NoteFields[]; remove?: number[];
  select?: number[] | "added"; expression?: ExpressionShape[]; cc?: CcEntry[];
  toast?: { title: string; text?: string }; save?: { name: string; data: string | number[] };
  status?: string; set?: State; draw?: { [canvasId: string]: Shape[] };
  // Applied by a command and a tool's Apply, never by a preview; each is summed up in one toast.
  playhead?: Beats; // 0 up to 1,000,000
  range?: { start?: Beats; end?: Beats } | null; // null clears the red range; end after start
  tempo?: number; // 20..999 BPM, standalone only ("tempo (the DAW sets it)")
  meter?: { num?: number /* 1..32 */; den?: number /* 1, 2, 4, 8, 16, 32; else 4 */ }; // not while playing
  loop?: { on?: boolean; start?: Beats; end?: Beats }; // at least a beat; not while a plug-in's DAW plays
  scale?: { on?: boolean; root?: number /* taken modulo 12 */; name?: string /* as Context.scale.name */ };
  patterns?: { name?: string; length?: Beats; notes?: NoteFields[]; open?: boolean }[]; // 64, 20,000 notes each
  rows?: { [pitch: string]: { name?: string | null; color?: Color | null } | null }; // "36": 0..127; null removes
  clipboard?: string; // up to 1,048,576 characters
}
/** Canvas shapes in the canvas's units; `when` lights a shape while playback is inside it. */
interface Shape { type: "rect" | "line" | "circle" | "path" | "text" | "playhead"; x?: number; y?: number;
  w?: number; h?: number; x1?: number; y1?: number; x2?: number; y2?: number; r?: number;
  points?: [number, number][]; closed?: boolean; text?: string; size?: number; bold?: boolean;
  align?: "left" | "centre" | "right"; fill?: Color; stroke?: Color; width?: number; alpha?: number;
  litFill?: Color; litStroke?: Color; when?: { start: Beats; end: Beats } }
type Color = string; // "#rrggbb" or a panel colour name
interface PreviewEvent { type: "open" | "change" | "button" | "preset" | "pointer" | "apply"; id?: string;
  phase?: "down" | "drag" | "up"; x?: number; y?: number; button?: "left" | "right"; shift?: boolean; alt?: boolean }
type ShowIf = { [controlId: string]: unknown };
interface ValueLook { unit?: string; format?: string; decimals?: number; labels?: string[] }
interface Control extends ValueLook { type: string; id?: string; label?: string; value?: unknown;
  min?: number; max?: number; step?: number; options?: string[]; showIf?: ShowIf; color?: Color;
  primary?: boolean; height?: number; controls?: Control[] }
type CurvePoint = LanePoint;
type State = { [controlId: string]: unknown };
/** A Standard MIDI File event; channel events carry channel 1..16, tempo and meta events none.
    Writing clamps every field and uses the default given when a key is missing. */
interface MidiEvent {
  tick: number; // from the start of its track
  type: "noteOn" | "noteOff" | "pitchBend" | "cc" | "program" | "pressure" | "polyPressure" | "tempo" |
    "timeSignature" | "trackName";
  channel?: number; // 1..16, default 1
  note?: number; // noteOn, noteOff, polyPressure: 0..127, default 60
  velocity?: number; // noteOn 100, noteOff 0
  cc?: number; // 0..127, default 7
  value?: number; // pitchBend 0..16383 (8192 = centre); cc, program, pressure, polyPressure 0..127
  bpm?: number; // tempo: 1..999, default 120
  num?: number; den?: number; // timeSignature: 1..64, default 4/4; den written as a power of two
  text?: string; // trackName: at most 127 bytes of UTF-8
}
/** What midi.read gives: ticks per quarter note, the file's format and its tracks. */
interface MidiFile { ppq: number; format: number; tracks: MidiEvent[][] }
declare const qvz: {
  command(entry: { id: string; title?: string; noteMenu?: boolean; import?: string; binary?: boolean;
    run(ctx: Context, file?: { name: string; text?: string; bytes?: number[] }): Result | void }): void;
  tool(entry: { id: string; title?: string; noteMenu?: boolean; controls?: Control[];
    presets?: { name: string; values: State }[]; panel?: { accent?: Color; width?: "wide" };
    preview(state: State, ctx: Context, event: PreviewEvent): Result | void }): void;
  has(feature: string): boolean;
  toast(title: string, text?: string): void;
  log(...parts: unknown[]): void;
  pitchAt(noteId: number, beat: Beats): number;
  laneAt(noteId: number, lane: "pressure" | "slide" | "pan", beat: Beats): number;
  ccAt(laneId: number, beat: Beats): number;
  patternNotes(patternId: number): Note[];
  noteName(pitch: number): string;
  chordName(pitches: number[]): string;
  keyOf(pitches: number[]): { root: number; mode: "major" | "minor"; name: string; confidence: number }; // nothing for no pitches
  target(ctx: Context): Note[];
  chords(notes: Note[], window?: Beats): Note[][];
  inScale(pitch: number, ctx: Context): boolean;
  snapToScale(pitch: number, ctx: Context): number;
  curveAt(points: LanePoint[], t: number): number;
  snapToGrid(beat: Beats, ctx: Context): Beats;
  random(seed: number): () => number;
  sketch: { get(): unknown; set(value: unknown): void };
  clipboard: { read(): string };
  /** read: at most 2,000,000 events, SMPTE timing refused; write: 1 to 64 tracks, ppq 24..15360
      (default 480), the bytes for a Result's save. */
  midi: { read(bytes: number[]): MidiFile; write(file: { tracks: MidiEvent[][]; ppq?: number }): number[] };
  store: { get(key: string): unknown; set(key: string, value: unknown): void };
};
)TS";

const char* const velocityManifest = R"({"id": "velocity-shape", "name": "Velocity Shape", "version": "1.0", "api": 1,
 "category": "Velocity", "description": "The selected notes' velocities follow a drawn curve."}
)";

const char* const velocityScript = R"JS(qvz.tool({
  id: 'shape', title: 'Velocity Shape', noteMenu: true,
  controls: [
    {type: 'curve', id: 'curve', label: 'Shape', value: [{t: 0, v: 0.2}, {t: 1, v: 1}]},
    {type: 'slider', id: 'low', label: 'Lowest', min: 1, max: 127, step: 1, value: 40},
    {type: 'slider', id: 'high', label: 'Highest', min: 1, max: 127, step: 1, value: 120},
    {type: 'slider', id: 'random', label: 'Random variation', min: 0, max: 1, step: 0.01, value: 0},
    {type: 'button', id: 'again', label: 'New Variation'}
  ],
  preview: function (state, ctx) {
    var notes = qvz.target(ctx);
    if (!notes.length) return {status: 'No notes'};
    var first = Math.min.apply(null, notes.map(function (n) { return n.start; }));
    var last = Math.max.apply(null, notes.map(function (n) { return n.start; }));
    var span = last - first || 1;
    var rnd = qvz.random(1 + (state.again || 0));
    var curve = state.curve || [{t: 0, v: 0.2}, {t: 1, v: 1}];
    return {
      update: notes.map(function (n) {
        var v = qvz.curveAt(curve, (n.start - first) / span);
        v += (rnd() * 2 - 1) * (state.random || 0) * 0.5;
        v = Math.min(1, Math.max(0, v));
        return {id: n.id, velocity: Math.round(state.low + (state.high - state.low) * v)};
      }),
      status: notes.length + ' notes'
    };
  }
});
)JS";

const char* const gridManifest = R"({"id": "step-grid", "name": "Step Grid", "version": "1.0", "api": 2,
 "category": "Generators", "description": "Draw steps on a grid; they become notes in the roll's key."}
)";

const char* const gridScript = R"JS(var ROWS = 8, STEPS = 16, LENGTHS = [0.125, 0.25, 0.5, 1];
function cells(state) { return Array.isArray(state.grid) ? state.grid : []; }
function draw(grid) {
  var shapes = [];
  for (var r = 0; r < ROWS; r++) {
    shapes.push({type: 'text', x: -0.2, y: r + 0.5, text: qvz.noteName(60 + [0, 2, 4, 5, 7, 9, 11, 12][r]),
                 size: 10, align: 'right', fill: 'muted'});
    for (var s = 0; s < STEPS; s++) {
      var on = grid.indexOf(r * STEPS + s) >= 0;
      shapes.push({type: 'rect', x: s + 0.05, y: r + 0.05, w: 0.9, h: 0.9, fill: on ? 'accent' : 'faint'});
    }
  }
  return shapes;
}
qvz.tool({
  id: 'grid', title: 'Step Grid',
  controls: [
    {type: 'canvas', id: 'grid', xMin: -1, xMax: STEPS, yMin: 0, yMax: ROWS, height: 200},
    {type: 'pills', id: 'len', label: 'Step', options: ['1/32', '1/16', '1/8', '1/4'], value: 1}
  ],
  preview: function (state, ctx, event) {
    var grid = cells(state).slice();
    if (event.type === 'pointer' && event.phase === 'down' && event.x >= 0) {
      var cell = Math.floor(event.y) * STEPS + Math.floor(event.x);
      var at = grid.indexOf(cell);
      if (at >= 0) grid.splice(at, 1); else grid.push(cell);
    }
    var step = LENGTHS[state.len] || 0.25;
    var start = ctx.selectionRange ? ctx.selectionRange.start : 0;
    var scale = [0, 2, 4, 5, 7, 9, 11, 12];
    return {
      add: grid.map(function (cell) {
        return {pitch: qvz.snapToScale(60 + scale[Math.floor(cell / STEPS)], ctx),
                start: start + (cell % STEPS) * step, length: step};
      }),
      set: {grid: grid}, draw: {grid: draw(grid)}, status: grid.length + ' steps'
    };
  }
});
)JS";
} // namespace

std::vector<std::pair<juce::String, juce::String>> builtInExtensionTexts ()
{
    return {{"AGENTS.md", juce::String (juce::CharPointer_UTF8 (guide))},
            {"qvz.d.ts", juce::String (juce::CharPointer_UTF8 (declarations))},
            {"examples/velocity-shape/manifest.json", velocityManifest},
            {"examples/velocity-shape/main.js", velocityScript},
            {"examples/step-grid/manifest.json", gridManifest},
            {"examples/step-grid/main.js", gridScript}};
}

} // namespace quirkstave
