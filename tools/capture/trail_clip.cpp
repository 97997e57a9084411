#include "tools/capture/trail_clip.h"

#include <GL/gl.h>
#include <GL/glext.h>  // GL_BGRA: OpenGL 1.2, beyond Windows' own gl.h

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t CELL = 8;   // pixels across, at scale 1
constexpr int32_t BAND = 16;  // rows, at scale 1
// Texels of slack on either side of a cell's footprint: the bilinear filter
// reads one texel past the sample point, and the rasterizer's fixed-point
// vertices and float interpolation move the point by far less than one.
constexpr int32_t MARGIN = 2;
// Runs of needed cells start and end on multiples of RUN_STEP cells, and
// join across gaps of at most RUN_GAP: fewer, larger pieces. At the largest
// scale a piece costs far less than the fragments it leaves out, so both
// stay small.
constexpr int32_t RUN_STEP = 2;
constexpr int32_t RUN_GAP = 2;
constexpr uint32_t RGB_BITS = 0x00FFFFFFu;  // the three colour bytes of an RGBA (or BGRA) word
constexpr uint32_t ALPHA_BITS = 0xFF000000u;

using Cells = std::vector<uint64_t>;  // one bit a cell of a row or band

bool any_in(const Cells& cells, int32_t first, int32_t last) {
    for (int32_t c = first; c <= last; ++c)
        if ((cells[static_cast<size_t>(c) / 64] >> (c % 64) & 1u) != 0) return true;
    return false;
}

void set(Cells& cells, int32_t c) { cells[static_cast<size_t>(c) / 64] |= uint64_t{1} << (c % 64); }

// The frame's grid: which cells of each row hold a colour other than black,
// and which cells of each band hold a pixel other than white.
struct FrameCells {
    int32_t cell;
    int32_t band;
    int32_t columns;
    std::vector<Cells> lit;          // a row each
    std::vector<Cells> unsaturated;  // a band each
};

FrameCells frame_cells(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale) {
    FrameCells f;
    f.cell = CELL * scale;
    f.band = BAND * scale;
    f.columns = (width + f.cell - 1) / f.cell;
    const size_t words = (static_cast<size_t>(f.columns) + 63) / 64;
    f.lit.assign(static_cast<size_t>(height), Cells(words, 0));
    f.unsaturated.assign(static_cast<size_t>((height + f.band - 1) / f.band), Cells(words, 0));
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        Cells& lit = f.lit[static_cast<size_t>(y)];
        Cells& unsaturated = f.unsaturated[static_cast<size_t>(y / f.band)];
        for (int32_t c = 0; c < f.columns; ++c) {
            const int32_t end = std::min(width, (c + 1) * f.cell);
            uint32_t any = 0;
            uint32_t all = ~0u;
            for (int32_t x = c * f.cell; x < end; ++x) {
                any |= row[x];
                all &= row[x];
            }
            if ((any & RGB_BITS) != 0) set(lit, c);
            if ((all | ALPHA_BITS) != ~0u) set(unsaturated, c);
        }
    }
    return f;
}

// Where the pixel centre x + 0.5 of a copy grown `grow` times about the
// frame's centre reads its texture, in texels of a frame `size` long.
double texel_at(int32_t x, int32_t size, double grow) {
    const double half = size / 2.0;
    return half + (x + 0.5 - half) / grow;
}

// The texels a run of pixels first..last reads, with the filter's neighbour
// and the margin.
void footprint(int32_t first, int32_t last, int32_t size, double grow, int32_t* lo, int32_t* hi) {
    *lo = static_cast<int32_t>(std::floor(texel_at(first, size, grow) - 0.5)) - MARGIN;
    *hi = static_cast<int32_t>(std::floor(texel_at(last, size, grow) - 0.5)) + 1 + MARGIN;
}

