#include "PatternCell.h"

#include <Gfx.h>
#include <GfxState.h>

// Built without the sanitizer's dynamic type check (see CMakeLists.txt): the engine's library
// exports no type information for its pattern classes.
void DrawPatternCell(Gfx* gfx, GfxTilingPattern* tPat, const double* mat) {
    gfx->drawForm(tPat->getContentStream(), tPat->getResDict(), mat, tPat->getBBox());
}
