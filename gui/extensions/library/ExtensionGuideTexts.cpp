/*
 * Holds the reference texts for people who write extensions, and hands them out as pairs of
 * relative path and content: a Markdown guide, a TypeScript declaration file, and two small
 * example extensions with a manifest and a script each. Each text is a constant in the unnamed
 * namespace, so builtInExtensionTexts at the end is the one way to reach them. To the C++ compiler
 * they are plain characters: a slip in the JSON, JavaScript or TypeScript still builds and shows
 * only when something reads that text. The guide and the declarations state many of the same
 * limits, such as the 600 pixel wide panel and the 20 MB import, so change both together.
 */
#include "gui/extensions/library/AboutExtensionsPanel.h"

namespace quirkstave
{

namespace
{
// The long texts stay in pieces under 16 KB: some compilers limit the length of one string literal.

const char* const guide =
    R"MD(# Writing a Quirkstave extension (API level 2)

An extension adds commands and tools to Quirkstave's piano roll. It is written in JavaScript, runs
in a sandbox of its own, sees the sketch as plain JSON and changes it only by returning a Result.
The complete API is in qvz.d.ts; this guide is what it means and the rules a script keeps.

## What an extension is

### The folder

An extension is one folder inside the Extensions folder: File > Extensions >
"Open Extensions Folder" shows it (so does Open Folder in the Extensions Library). It holds
`manifest.json`, the main script and anything the script needs to show: at most 500 files and 50 MB,
and no links (an extension holds only its own files). Files named .DS_Store or Thumbs.db are left
out of its fingerprint.

### manifest.json

```json
{ "id": "velocity-shape", "name": "Velocity Shape", "version": "1.0", "api": 1,
  "author": "You", "category": "Velocity", "description": "One line about it",
  "main": "main.js", "permissions": [], "icon": "icon.png", "thumbnail": "thumb.png",
  "banner": "banner.png" }
```

- `id`: 1 to 64 characters of a-z, 0-9, `-` and `_`, starting with a letter or a digit. It names
  the extension everywhere (trust, presets, shortcuts, stores, updates): never change it.
- `name` is required. `version` is free text; the Library compares it part by part as numbers,
  so 1.2.10 is newer than 1.2.9, and 1.2-beta comes before 1.2.
- `api`: the API level the extension needs: 0, 1 or 2 (this version has 2). A higher level does not
  load: "needs a newer Quirkstave (it uses extension API 3, this version has 2)".
- `main`: the script, "main.js" when left out; a .js file inside the folder, at most 2 MB.
- `permissions`: only `["clipboard"]` means anything; it lets `qvz.clipboard.read()` answer.
- `author` (60 characters), `category` (30) and `description` (300) are shown on the Library card.

### main.js

The main script runs once when the extension loads (within 2 seconds) and registers its entries with
`qvz.command` and `qvz.tool`; the same id registered again replaces the entry, and a command and a
tool may share an id; a script that registers nothing fails with
"registers no command or tool (qvz.command / qvz.tool)". Tool presets may also ship as
`presets/*.json` files: `{"name": "Soft", "tool": "shape", "values": {...}}` (`tool` may be left out
when there is only one tool; at most 200 files of 64 KB).

### Library art

`icon` and `thumbnail` are pictures for the Library card, `banner` a picture across the top of the
tool panel (about 920 x 240; the user can fold it). Each is a PNG or JPEG file inside the folder,
at most 1 MB and 4096 x 4096 pixels. Without them the card shows an icon or initials.

### Zips and their limits

Share an extension as a zip of its folder (or of its files). Install from Zip, or dropping a zip on
the Library, checks it first: at most 300 entries and 5 MB unpacked, pictures at most 1 MB, only
.js, .json, .md, .txt, .png, .jpg and .jpeg files, no links, no paths outside the folder, no names
Windows can't use (con.txt, aux.json, com1.js), one folder (or none) holding manifest.json, and a
valid id. Installing over an installed copy of the same id asks first and sends the old folder to
the Trash.

### Review before the first run

Quirkstave runs nothing of a new folder, or of a turned-on folder whose files changed, until the
user has reviewed it (Review, then "Turn On"; "Not Now" keeps it off). Turning on remembers the
folder's fingerprint, a SHA-256 over its exact files; any change of a file sends it back to review.

### The folder watch and Developer Mode

While a piano roll is open Quirkstave looks at the Extensions folder once a second; saving a .js or
.json file reloads every extension and reopens the tool panel that was open. A changed extension
waits for review again ("<name> was replaced"), unless File > Extensions >
"Developer Mode (my edits stay on)" is ticked: then saving keeps it on while its file list, id,
name and version stay the same ("Extensions reloaded (a file changed)"). Adding a file or changing
the version still asks for a review. "Reload Extensions" reloads by hand.

### Where errors show

- A load error: on the Library card of the folder (after a file change also the notice
  "<folder> didn't load" with the first line of the reason).
- A script error: a notice titled "<name> - script error" with the first line of the message, and
  in a tool panel the status line "Error: " and that line.
- Everything: the extensions log, File > Extensions > "Extension Errors and Messages...": each error
  in full with its stack ("ERROR <name>: ..."), skipped Result entries ("SKIPPED ..."), slow
  previews and every `qvz.log` line.

## Two kinds of entry

### Commands

```js
qvz.command({id: 'thin', title: 'Thin Out', noteMenu: true, run: function (ctx, file) {
  return {remove: qvz.target(ctx).filter(function (n, i) { return i % 2; })
                                  .map(function (n) { return n.id; })};
}});
```

A command runs once, from the puzzle button's menu (after the user stars the extension in the
Library), from the Library, from a note's right-click menu (`noteMenu: true`; `ctx.clicked` names
the note) or from a shortcut the user gives it in the Library (Ctrl+Alt+ a letter, digit or F-key).
Its Result is applied as one undo step. With `import: '*.json'` the user picks a file first and
`run` gets `{name, text}` (at most 20 MB), or `{name, bytes}` with `binary: true` (at most 4 MB).

### Tools

```js
qvz.tool({id: 'spread', title: 'Spread', controls: [...], presets: [...], panel: {...},
  preview: function (state, ctx, event) { return {update: [...], status: '...'}; }});
```

