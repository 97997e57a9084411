// The contact sheet: one small picture of the whole demo, a thumbnail of
// each order's scene in song order, five to a row.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/capture/picture.h"

inline constexpr int32_t CONTACT_ORDERS = 19;
// Row 34 of each order: far enough in for the scene to have settled, not a
// beat row (those start grey), and before order 18 ends the demo at row 48.
inline constexpr int32_t CONTACT_ROW = 34;
inline constexpr int32_t CONTACT_SHRINK = 4;  // 640 x 480 to 160 x 120
inline constexpr int32_t CONTACT_COLUMNS = 5;
inline constexpr int32_t CONTACT_GAP = 4;
inline constexpr uint8_t CONTACT_GAP_GREY = 72;  // sets black scenes apart from each other

// The song position whose first frame stands for `order` on the sheet.
constexpr int32_t contact_position(int32_t order) { return order * 100 + CONTACT_ROW; }

// The sheet made from up to 19 thumbnails (already shrunk), in order.
Picture contact_sheet(const std::vector<Picture>& thumbnails);