// One copy's rectangles: for each band the runs of cells it must draw, and a
// run that continues the one of the band below, at the same place, grows
// that rectangle instead of starting one.
void copy_regions(const FrameCells& f, int32_t width, int32_t height, double grow,
                  std::vector<TrailRect>* rects) {
    rects->clear();
    std::vector<size_t> below;  // indices of the rectangles the last band ended
    std::vector<size_t> here;
    std::vector<std::pair<int32_t, int32_t>> runs;  // cells [first, end)
    Cells texels(f.lit.empty() ? 0 : f.lit[0].size());
    for (int32_t y0 = 0, b = 0; y0 < height; y0 += f.band, ++b) {
        const int32_t y1 = std::min(height, y0 + f.band) - 1;
        int32_t row_lo = 0;
        int32_t row_hi = 0;
        footprint(y0, y1, height, grow, &row_lo, &row_hi);
        const bool off_rows = row_lo < 0 || row_hi > height - 1;
        std::fill(texels.begin(), texels.end(), 0);
        for (int32_t r = std::max(0, row_lo); r <= std::min(height - 1, row_hi); ++r)
            for (size_t w = 0; w < texels.size(); ++w) texels[w] |= f.lit[static_cast<size_t>(r)][w];
        // The band's runs of needed cells, joined across short gaps and
        // widened to whole steps, so that bands above and below more often
        // share a run and make one rectangle.
        runs.clear();
        for (int32_t c = 0; c < f.columns; ++c) {
            if (!any_in(f.unsaturated[static_cast<size_t>(b)], c, c)) continue;
            int32_t lo = 0;
            int32_t hi = 0;
            footprint(c * f.cell, std::min(width, (c + 1) * f.cell) - 1, width, grow, &lo, &hi);
            if (!off_rows && lo >= 0 && hi <= width - 1 && !any_in(texels, lo / f.cell, hi / f.cell))
                continue;
            const int32_t first = c / RUN_STEP * RUN_STEP;
            const int32_t end = std::min(f.columns, (c / RUN_STEP + 1) * RUN_STEP);
            if (!runs.empty() && first - runs.back().second <= RUN_GAP)
                runs.back().second = end;
            else
                runs.emplace_back(first, end);
        }
        here.clear();
        size_t next_below = 0;
        for (const auto& [first, end] : runs) {
            const TrailRect run{first * f.cell, y0, std::min(width, end * f.cell) - first * f.cell,
                                y1 - y0 + 1};
            while (next_below < below.size() && (*rects)[below[next_below]].x < run.x) ++next_below;
            if (next_below < below.size()) {
                TrailRect& r = (*rects)[below[next_below]];
                if (r.x == run.x && r.width == run.width && r.y + r.height == run.y) {
                    r.height += run.height;
                    here.push_back(below[next_below++]);
                    continue;
                }
            }
            here.push_back(rects->size());
            rects->push_back(run);
        }
        below.swap(here);
    }
}

std::vector<uint32_t> frame_pixels;  // the read-back, kept for its storage
TrailRegions frame_regions;          // and the regions, for theirs

}  // namespace

void trail_clip_regions(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
                        TrailRegions* regions) {
    const FrameCells f = frame_cells(pixels, width, height, scale);
    float grow = 1.0f;  // as the projection matrix holds it, rounded to float at each step
    for (std::vector<TrailRect>& rects : *regions) {
        copy_regions(f, width, height, grow, &rects);
        grow *= TRAIL_GROWTH;
    }
}

void trail_clip_boxes(const TrailRegions& regions, TrailBoxes* boxes) {
    for (size_t copy = 0; copy < regions.size(); ++copy) {
        TrailRect& box = (*boxes)[copy];
        box = TrailRect{0, 0, 0, 0};
        if (regions[copy].empty()) continue;
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const TrailRect& r : regions[copy]) {
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.width);
            y1 = std::max(y1, r.y + r.height);
        }
        box = TrailRect{x0, y0, x1 - x0, y1 - y0};
    }
}

bool trail_clip_from_frame(int32_t width, int32_t height, TrailBoxes* boxes) {
    frame_pixels.resize(static_cast<size_t>(width) * height);
    // Red and blue swapped make no difference to black or white; BGRA is
    // what the frame buffers hold, so the read is a plain copy.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame_pixels.data());
    trail_clip_regions(frame_pixels.data(), width, height, width / DEMO_FRAME_WIDTH, &frame_regions);
    trail_clip_boxes(frame_regions, boxes);
    return true;
}
