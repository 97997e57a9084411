/*
 * Lays equal-sized thumbnails out left to right, row by row, on a grey sheet whose gap also runs
 * round the outer edge; the first thumbnail sets the cell size.
 */
#include "tools/capture/contact_sheet.h"

#include <algorithm>

Picture contact_sheet(const std::vector<Picture>& thumbnails) {
    const int32_t w = thumbnails.empty() ? 0 : thumbnails.front().width;
    const int32_t h = thumbnails.empty() ? 0 : thumbnails.front().height;
    const auto count = static_cast<int32_t>(thumbnails.size());
    // Rounds up so a part-filled last row still gets its height: 19 thumbnails give 23 / 5 = 4
    // rows.
    const int32_t rows = (count + CONTACT_COLUMNS - 1) / CONTACT_COLUMNS;
    const int32_t columns = std::min(count, CONTACT_COLUMNS);
    Picture sheet(columns * (w + CONTACT_GAP) + CONTACT_GAP, rows * (h + CONTACT_GAP) + CONTACT_GAP);
    std::fill(sheet.rgb.begin(), sheet.rgb.end(), CONTACT_GAP_GREY);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = CONTACT_GAP + (i % CONTACT_COLUMNS) * (w + CONTACT_GAP);
        const int32_t y = CONTACT_GAP + (i / CONTACT_COLUMNS) * (h + CONTACT_GAP);
        picture_paste(thumbnails[static_cast<size_t>(i)], x, y, &sheet);
    }
    return sheet;
}
