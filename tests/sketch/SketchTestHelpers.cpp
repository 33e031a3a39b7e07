#include "tests/sketch/SketchTestHelpers.h"

namespace quirkstave::test
{

NoteData makeFullNote()
{
    NoteData note;
    note.nn = 67;
    note.mp = 0.25;
    note.start = 4.5;
    note.len = 2.0 / 3.0;
    note.vel = 90;
    note.relVel = 30;
    note.sgrp = 3;
    note.jik = 5;
    note.jif = 2;
    note.jin = 3;
    note.jid = 2;
    note.jim = true;
    note.och = 7;
    note.hasCustomColours = true;
    note.colA = 0xFF22C55Eu;
    note.colB = 0xFF3B82F6u;
    note.colStops = { { 0.0f, 0xFF22C55Eu }, { 0.5f, 0xFF3B82F6u }, { 1.0f, 0x0016A34Au } };
    note.desDef = true;
    note.ghosted = note.solo = note.prEd = note.slEd = note.paEd = true;
    note.lineW = 1.5f;
    note.opac = 0.4f;
    note.hasPointColour = true;
    note.ptCol = 0xFF112233u;
    note.wSrc = 7;
    note.wCC = 4;
    note.wRng = 2;
    note.wInv = true;
    note.exprCol = 4;
    note.exprGrad = 2;
    note.exprCCLane = 9;
    note.ExprGS = { { 0.0f, 0xFF000000u }, { 0.75f, 0xFFFFFFFFu } };

    note.PP = { { 0.0, 0.0 },
                { 0.25, 2.0, -0.05, 0.1, 0.05, -0.1, true, false },
                { 1.0, 0.0, 0, 0, 0, 0, false, true } };
    note.PressP = { { 0.0, 0.5 }, { 1.0, 0.75, -0.1, 0.0, 0.0, 0.0, true } };
    note.SlideP = { { 0.5, 0.25 } };
    note.PanP = { { 0.5, 0.6 } };

    PitchLfo lfo;
    lfo.t0 = 0.25;
    lfo.t1 = 1.0;
    lfo.p0 = 2.0;
    lfo.p1 = 0.0;
    lfo.cy = 5.5;
    lfo.dp = 0.75;
    lfo.tied = false;
    lfo.perp = true;
    lfo.sa = 2;
    lfo.xe = true;
    lfo.SP = { { 0.0, 0.0, 0, 0, 0.1, 0.2, true }, { 0.5, 1.0 } };
    lfo.DP = { { 0.0, 1.0, 0, 0, 0.1, 0.0 } };
    lfo.EP = { { 0.0, 1.5 } };
    lfo.GP = { { 0.25, 2.0 }, { 0.5, 2.75, 0, 0, 0.01, 0.0, true, false } };
    note.LFO = { lfo };

    ExpressionLfo expressionLfo;
    expressionLfo.type = 2;
    expressionLfo.t0 = 0.1;
    expressionLfo.t1 = 0.9;
    expressionLfo.v0 = 0.3;
    expressionLfo.v1 = 0.7;
    expressionLfo.ai0 = 0;
    expressionLfo.ai1 = 1;
    expressionLfo.cy = 3.0;
    expressionLfo.dp = 0.25;
    expressionLfo.tied = false;
    expressionLfo.perp = expressionLfo.xe = true;
    expressionLfo.ESP = { { 0.0, -1.0 } };
    expressionLfo.EDP = { { 0.0, 0.5 } };
    expressionLfo.EEP = { { 0.0, 2.0 } };
    expressionLfo.EAP = { { 0.1, 0.3, 0, 0, 0.02, 0.0, true } };
    note.ExprLFO = { expressionLfo };

    ExpressionLayer layer;
    layer.g = 4;
    layer.ln = 3;
    layer.ov = 80;
    layer.cb = 1;
    layer.sp = 2;
    layer.vo = 1;
    layer.pc = 1;
    layer.ds = 1;
    layer.ss = 2;
    layer.dp = 0.5;
    layer.cy = 3.0;
    layer.u0 = 0.25;
    layer.u1 = 0.75;
    layer.ft = 1;
    layer.lb = 0.5;
    layer.lp = layer.ae = layer.lk = true;
    layer.pa = 8.0;
    layer.pl = 4.0;
    layer.h0 = 60.0;
    layer.h1 = 72.0;
    layer.kp = 67.25;
    layer.an = 2;
    layer.dr = 1;
    layer.p0 = 0.1;
    layer.p1 = 0.9;
    layer.XS = { { 0.0, -1.0 } };
    layer.XD = { { 0.0, 0.5 } };
    layer.XV = { { 0.0, 1.0 } };
    note.ExprLayer = { layer };

    note.hasChop = true;
    note.Chop.mode = 1;
    note.Chop.slices = 8;
    note.Chop.gap = 0.2;
    note.Chop.curve = false;
    note.Chop.xw = false;
    note.Chop.CSP = { { 0.0, 1.0 } };
    note.Chop.CVP = { { 0.0, 0.7, 0, 0, 0.1, 0.0 } };
    note.Chop.CGP = { { 0.5, 0.3 } };
    note.Chop.CSlice = { 0.0, 0.5, 1.0 };
    note.Chop.CRG = { { 0.0, 0.5 }, { 0.5, 1.0 } };
    note.Chop.rlen = 2.0;
    note.Chop.rrate = 0.5;
    note.Chop.rs = 0.25;
    note.Chop.re = 1.0;
    note.Chop.ra0 = 1;
    note.Chop.ra1 = 2;

    note.LFO[0].ai0 = 1;
    note.LFO[0].ai1 = 2;
    return note;
}

} // namespace quirkstave::test