A tool opens a panel over the roll. Every change of a control runs `preview(state, ctx, event)`:
`state` holds the controls' values by id, `ctx` is the sketch as it was when the panel opened, and
`event.type` says why it runs: "open", "change" (`event.id`), "button", "preset", "pointer" (a
canvas) or "apply". Each preview starts from the notes as they were, so previews never pile up.
Apply runs `preview` once more with `ctx.applying` true and lands its Result as one undo step;
Cancel puts everything back. Hear loops the affected notes while the user listens. The panel
remembers its values, folded sections and tab, and has a Presets menu (the tool's presets, the
user's own, Default Settings, Export and Import).

### What a script sees

`ctx` holds every note of the open pattern (`ctx.notes`, with `selected`), `selection`, `tempo`,
`meter`, the playhead and red `range`, `grid`, `scale` (the roll's key), `tuning`, `loop`, named
`rows`, `ccLanes`, the Playlist's `patterns`, the visible `view`, `bendRange` and, with a
selection, `selectionRange`. It is a copy: changing it changes nothing.

### What a Result can do

`update` (notes by id), `add` (new notes; `from` copies a note), `remove`, `select` (ids or
"added"), `expression` (a shape across notes, as the Expression tool makes it), `cc` (CC lane
points), a note's `lfos`, `laneLfos` and `chop`, `toast`, `save` (a file the user saves), and for
a tool `status`, `set` and `draw`. From a command or Apply also `playhead`, `range`, `tempo`,
`meter`, `loop`, `scale`, `patterns`, `rows` and `clipboard`.

## Controls

- `slider` and `knob` (numbers, `min`, `max`, `step`), `pills` and `choice` (an index into
  `options`), `toggle` (true or false), `text`, `button` (a press count, with `event.type`
  "button"), `xy` (a pad: `{x, y}`), `curve` (points with bezier handles; read them with
  `qvz.curveAt`) and `canvas` (drawn by the script).
- `label` shows words; with `style: 'heading'` it starts a section that folds (`folded: true`
  starts it closed). `row` puts up to 8 small controls side by side. `tab` starts a tab.
- Every control may carry `hint` (a tooltip) and `showIf`: `{mode: 1}`, `{mode: [1, 2]}` or
  `{amount: {not: 0}}` shows it only while other controls have those values.
- A preview may change controls with `set` (without starting another preview).

## What level 2 adds

- Canvases: `{type: 'canvas', id, xMin, xMax, yMin, yMax, height}`. The script draws it by returning
  `draw: {id: [shapes]}` (rect, line, circle, path, text, playhead) and gets clicks and drags as
  "pointer" events (`phase`, `x`, `y` in the canvas's units, `button`, `shift`, `alt`). A canvas
  keeps no value of its own: keep the tool's data there with `set: {id: data}`.
- Playback lighting: a shape with `when: [start, end]` lights up while the pattern plays through
  that span, and a `playhead` shape moves across the canvas, without running the script.
- Knobs, rows, tabs, value looks, coloured headings and tabs, button icons and styles, and the
  panel's accent and width (below).
- Notes carry `lfos`, `laneLfos`, `chop` and `layers`; a Result writes the first three, shapes
  with `expression`, CC lanes with `cc` and reads them in `ctx.ccLanes` and `qvz.ccAt`.
- `qvz.chordName`, `qvz.keyOf`, `qvz.noteName`, `qvz.patternNotes` and `qvz.sketch` (data kept
  in the sketch).

## Laying out a big tool as an instrument

A tool with many settings reads best as an instrument panel rather than a long list:

- Tabs: `{type: 'tab', label: 'Shape'}` starts a tab; the controls after it belong to it, and the
  panel shows a tab strip. All tabs share one `state`.
- Rows of knobs: `{type: 'row', label: 'Envelope', controls: [knob, knob, knob, knob]}` puts up to
  8 knobs (or toggles, pills, buttons, short labels) side by side; `grow` gives one more room.
  Sliders, pads, curves, canvases and headings always take a line of their own.
- Value units and formats: `unit: 'ms'`, `format: 'note'` (60 reads C5), `'percent'`, `'signed'`
  or `'int'`, `decimals: 1`, and `labels: {'0': 'Off'}`. The user can type a value on a knob.
- One primary button: `{type: 'button', style: 'primary'}` is filled with the accent; only the
  first counts. `style: 'quiet'` shows only its words; `icon: 'dice'` adds an icon (dice, undo,
  redo, play, plus, minus, clear, copy, paste, star).
- Coloured sections: `{type: 'label', label: 'Tone', style: 'heading', color: 'teal'}` gives its
  section a coloured band; tabs take a `color` too.
- The panel accent and width: `panel: {accent: 'amber', width: 'wide'}` colours knobs and the
  primary button and makes the panel 600 pixels wide (otherwise it is 300 to 460, as wide as
  its title, captions and pills need, and 600 for a row of knobs that needs more).
- Order it like an instrument: the sound-shaping controls first, in tabs or sections; the rarely
  used ones in a folded section; the one primary action last; a short `status` that says what the
  tool did ("12 notes, 3 chords").

## Rules a script keeps

)MD"
    R"MD(- Pure functions of their input. The same `state`, `ctx` and event must give the same Result:
  keep no notes in globals between calls (the next call may see another sketch), and remember
  things in `state` (with `set`), `qvz.sketch` or `qvz.store`.
- The selection: act on `qvz.target(ctx)` (the selected notes, else all) so the user can aim a tool
  with the mouse; say so in `status` when nothing is selected.
- The budget: a call has 2 seconds and 64 MB (and a 256 KB stack). Past the time it stops with
  "took longer than 2 s - stopped"; keep previews well under 150 ms or the panel says
  "(slow preview: ... ms)". Big loops over notes are fine; big loops inside loops are not.
- Repeatable randomness: use `qvz.random(seed)`, never `Math.random()`, and take the seed from a
  control (a "New Variation" button's press count works), so a preview and its Apply agree.
- Grid and scale: place notes on `ctx.grid.step` (`qvz.snapToGrid`) and in the roll's key
  (`qvz.snapToScale`, `qvz.inScale`; `ctx.scale`). Under another tuning, `ctx.tuning` gives the
  pitch grid; a note's `pitch` and `micro` are stored without it.
- Beats and note fractions: `start` and `length` are beats of the open pattern; every `t` of a
  note's curves, LFOs and chop is a fraction 0..1 of the note; CC lane points are in beats.
- Copies with `from`: `add: [{from: n.id, start: n.start + 4}]` copies a note with its curves,
  LFOs, chop and colours; building a copy by hand loses what you did not copy.
- No file system, network or timers: there is no `require`, `fetch`, `setTimeout` or file access.
  Read a file through `import`, write one through `save`, text through `clipboard`.
- Errors thrown as Error: `throw new Error('Select at least two notes')`. The first line reaches the
  user, the whole message and its stack the log. A bad entry of a Result is skipped and logged; the
  rest still applies, so check your ids.

## Versions and qvz.has

`qvz.api` is 2 in this version. Set the manifest's `api` to the lowest level your extension needs:
1 for the classic controls and results, 2 when it uses anything of the level 2 list above. Inside
one level, ask for single features before using them: `if (qvz.has('controls.canvas')) ...`.
`qvz.has` knows exactly the names of `Feature` in qvz.d.ts (case-sensitive) and says false for
anything else, so a script can fall back to a simpler panel on an older version.

## Sharing and updates

- Zip the folder and share the zip; the receiver installs it with Install from Zip and reviews it
  before it runs.
- Releases reviewed by Corvantis are listed in the Library's Browse Online view with the SHA-256 of
  their zip; Quirkstave installs a download only when its SHA-256 matches.
- An update keeps a turned-on extension on only when all hold: the online index lists the new
  files as a release of that id, the entry is not withdrawn, and the new manifest asks for no new
  permission ("A release Corvantis reviewed, so it stays on."). Anything else waits for review.
- The Library shows an update on the card of an installed extension when the index lists a newer
  version; a release whose `api` is above 2 is offered only to a newer Quirkstave. A release can be
  withdrawn; its card then says why, and it is no longer offered as an update.
- Raise `version` for every release, keep the `id`, and keep old presets working: the panel
  remembers values by control id, a preset file (.qvzpreset) names the extension and tool ids, and
  a user's shortcut and star are kept by id, so rename ids only with care.
- Data a script keeps with `qvz.sketch` travels with the sketch; `qvz.store` stays on the machine.
  Read old data defensively: a new version may meet what an older one wrote.

## Checking your work

1. Turn on Developer Mode, put the folder in the Extensions folder and turn it on once.
2. Open the tool or run the command; watch the notice and the status line. Use `qvz.log` and
   read File > Extensions > "Extension Errors and Messages...".
3. Try it with nothing selected, one note, a chord, hundreds of notes, the key off and on, a
   triplet grid and a pattern that does not start at beat 0.
4. Apply, then Undo: one undo step should take the whole change back. Cancel should leave nothing.
5. Reopen the panel: it should show the last values, and its first preview (event "open") should
   give the same notes as before.
6. Keep every preview fast; the log names slow ones with their times.
7. Check what you return: log `JSON.stringify(result).length` for a big Result, look for
   "SKIPPED" lines (an entry was refused, with the reason), and try a Result with a wrong id.
8. Before sharing, install your own zip with Install from Zip on a clean Extensions folder, review
   it as a user would and run it once more.
)MD";

// Three raw literals stand side by side and the compiler joins them into one string. Each break
// falls right after a line's newline, between two declarations; anywhere else it would be easy to
// lose a newline and run two lines together. The TS delimiter is needed because the text itself
// holds a closing parenthesis followed by a quote, as in "tempo (the DAW sets it)", which would
// end a raw string without a delimiter. Backslashes reach the reader as typed, so the \"wobble\"
// message keeps them. The guide sends its reader here for the Feature names, so that type must
// keep its name.
const char* const declarations =
    R"TS(// qvz.d.ts - the Quirkstave extension script API, level 2.
//
// A script runs in a JavaScript engine of its own (no modules, no timers, no files, no network). It
// sees the sketch only through the Context handed to each call and the qvz functions below, and it
// changes the sketch only through the Result it returns. Everything crosses as JSON text: functions
// and undefined members are dropped, NaN and infinities become null, a value with a cycle or a BigInt
// (or more than 16 MiB of JSON) arrives as nothing. Keys a Result does not know are ignored.
// Objects the program makes keep their keys in the order given here; optional keys are left out
// rather than written as null, and flags that can only be true are written only when true.

/** A position or a length in beats of the open pattern: its own beat 0, not the song's. */
type Beats = number;

/** A point of a pressure, slide or pan curve. Read: t and v only (no handles). Written: both
    clamped to 0..1, stable-sorted by t, at most 4,096 points kept. */
interface LanePoint {
  t: number; // 0..1 across the note
  v: number; // 0..1; slide and pan are centred at 0.5
}

/** A point of a drawn curve: an LFO's or layer's shape and envelopes, a chop envelope, the value of
    a curve control. Handles are offsets from the point; a missing handle counts 0. */
interface CurvePoint {
  t: number; // 0..1 (a curve control's points: 0..1 along the curve)
  v: number; // a wave -8..8 (one cycle, usually -1..1); an envelope's level; a curve control min..max
  inX?: number; inY?: number; // read only when not zero; written inX -1..0, inY -8..8
  outX?: number; outY?: number; // read only when not zero; written outX 0..1, outY -8..8
}

/** A wave or envelope as a Result writes it: a shape name, or at least two points (objects with
    t and v - or x and y - or [t, v] pairs). At most 512 points are read; t is clamped to 0..1 and
    v to -8..8; the points are stable-sorted by t. Names (any case; "-" and blanks read as "_"):
    sine, triangle, saw, square, pluck, dome, pulse, flat, fade_in, fade_out, decay, swell, tent,
    and also sin, tri, sawtooth, ramp, pluck_down, pulse25, sine_unipolar, none, constant, rise,
    ramp_up, fall, ramp_down, env_decay, env_swell, env_triangle, soft_fade_in, env_fade_in. An
    unknown name is refused: "<prefix>: no shape called \"wobble\" (sine, triangle, saw, square,
    pluck, dome, pulse, flat, fade_in, fade_out, decay, swell, tent - or points)". */
type WaveShape = string | CurvePoint[] | { x: number; y: number }[] | [number, number][];

/** A point of a note's pitch curve, relative to the note's pitch. Written: t 0..1, semi -96..96,
    inX -4..0, inY -96..96, outX 0..4, outY -96..96; at most 4,096 points, then sorted by t. An empty
    list also removes every pitch LFO; LFO and chop anchors follow the new points by time. */
interface PitchPoint {
  t: number; // 0..1 across the note
  semi: number; // semitones above (+) or below (-) the note's pitch
  inX?: number; inY?: number; outX?: number; outY?: number; // all four, or none when all are 0
  broken?: true; // the handles move separately
  auto?: true; // a point the program placed itself (an end marker)
}

/** A pitch LFO of a note, read and written alike. Times are fractions of the note. */
interface Lfo {
  t0?: number; // span start 0..1, default 0
  t1?: number; // span end 0..1, default 1; more than 0.01 after t0
  cycles?: number; // 0.05..2000, default 2; cycles x shape points at most 100,000
  depth?: number; // semitones, above 0 up to 48, default 1
  shape?: WaveShape; // one cycle of the wave, default "sine"
  depthEnv?: WaveShape; // depth over the span, default flat 1
  speedEnv?: WaveShape; // speed over the span, default flat 1
  tied?: boolean; // the wave starts and ends on the curve; default true
  speedAnchor?: "start" | "end" | "both"; // where the speed envelope is pinned; default "start"
}

/** An LFO on one of the note's expression lanes. */
interface LaneLfo {
  lane?: "pressure" | "slide" | "pan"; // exact lower case; default "pressure"
  t0?: number; t1?: number; // as for Lfo
  cycles?: number; // 0.05..2000, default 2
  depth?: number; // 0..1 of the lane, above 0 up to 1, default 0.25
  shape?: WaveShape; depthEnv?: WaveShape; speedEnv?: WaveShape; // as for Lfo
  tied?: boolean; // default true
}

/** One expression shape laid on the note (read only; write shapes with Result.expression). */
interface Layer {
  group: number; // notes sharing one shape share the group
  target: "pressure" | "slide" | "pan" | "velocity";
  combine: "scale" | "add" | "replace";
  spread: "same" | "phrase" | "pitch";
  depth: number; cycles: number;
  shape: CurvePoint[]; depthEnv: CurvePoint[]; speedEnv: CurvePoint[];
  fit: "stretch" | "time";
  length?: Beats; loop?: boolean; atEnd?: boolean; // only with fit "time"
  anchor: "bottom" | "middle" | "top";
  direction: "both" | "boost" | "cut";
  byOrder?: boolean; perStack?: boolean; // only with spread "pitch"
  from: number; to: number; // this note's part of the group's phrase, 0..1
}

/** The note played as slices. Read: present only while the note's chop is on. */
interface Chop {
  mode?: "slices" | "rhythm"; // read; a "rhythm" chop (made in the Chop dialog) can't be written
  slices?: number; // 2..256, rounded half away from zero; default 4
  gap?: number; // 0..1 of each slice, default 0.1
  t0?: number; t1?: number; // the chopped span 0..1 of the note, t1 more than 0.01 after t0
  followCurve?: boolean; // default true
  exprWhole?: boolean; // expression runs across the whole note; default true
  speedEnv?: WaveShape; // slice speed across the span (0.05..4 used), default flat 1
  velocityEnv?: WaveShape; gapEnv?: WaveShape; // default flat 1
}

/** A note of the open pattern (ctx.notes) or of another pattern (qvz.patternNotes). */
interface Note {
  id: number; // the note's id in its pattern
  pitch: number; // MIDI note 0..127 as stored; no tuning applied (see ctx.tuning)
  micro: number; // fine offset in semitones -0.999..0.999
  start: Beats; // 0..100,000
  length: Beats; // 1/64 (0.015625)..10,000
  velocity: number; // 1..127
  release: number; // release velocity 0..127
  channel: number; // output channel 0..15; 0 = automatic
  selected: boolean; // selected in the roll (always false from qvz.patternNotes)
  ghost: boolean; // a guide note: drawn faintly, plays nothing
  solo: boolean; // while any note is soloed only soloed notes play (read only)
  pitchPoints: PitchPoint[];
  pressure: LanePoint[]; slide: LanePoint[]; pan: LanePoint[];
  color: Color | null; // "#rrggbb" of its own colour; null = follows the roll's design
  colorEnd?: Color; // only when the note is a two-colour gradient
  lfos: Lfo[]; // pitch LFOs, in stored order
  laneLfos: LaneLfo[];
  layers: Layer[]; // expression shapes (read only)
  chop: Chop | null;
}

/** What an update or add entry may write; a key left out keeps its value (a new note starts at
    pitch 60, start 0, length 1, velocity 100 in the roll's current design). Numbers are clamped as
    Note gives them; a lane given as anything but an array is emptied. */
interface NoteFields {
  pitch?: number; micro?: number; start?: Beats; length?: Beats;
  velocity?: number; release?: number; channel?: number; ghost?: boolean;
  pitchPoints?: PitchPoint[]; // anything but an array (null too) leaves the curve as it is
  pressure?: LanePoint[] | null; slide?: LanePoint[] | null; pan?: LanePoint[] | null;
  color?: Color | null; // "#rrggbb" gives the note its own colour; null returns it to the design
  colorEnd?: Color; // with color only: the gradient's second colour
  lfos?: Lfo[] | null; // replaces every pitch LFO (null or [] removes them); at most 32
  laneLfos?: LaneLfo[] | null; // replaces every lane LFO; at most 32
  chop?: Chop | null | false; // null or false removes the chop
  from?: number; // add only: start as a copy of this note (its LFOs, chop and colours too)
}
// Handing back lfos, laneLfos or chop exactly as read leaves them untouched. Over one Result the
// LFOs may ask for at most 2,000,000 cycles x shape points in all; a note beyond that is skipped.

/** One expression shape across a group of notes, made exactly as the Expression tool makes one;
    it replaces the notes' earlier shapes on that target. */
interface ExpressionShape {
  notes: number | "added" | (number | "added")[]; // note ids; "added" = this Result's new notes
  target?: "pressure" | "slide" | "pan" | "velocity"; // default "pressure"
  remove?: boolean; // take the shapes on target off again (velocity gets its old value back)
  combine?: "scale" | "add" | "replace"; // default "replace"
  spread?: "phrase" | "same" | "pitch"; // across the notes as one phrase (default), on each note
                                        // alike, or low to high by pitch; velocity: "same" = phrase
  depth?: number; // 0..1, default 1 (refused outside)
  cycles?: number; // 0.25..128, default 1
  shape?: "flat" | "swell" | "pluck" | "arch" | WaveShape; // the tool's presets; default "swell"
  depthEnv?: WaveShape; speedEnv?: WaveShape; // default none
  fit?: "stretch" | "time"; // default "stretch"
  length?: Beats; // fit "time" only: one cycle, 1/64..64, default 0.25
  loop?: boolean; atEnd?: boolean; // fit "time" only
  anchor?: "bottom" | "middle" | "top"; // default "bottom"
  direction?: "both" | "boost" | "cut"; // default "both"
  byOrder?: boolean; perStack?: boolean; // spread "pitch" only
}

/** A CC automation lane of the open pattern. Points are in beats. */
interface CcLane {
  id: number;
  cc: number | "pitchBend" | "aftertouch" | null; // null = a learned synth parameter
  param?: number; // with cc null: the parameter slot
  name: string; // its own name, else the controller's
  channel: number; // 0 = all 16 channels, else 1..16
  color: Color;
  default: number; // 0..1
  truncated?: true; // its points were cut: at most 20,000 a lane, 100,000 over all lanes
  points: { beat: Beats; v: number; inX?: number; inY?: number; outX?: number; outY?: number }[];
  lfos: { start: Beats; end: Beats; cycles: number; depth: number }[];
}

/** One entry of Result.cc: writes a lane, makes one, renames one or removes one. */
interface CcEntry {
  lane?: number; // an existing lane's id; wins over cc ("no lane 7" when there is none)
  cc?: number | "pitchBend" | "aftertouch"; // picks the first lane with that controller, else a
                                            // new lane (new lanes need cc 0..119; at most 64)
  remove?: boolean; // take the lane out; nothing else is read
  name?: string; // at most 64 characters
  channel?: number; // 0..16, 0 = all
  points?: { beat: Beats; v: number; inX?: number; inY?: number; outX?: number; outY?: number }[];
  // beat 0..1,000,000; v clamped to 0..1; inX -64..0, inY -1..1, outX 0..64, outY -1..1;
  // at most 20,000 points; others are skipped without a message
  range?: { start: Beats; end: Beats }; // write only inside it: the lane keeps its points outside,
                                        // and lane LFOs reaching into it are dropped
}

)TS"
    R"TS(/** The script's view of the sketch, built when a command runs or a tool panel opens. All of a
    tool's previews see the one taken when its panel opened; Apply sees it again with applying. */
interface Context {
  api: number; // 2
  notes: Note[]; // every note of the open pattern, in order
  selection: number[]; // ids of the selected notes
  tempo: number; // BPM; 120 without a processor
  clicked?: { note: number; beat: Beats; pitch: number }; // a note-menu entry's right-clicked note
  synth?: { name: string; hosted: boolean; output: "mpe" | "pitchWheel" }; // name "" when built in
  playhead: Beats; // where Play starts
  playing: boolean;
  playPosition: Beats; // the moving play position
  range: { on: boolean; start: Beats; end: Beats }; // the red range on the ruler
  meter?: { num: number; den: number };
  grid: { step: Beats; snap: boolean; triplet: boolean }; // step 0.25 = four lines a beat
  scale: { on: boolean; root: number; name: string; pitchClasses: number[] };
  // root 0 = C .. 11 = B; name one of "Major (Ionian)", "Natural Minor", "Dorian", "Phrygian",
  // "Lydian", "Mixolydian", "Locrian", "Harmonic Minor", "Melodic Minor", "Pentatonic Maj",
  // "Pentatonic Min", "Blues"; pitchClasses from the root up, not sorted (D major: 2,4,6,7,9,11,1)
  tuning: { stepSemis: number; edo: number }; // 1 and 12 for 12-TET; 0.5 and 24 for 24-EDO
  loop: { on: boolean; start: Beats; end: Beats }; // end: the loop's, else the song in whole bars
  rows: { [pitch: string]: { name: string | null; color: Color | null } }; // named or coloured rows
  ccLanes: CcLane[];
  patterns?: { id: number; name: string; length: Beats; current: boolean }[];
  pattern?: number; // the open pattern's id
  view: { start: Beats; end: Beats; low: number; high: number }; // what the roll shows
  bendRange: number; // semitones; 48 without a processor
  selectionRange?: { start: Beats; end: Beats; low: number; high: number }; // with a selection
  applying?: boolean; // true in a tool's Apply run
}

/** What a command's run or a tool's preview returns (or nothing). Each entry stands on its own: a
    bad one is skipped (the first five are logged as "SKIPPED ...") and the rest applied. The note
    keys and cc land as one undo step; a preview applies update, add, expression, cc and select
    only, and starts from the notes as they were. */
interface Result {
  update?: ({ id: number } & NoteFields)[]; // at most 20,000; unknown ids are skipped
  add?: NoteFields[]; // at most 20,000
  remove?: number[]; // note ids; a command and Apply only, never a preview
  select?: number | "added" | (number | "added")[]; // becomes the selection
  expression?: ExpressionShape[]; // at most 64
  cc?: CcEntry[]; // at most 64
  toast?: { title?: string; text?: string }; // title 120, text 300 characters; replaces the
                                              // "<name>: n notes changed" toast
  save?: { name?: string; data?: string | number[] }; // the user picks where; name default
                                                       // "export.txt"; bytes 0..255, at most 64 MB
  status?: string; // a tool's status line, first 200 characters
  set?: State; // changes panel controls without a new preview (buttons are skipped)
  draw?: { [canvasId: string]: Shape[] }; // replaces a canvas control's drawing
  // The keys below change things outside the notes, from a command or a tool's Apply only; none
  // of them is undone with the notes. One toast sums up what changed and what did not.
  playhead?: Beats; // 0 up to (not including) 1,000,000
  range?: { start?: Beats; end?: Beats } | null; // the red range; null clears it; end after start
  tempo?: number; // 20..999 BPM, in the standalone program only ("tempo (the DAW sets it)")
  meter?: { num?: number; den?: number }; // num 1..32, den 1, 2, 4, 8, 16 or 32 (else 4); not
                                          // while playing ("meter (not while playing)")
  loop?: { on?: boolean; start?: Beats; end?: Beats }; // at least one beat; not while a DAW plays
  scale?: { on?: boolean; root?: number; name?: string }; // the roll's key: root modulo 12, name as
                                                          // Context.scale.name (any case), on
                                                          // true when left out
  patterns?: { name?: string; length?: Beats; notes?: NoteFields[]; open?: boolean }[];
  // new Playlist patterns: at most 64, 20,000 notes each, 100,000 in all; name 60 characters;
  // length default 4, raised to the last note in whole 4-beat steps; the first with open is opened
  rows?: { [pitch: string]: { name?: string | null; color?: Color | null } | null };
  // "0".."127": name at most 40 characters; a colour recolours the row's notes; null removes
  clipboard?: string; // put on the system clipboard, at most 1,048,576 characters
}

/** A shape of a canvas control's drawing, in the canvas's units (x to the right, y upward from
    the bottom edge); radii, widths and text sizes are pixels. At most 4,000 shapes are drawn.
    Playback lighting: while the pattern plays (or Hear runs) a shape whose when holds the play
    position is lit, drawn at full alpha with litFill and litStroke (else its colours brightened),
    and a "playhead" shape draws a moving bar - without running the script. */
interface Shape {
  type: "rect" | "line" | "circle" | "path" | "text" | "playhead"; // anything else draws nothing
  x?: number; y?: number; // rect: bottom-left corner; circle: centre; text: anchor
  w?: number; h?: number; // rect: width to the right, height upward
  x1?: number; y1?: number; x2?: number; y2?: number; // line
  r?: number; // circle radius in pixels, 0.5..200, default 4
  points?: [number, number][]; closed?: boolean; // path: at least 2, the first 2,000 used
  text?: string; size?: number; bold?: boolean; // text: 120 characters, size 8..32 (default 11)
  align?: "left" | "right" | "centre"; // text: starts at, ends at or is centred on the anchor
  start?: Beats; end?: Beats; // playhead: the beat span across the canvas's width
  fill?: Color; stroke?: Color; // a rect or circle without either is filled with the accent;
                                // a line without stroke is muted; a bare path is an accent outline
  color?: Color; // text and playhead colour, default "ink"
  width?: number; // stroke width in pixels 0.5..12, default 1.5 (also the playhead bar)
  alpha?: number; // 0..1, default 1 (a playhead 0.9); ignored while lit
  when?: [Beats, Beats]; // lit while start <= play position < end
  litFill?: Color; litStroke?: Color;
}

/** The third argument of a tool's preview: why it runs. */
interface PreviewEvent {
  type: "open" | "change" | "button" | "preset" | "pointer" | "apply";
  id?: string; // change, button, pointer: the control
  phase?: "down" | "drag" | "up"; // pointer; drags arrive coalesced, the newest position only
  x?: number; y?: number; // pointer, in the canvas's units, clamped to its range
  button?: "left" | "right";
  shift?: boolean; alt?: boolean;
}

/** A control shows only while every key holds: the value of that control id equals the given
    value, one of an array's values, or none of { not: ... }. Booleans compare as booleans, strings
    exactly, numbers within 1e-9; an id without a value reads as false, 0 and "". */
type ShowIf = { [controlId: string]: boolean | number | string | (boolean | number | string)[]
  | { not: boolean | number | string | (boolean | number | string)[] } };

/** How a slider or knob writes its number (and reads a typed one back). */
interface ValueLook {
  unit?: string; // after the number, at most 12 characters ("%" directly, others after a space)
  format?: "note" | "signed" | "percent" | "int"; // 60 reads C5; +3; 0.25 reads 25%; whole numbers
  decimals?: number; // 0..3; default from step (plain format with no step: 2)
  labels?: { [value: string]: string }; // words for values, e.g. { "0": "Off" }; 64, 24 characters
}

/** A colour. Notes and rows: "#rrggbb". Canvas shapes: "accent", "ink", "muted", "faint", "line",
    "edge", "well", "red", "amber", "blue", "#rrggbb" or "#rrggbbaa". Panel accent, tab and
    heading colours: "accent", "blue", "amber", "red", "green", "purple", "teal", "pink", "ink",
    "muted" or "#rrggbb" (softened to stay readable). Names ignore case. */
type Color = string;

/** One control of a tool's panel. Value controls need an id; at most 200 controls are read. */
interface Control extends ValueLook {
  type: "slider" | "knob" | "pills" | "toggle" | "choice" | "text" | "button" | "label" | "tab"
    | "row" | "xy" | "curve" | "canvas"; // any other type is left out
  id?: string; // the key of its value in State (all tabs share one State)
  label?: string; // caption, default the id ("Tab" for a tab, at most 40 characters)
  hint?: string; // tooltip (not on buttons)
  showIf?: ShowIf;
  value?: unknown; // initial value; the panel's last values replace it when it opens again
  grow?: number; // inside a row: share of its width, 0.25..8, default 1
  min?: number; max?: number; step?: number; // slider, knob (default 0, 1, 0 = continuous); curve
  bipolar?: boolean; // knob: drawn from the middle
  options?: string[]; // pills, choice: at most 64, 60 characters each; none = left out
  placeholder?: string; maxLength?: number; // text: shown while empty; 1..4000, default 500
  text?: string; // button: its words; label: a second, smaller line
  icon?: "dice" | "undo" | "redo" | "play" | "plus" | "minus" | "clear" | "copy" | "paste" | "star";
  style?: "primary" | "quiet" | "heading" | "note"; // button: the one filled main action, or text
                                                    // only; label: "heading" starts a section
  folded?: boolean; // heading: the section starts closed
  color?: Color; // heading and tab colour
  controls?: Control[]; // row: up to 8 side by side (no sliders, xy, curves, canvases or headings)
  xMin?: number; xMax?: number; yMin?: number; yMax?: number; // xy and canvas units (0..1)
  xStep?: number; yStep?: number; xLabel?: string; yLabel?: string; // xy; yLabel also curve
  height?: number; // xy 80..220 (130), curve 80..260 (130), canvas 80..320 (160) pixels
  snap?: boolean; xDivisions?: number; // curve: snap dragged points (default when step > 0);
                                       // vertical grid lines 1..64, default 8
  topLabel?: string; bottomLabel?: string; // curve
}

/** The panel's values by control id: a number (slider, knob), an index (pills, choice), a
    boolean (toggle), a string (text), a press count (button), { x, y } (xy), CurvePoint[] (curve)
    or whatever the script keeps there with set (canvas). */
type State = { [controlId: string]: unknown };

/** A Standard MIDI File event. Read: tick rounded, keys as listed, channel events 1..16. Written:
    each key clamped, a missing key takes the default shown; events are sorted by tick (stable). */
interface MidiEvent {
  tick: number; // from the start of its track; a negative one is written at 0
  type: "noteOn" | "noteOff" | "pitchBend" | "cc" | "program" | "pressure" | "polyPressure"
    | "tempo" | "timeSignature" | "trackName"; // anything else: "unknown event type '...' (...)"
  note?: number; // noteOn, noteOff, polyPressure: 0..127, default 60
  velocity?: number; // noteOn 0..127 default 100; noteOff default 0 (a noteOn of 0 reads as noteOff)
  cc?: number; // cc: 0..127, default 7
  value?: number; // pitchBend 0..16383 (8192 = centre, the default); cc, program, pressure,
                  // polyPressure 0..127, default 0
  bpm?: number; // tempo: 1..999, default 120
  num?: number; den?: number; // timeSignature: 1..64, default 4/4; den written as a power of two
  text?: string; // trackName: at most 127 bytes of UTF-8
  channel?: number; // channel events: 1..16, default 1; tempo and meta events have none
}

)TS"
    R"TS(/** What qvz.midi.read gives. */
