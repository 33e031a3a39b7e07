#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave::sketchxml
{

/** Every tag and attribute name of the stored forms, pooled once: building an Identifier from text
    locks and searches the global string pool, which a 20,000-note document would do a million
    times. */
struct XmlNames
{
    // clang-format off
#define QS_NAME(n) const juce::Identifier n { #n };
    // Note
    QS_NAME (Note) QS_NAME (Notes) QS_NAME (nn) QS_NAME (mp) QS_NAME (start) QS_NAME (len) QS_NAME (vel)
    QS_NAME (sgrp) QS_NAME (jik) QS_NAME (jif) QS_NAME (jin) QS_NAME (jid) QS_NAME (jim) QS_NAME (och)
    QS_NAME (relVel) QS_NAME (colA) QS_NAME (colB) QS_NAME (colStops) QS_NAME (desDef) QS_NAME (ghosted)
    QS_NAME (solo) QS_NAME (prEd) QS_NAME (slEd) QS_NAME (paEd) QS_NAME (lineW) QS_NAME (opac)
    QS_NAME (ptCol) QS_NAME (wSrc) QS_NAME (wCC) QS_NAME (wRng) QS_NAME (wInv) QS_NAME (exprCol)
    QS_NAME (exprGrad) QS_NAME (exprCCLane)
    QS_NAME (ExprGS) QS_NAME (PP) QS_NAME (PressP) QS_NAME (SlideP) QS_NAME (PanP)
    // points
    QS_NAME (t) QS_NAME (p) QS_NAME (v) QS_NAME (c) QS_NAME (hix) QS_NAME (hiy) QS_NAME (hox) QS_NAME (hoy)
    QS_NAME (broken) QS_NAME (org)
    // pitch and expression LFOs
    QS_NAME (LFO) QS_NAME (t0) QS_NAME (t1) QS_NAME (p0) QS_NAME (p1) QS_NAME (cy) QS_NAME (dp) QS_NAME (tied)
    QS_NAME (perp) QS_NAME (sa) QS_NAME (xe) QS_NAME (ai0) QS_NAME (ai1)
    QS_NAME (SP) QS_NAME (DP) QS_NAME (EP) QS_NAME (GP)
    QS_NAME (ExprLFO) QS_NAME (type) QS_NAME (v0) QS_NAME (v1)
    QS_NAME (ESP) QS_NAME (EDP) QS_NAME (EEP) QS_NAME (EAP)
    // expression layers
    QS_NAME (ExprLayer) QS_NAME (g) QS_NAME (ln) QS_NAME (tg) QS_NAME (ov) QS_NAME (cb) QS_NAME (sp) QS_NAME (ds)
    QS_NAME (ss) QS_NAME (u0) QS_NAME (u1) QS_NAME (lk) QS_NAME (pa) QS_NAME (pl) QS_NAME (h0) QS_NAME (h1)
    QS_NAME (kp) QS_NAME (an) QS_NAME (dr) QS_NAME (vo) QS_NAME (pc) QS_NAME (ft) QS_NAME (lb) QS_NAME (lp)
    QS_NAME (ae) QS_NAME (XS) QS_NAME (XD) QS_NAME (XV) QS_NAME (XG)
    // chop
    QS_NAME (Chop) QS_NAME (mode) QS_NAME (slices) QS_NAME (gap) QS_NAME (curve) QS_NAME (xw) QS_NAME (rs)
    QS_NAME (re) QS_NAME (ra0) QS_NAME (ra1) QS_NAME (rlen) QS_NAME (rrate)
    QS_NAME (CSP) QS_NAME (CVP) QS_NAME (CGP) QS_NAME (CSlice) QS_NAME (CRG) QS_NAME (s) QS_NAME (e)
    // CC lanes
    QS_NAME (CCLanes) QS_NAME (CCLane) QS_NAME (id) QS_NAME (cc) QS_NAME (ch) QS_NAME (name) QS_NAME (color)
    QS_NAME (defVal) QS_NAME (CCP) QS_NAME (CCLFO) QS_NAME (CDP) QS_NAME (CEP)
    // States
    QS_NAME (States) QS_NAME (State) QS_NAME (current) QS_NAME (next)
    // notes document and sketch header
    QS_NAME (QuirkstaveNotes) QS_NAME (format) QS_NAME (app_version) QS_NAME (bpm) QS_NAME (meter)
    QS_NAME (key) QS_NAME (pattern) QS_NAME (scope) QS_NAME (note_count) QS_NAME (tempoBpm)
    QS_NAME (assignWidthSrc)
#undef QS_NAME
    // clang-format on
};

/** The pooled names. Any thread; built on first use. */
const XmlNames& names ();

} // namespace quirkstave::sketchxml
