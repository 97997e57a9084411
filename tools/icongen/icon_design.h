// The menu icon: a dark rounded square with the demo's oscilloscope trace
// across it, glowing, and a glint in its upper right. It is drawn for each
// size rather than scaled: the small sizes keep few, thick strokes on whole
// pixels, the large ones get the glow, the glint and a rim.
#pragma once

#include <cstdint>
#include <vector>

// The sizes of the icon theme's folders, in pixels.
inline constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// True when `size` is one of ICON_SIZES.
bool icon_size_known(int size);

// The icon at `size` x `size` pixels: rows from the top, four bytes a pixel
// (red, green, blue, alpha; the colours not premultiplied).
std::vector<uint8_t> icon_draw(int size);