interface MidiFile { ppq: number; format: number; tracks: MidiEvent[][] }

/** A command's import file (when it declares import). */
interface ImportFile {
  name: string; // the file's name, no folder
  text?: string; // the whole file as text (at most 20 MB)
  bytes?: number[]; // with binary: one number 0..255 per byte (at most 4 MB)
}

/** A preset shown in the tool's Presets menu (files in presets/*.json are added after these). */
interface Preset { name: string; values: State }

/** The names qvz.has knows at this level. */
type Feature = "ctx.grid" | "ctx.scale" | "ctx.loop" | "ctx.view" | "ctx.bendRange" | "ctx.tuning"
  | "ctx.selectionRange" | "midi.read" | "import.binary" | "result.select" | "result.status"
  | "controls.choice" | "controls.text" | "controls.label" | "controls.button" | "controls.xy"
  | "controls.curve" | "controls.hint" | "random" | "chords" | "target" | "scale.snap" | "grid.snap"
  | "curveAt" | "autoReload" | "log.file" | "controls.curve.range" | "controls.curve.step"
  | "controls.curve.bezier" | "controls.xy.step" | "controls.showIf" | "tool.presets"
  | "tool.remembers" | "tool.sections" | "tool.hear" | "note.channel" | "note.color" | "note.lfos"
  | "note.chop" | "note.layers" | "entry.noteMenu" | "tool.event" | "result.tempo" | "result.meter"
  | "result.loop" | "result.scale" | "result.patterns" | "result.clipboard" | "result.set"
  | "result.draw" | "ctx.patterns" | "patternNotes" | "clipboard.read" | "controls.canvas"
  | "draw.when" | "draw.playhead" | "noteName" | "ctx.rows" | "result.rows" | "permissions.clipboard"
  | "ctx.range" | "ctx.playPosition" | "note.ghost" | "note.solo" | "ctx.clicked" | "ctx.synth"
  | "result.playhead" | "result.range" | "chordName" | "keyOf" | "sketch.store" | "note.lfos.write"
  | "note.laneLfos.write" | "note.chop.write" | "result.expression" | "controls.tabs" | "controls.row"
  | "controls.knob" | "controls.color" | "controls.unit" | "controls.buttonStyle" | "tool.panel"
  | "ctx.ccLanes" | "ccAt" | "result.cc";

