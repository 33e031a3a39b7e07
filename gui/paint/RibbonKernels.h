#pragma once

/** The roll painters' AVX2 forms that plain code calls directly, built in RibbonKernelsAvx2.cpp
    (the AVX2 fills are declared with the fills, in RibbonFillsFour.h). A caller takes them only where
    base/InstructionSet.h chooses AVX2. Any painting thread. Internal to the roll's painters. */
namespace quirkstave::avx2
{
/** The columns of an envelope's discs: each column's half thickness and its lowest and highest
    sample. The arrays run at least seven past the last column read. */
struct DiscColumns
{
    const float *half, *minX, *maxX, *minY, *maxY;
};

/** How far the discs of columns from..to reach at x, above and below, eight columns at a time;
    top and bottom only move outwards. */
void reachOfDiscs (const DiscColumns& columns, int from, int to, float x, float& top, float& bottom) noexcept;
} // namespace quirkstave::avx2
