#pragma once
// Draws one cell of a tiling pattern through the engine's interpreter.
class Gfx;
class GfxTilingPattern;

// Interprets the cell of tPat once with the matrix mat (pattern to device space), so that the
// images it draws reach the output device. Engine thread only.
void DrawPatternCell(Gfx* gfx, GfxTilingPattern* tPat, const double* mat);
