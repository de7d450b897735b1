#pragma once
// Columns that share a table's width as stretched columns do, but never
// narrower than their own title: each column gets its title's width plus
// an equal share of what is left. On a narrow screen (1366 px) equal
// stretched columns cut the longer Turkish titles ("Toplam Miktar (gr)")
// while shorter ones have room to spare. When even the titles do not fit,
// each column keeps its title's width and the table scrolls sideways.

class QHeaderView;

namespace varnek::ui {

// Sizes the header's sections now and again whenever the header is
// resized, restyled or relabelled. The sections become fixed: the user
// does not drag them, as with stretched columns.
void stretch_keeping_titles(QHeaderView* header);

}  // namespace varnek::ui