declare const qvz: {
  api: number; // 2, this program's API level

  /** True for exactly the names of Feature (case-sensitive). Ask before using something newer. */
  has(feature: Feature | string): boolean;

  /** Registers a command: it runs once from a menu, the Library, a shortcut or (noteMenu) a note's
      right-click menu. Throws TypeError "expects one object", "needs an id" or "a command needs
      run(ctx)". The same id registered again replaces the entry. */
  command(entry: {
    id: string; title?: string; // title defaults to the id
    noteMenu?: boolean;
    import?: string; // a file pattern ("*.json", "*.mid;*.midi"): the user picks a file first
    binary?: boolean; // the file arrives as bytes instead of text
    run(ctx: Context, file?: ImportFile): Result | void;
  }): void;

  /** Registers a tool: a panel whose preview runs on every change; Apply runs it once more with
      ctx.applying and event "apply". Throws "a tool needs preview(state, ctx)" without preview. */
  tool(entry: {
    id: string; title?: string; noteMenu?: boolean;
    controls?: Control[];
    presets?: Preset[];
    panel?: { accent?: Color; width?: "wide" }; // "wide": 600 pixels (normal 300..460)
    preview(state: State, ctx: Context, event: PreviewEvent): Result | void;
  }): void;

  /** A notice over the roll, titled "<extension name>: " + title (120 characters; text 300). */
  toast(title: string, text?: string): void;
  /** A line "<extension name>: ..." in the extensions log; objects as JSON (600 bytes each),
      the line at most 500 characters. console.log does the same. */
  log(...values: unknown[]): void;

  /** The sounding pitch of a note of the open pattern at a beat: pitch + micro + its curve, in
      semitones; 0 for an unknown note. TypeError "pitchAt(noteId, beat)". */
  pitchAt(noteId: number, beat: Beats): number;
  /** A lane's value 0..1 at a beat with the note's expression shapes applied; 0 for an unknown
      note. TypeError "laneAt(noteId, 'pressure'|'slide'|'pan', beat)". */
  laneAt(noteId: number, lane: "pressure" | "slide" | "pan", beat: Beats): number;
  /** A CC lane's value 0..1 at a beat, also past the points the context lists; 0.5 for an unknown
      lane. TypeError "ccAt(laneId, beat)". */
  ccAt(laneId: number, beat: Beats): number;
  /** The notes of another pattern (ids from ctx.patterns), selected false; [] for an unknown id. */
  patternNotes(patternId: number): Note[];
  /** The row's name as the roll shows it: the user's row name, else the note name; pitch clamped
      to 0..127. */
  noteName(pitch: number): string;
  /** The roll's chord name for pitches or notes (the first 4,096; pitches outside 0..127 are
      skipped); an inversion names its bass ("Cmaj/E"); "" for none. TypeError "chordName(pitches)". */
  chordName(pitches: (number | { pitch: number })[]): string;
  /** The most likely key of the pitches or notes, or null for none. TypeError "keyOf(pitches)". */
  keyOf(pitches: (number | { pitch: number })[]):
    { root: number; mode: "major" | "minor"; name: string; confidence: number } | null;
  // root 0..11, name "D minor", confidence 0..1

  /** A repeatable random generator: the same seed gives the same values in [0, 1) (mulberry32);
      a seed of 0, NaN or none counts as 1. */
  random(seed: number): () => number;
  /** The selected notes of the context, else all its notes. */
  target(ctx: Context): Note[];
  /** Notes grouped by start: a note joins a group when it starts at most window (default 0.05)
      beats after the group's first note; sorted by start, then pitch. */
  chords(notes: Note[], window?: Beats): Note[][];
  /** Whether the rounded pitch is in the roll's key; true when the key display is off. */
  inScale(pitch: number, ctx: Context): boolean;
  /** The nearest pitch in the key (a tie goes down); the rounded pitch when the key is off. */
  snapToScale(pitch: number, ctx: Context): number;
  /** A drawn curve's value at t (its points sorted by t, handles honoured); 0 for no points. */
  curveAt(points: CurvePoint[], t: number): number;
  /** The beat rounded to ctx.grid.step (0.25 without a grid). */
  snapToGrid(beat: Beats, ctx: Context): Beats;

  /** Data kept inside the sketch, per extension: saved and opened with it, not undone.
      Keys keep only a-z A-Z 0-9 _ - (64 characters). All keys of an extension together at most
      256 KB (RangeError "qvz.sketch is limited to 256 KB per extension per sketch"); the sketch
      2 MB over all extensions (RangeError "this sketch's extension data is full (2 MB)"). */
  sketch: {
    get(key: string): unknown; // undefined when absent
    set(key: string, value: unknown): void; // null or undefined removes the key
  };
  /** Data kept in a file of the extension's own, across sketches; 1 MB in all (RangeError "store
      is limited to 1 MB (this value is N KB)"). Storing null makes get give undefined. */
  store: {
    get(key: string): unknown;
    set(key: string, value: unknown): void;
  };
  /** The clipboard's text (the first 1,048,576 characters) - only with "permissions":
      ["clipboard"] in the manifest and while the user's own action runs (a command, a tool's
      button press, Apply); null otherwise. Writing needs no permission: Result.clipboard. */
  clipboard: { read(): string | null };
  /** read: a Standard MIDI File's bytes (file.bytes of a binary import) as ppq, format and tracks.
      TypeError "not a standard MIDI file", "SMPTE-timed MIDI files are not supported", "more than
      2,000,000 events", "midi.read takes an array of bytes (file.bytes)".
      write: the bytes of a Standard MIDI File (for Result.save): 1 to 64 tracks, format 0 for one
      track and 1 otherwise, ppq 24..15360 (default 480), at most 2,000,000 events. TypeError
      "midi.write needs tracks: [[events...]]", "at most 64 tracks", "each track is an array of
      events". */
  midi: { read(bytes: number[]): MidiFile; write(file: { tracks: MidiEvent[][]; ppq?: number }): number[] };
};

