// The trail's copies drawn only where they can change a pixel.
//
// Each of the 15 copies adds its texels, times the level, to the frame, and
// the frame buffer clamps the sum. A copy therefore changes nothing where
// every texel its bilinear filter reads is black (in red, green and blue;
// alpha never reaches the picture), nor on a pixel that is already white.
// Most trail frames are black over much of their area (a scope line, a mesh
// in the middle), so most of the copies' fragments, the bulk of a large
// frame's cost, add nothing. The frame is read back once, as it was copied
// into the texture, and every copy gets the rectangles outside which it
// adds nothing, and then the one box around them; the trail pass draws the
// very same polygon once within it, as the demo draws it once whole.
//
// The rectangles are built on a grid of cells (CELL pixels wide, BAND
// rows high, both times the drawing scale so the number of pieces does not
// grow with it) and err on the side of drawing: a cell is left out only
// when the texels it reads, widened by a margin for the rasterizer's
// rounding, all lie inside the frame and are black, or when all its pixels
// are white. Texels outside the frame (the texture's unused part, and the
// far side where GL_REPEAT wraps) are never assumed black.
#pragma once

#include <cstdint>
#include <vector>

#include "demo/passes.h"

// The regions of every copy for a frame of width x height pixels, given as
// 32-bit RGBA words (red in the low byte), rows from the bottom, as
// glReadPixels gives them; `scale` is the drawing scale the grid follows.
void trail_clip_regions(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
                        TrailRegions* regions);

// For each copy the smallest rectangle that holds all of its regions; an
// empty one (all zero) when it has none.
void trail_clip_boxes(const TrailRegions& regions, TrailBoxes* boxes);

// The trail_clip hook of the trail pass: reads back the frame and fills the
// boxes as above. Never refuses.
bool trail_clip_from_frame(int32_t width, int32_t height, TrailBoxes* boxes);