/** The same as qvz.log; console has no other method. */
declare const console: { log(...values: unknown[]): void };
)TS";

// The level is 1 because the script below stays with sliders, a curve, a button, presets, update
// and status, and uses nothing from the guide's level 2 list; adding a canvas or a knob there
// means raising it. With "main" left out the script is main.js, which is the path
// builtInExtensionTexts gives it, and the id equals its folder name there. The raw string has no
// delimiter, so a value that ends in a parenthesis right before its quote would close the literal
// early. The line break sits between two members, where JSON allows it; inside a quoted value it
// would be invalid.
const char* const velocityManifest = R"({"id": "velocity-shape", "name": "Velocity Shape", "version": "1.0", "api": 1,
 "category": "Velocity", "description": "The selected notes' velocities follow a drawn curve."}
)";

// Each preview maps a note's start to 0..1 of the time span, reads the curve there and scales the
// result between low and high. With the defaults, notes at beats 0 and 4 get curve values 0.2 and
// 1, so velocities 40 + 80 * 0.2 = 56 and 120. If all notes start together the span is 0 and
// becomes 1, so each reads the curve at 0 and nothing divides by zero. The seed adds 1 to the
// press count because qvz.random treats 0 as 1: without it the first press would repeat the
// unpressed variation. One random value is drawn per note, in list order.
const char* const velocityScript =
    R"JS(// The selected notes' velocities follow a drawn curve across their time span, between the lowest
// and highest velocity, with an optional random variation that New Variation rolls again.
qvz.tool({
  id: 'shape', title: 'Velocity Shape', noteMenu: true,
  controls: [
    {type: 'curve', id: 'curve', label: 'Shape', value: [{t: 0, v: 0.2}, {t: 1, v: 1}]},
    {type: 'slider', id: 'low', label: 'Lowest', min: 1, max: 127, step: 1, value: 40},
    {type: 'slider', id: 'high', label: 'Highest', min: 1, max: 127, step: 1, value: 120},
    {type: 'slider', id: 'random', label: 'Random variation', min: 0, max: 1, step: 0.01, value: 0},
    {type: 'button', id: 'again', label: 'New Variation'}
  ],
  presets: [
    {name: 'Fade In', values: {curve: [{t: 0, v: 0}, {t: 1, v: 1}], low: 20, high: 110, random: 0}},
    {name: 'Human', values: {curve: [{t: 0, v: 0.7}, {t: 1, v: 0.7}], low: 40, high: 120, random: 0.3}}
  ],
  preview: function (state, ctx) {
    var notes = qvz.target(ctx);
    if (!notes.length) return {status: 'No notes'};
    var first = Math.min.apply(null, notes.map(function (n) { return n.start; }));
    var last = Math.max.apply(null, notes.map(function (n) { return n.start; }));
    var span = last - first || 1;
    // The same seed gives the same variation, so the preview and Apply agree.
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

// This one needs level 2: its script draws a canvas, lights shapes with when, moves a playhead
// shape, calls qvz.noteName and styles its button, all of which the guide lists under that level.
// Lowering the number would let a program that knows only level 1 load a script it can't serve,
// instead of refusing it with the message the guide quotes. The id is the extension's own and
// separate from the tool id 'grid' inside the script; presets, shortcuts and remembered values
// hang on these ids, so neither should change once the example is in use.
const char* const gridManifest = R"({"id": "step-grid", "name": "Step Grid", "version": "1.0", "api": 2,
 "category": "Generators", "description": "Draw steps on a grid; they become notes in the roll's key."}
)";

// A cell is one number, row * 16 + column: a click at x 3.4, y 2.7 gives 2 * 16 + 3 = 35. In C
// major row 2 is pitch 64, and with 1/16 steps from beat 4 the note starts at 4 + 3 * 0.25 = 4.75.
// The press decides whether the whole drag paints or erases, and that flag travels in the grid
// with the cells. Each preview starts from the original notes, so all cells become notes anew, and
// without set the next preview would lose the click. Math.min keeps a pointer on the far edge, x
// 16 or y 8, inside the last cell. LENGTHS must follow the order of the pills.
const char* const gridScript =
    R"JS(// A grid of 16 steps and 8 rows in the roll's key, drawn on a canvas. Click a cell to switch it;
// drag to paint. The grid lives in the canvas's own value, kept there with set.
var STEPS = 16, ROWS = 8;
var LENGTHS = [0.125, 0.25, 0.5, 1]; // the step pills: 1/32, 1/16, 1/8, 1/4

function rowPitches(ctx) {
  // The first 8 pitches of the roll's key from its root above middle C.
  var classes = ctx.scale.pitchClasses.length ? ctx.scale.pitchClasses : [0, 2, 4, 5, 7, 9, 11];
  var pitches = [];
  for (var p = 60 + ctx.scale.root; pitches.length < ROWS && p < 128; p++)
    if (classes.indexOf(p % 12) >= 0) pitches.push(p);
  return pitches;
}

function gridOf(state) {
  var g = state.grid;
  if (!g || !Array.isArray(g.cells)) return {cells: [], paint: true};
  return {cells: g.cells.slice(), paint: g.paint !== false};
}

function draw(grid, pitches, step, start) {
  var shapes = [];
  for (var r = 0; r < ROWS; r++) {
    shapes.push({type: 'text', x: -0.15, y: r + 0.5, text: qvz.noteName(pitches[r]), size: 10,
                 align: 'right', color: 'muted'});
    for (var s = 0; s < STEPS; s++) {
      var on = grid.cells.indexOf(r * STEPS + s) >= 0;
      shapes.push({type: 'rect', x: s + 0.06, y: r + 0.06, w: 0.88, h: 0.88,
                   fill: on ? 'accent' : (s % 4 ? 'line' : 'edge'), alpha: on ? 1 : 0.8,
                   when: on ? [start + s * step, start + (s + 1) * step] : undefined});
    }
  }
  // The playhead spans the canvas's whole width, the row names' 1.2 units included.
  shapes.push({type: 'playhead', start: start - 1.2 * step, end: start + STEPS * step, color: 'ink'});
  return shapes;
}

qvz.tool({
  id: 'grid', title: 'Step Grid',
  controls: [
    {type: 'canvas', id: 'grid', xMin: -1.2, xMax: STEPS, yMin: 0, yMax: ROWS, height: 200,
     hint: 'Click a cell to switch it; drag to paint'},
    {type: 'pills', id: 'len', label: 'Step', options: ['1/32', '1/16', '1/8', '1/4'], value: 1},
    {type: 'button', id: 'clear', text: 'Clear', icon: 'clear', style: 'quiet'}
  ],
  preview: function (state, ctx, event) {
    var grid = gridOf(state);
    if (event.type === 'button' && event.id === 'clear') grid.cells = [];
    if (event.type === 'pointer' && event.x >= 0 && event.phase !== 'up') {
      var row = Math.min(ROWS - 1, Math.floor(event.y)), col = Math.min(STEPS - 1, Math.floor(event.x));
      var cell = row * STEPS + col;
      var at = grid.cells.indexOf(cell);
      if (event.phase === 'down') grid.paint = at < 0;
      if (grid.paint && at < 0) grid.cells.push(cell);
      if (!grid.paint && at >= 0) grid.cells.splice(at, 1);
    }
    var pitches = rowPitches(ctx);
    var step = LENGTHS[state.len] || 0.25;
    var from = ctx.selectionRange ? ctx.selectionRange.start : ctx.playhead;
    var start = Math.max(0, qvz.snapToGrid(from, ctx));
    return {
      add: grid.cells.map(function (cell) {
        return {pitch: pitches[Math.floor(cell / STEPS)], start: start + (cell % STEPS) * step,
                length: step};
      }),
      set: {grid: grid},
      draw: {grid: draw(grid, pitches, step, start)},
      status: grid.cells.length + ' steps'
    };
  }
});
)JS";
} // namespace

// Builds the list anew on each call and returns it by value; the strings own their text, so the
// caller may keep or change them freely. The first of each pair is a relative path with forward
// slashes and the second the whole content, with the guide first, then the declarations, then the
// examples. Each example keeps the folder layout that the guide describes, manifest.json beside
// main.js, so its folder can serve as an extension as it stands. The guide mentions qvz.d.ts by
// that name, so a new name here needs a change in the text too. A new constant above reaches
// nobody until it has a pair here.
std::vector<std::pair<juce::String, juce::String>> builtInExtensionTexts ()
{
    // The two long texts are decoded explicitly as UTF-8, so they may hold characters beyond
    // ASCII. The paths and the four example texts convert straight from const char*, a constructor
    // that JUCE means for plain ASCII and that asserts in debug builds on anything else. An
    // accented letter or a typographic dash in an example would therefore need the same
    // CharPointer_UTF8 wrapping as the guide. Both ways read up to the terminating zero, so a text
    // must not contain a zero character or the rest of it would be dropped.
    return {{"AGENTS.md", juce::String (juce::CharPointer_UTF8 (guide))},
            {"qvz.d.ts", juce::String (juce::CharPointer_UTF8 (declarations))},
            {"examples/velocity-shape/manifest.json", velocityManifest},
            {"examples/velocity-shape/main.js", velocityScript},
            {"examples/step-grid/manifest.json", gridManifest},
            {"examples/step-grid/main.js", gridScript}};
}

} // namespace quirkstave
