#pragma once
// The home balance grid: one row per money account the user may use and one
// column per currency with the account's balance, and the ten newest money
// movements of those accounts. The main window holds neither table and
// passes none; then nothing is read.

class QTableWidget;

namespace varnek::ui {

class ScreenHost;

void update_home_tab_display(ScreenHost& host, QTableWidget* grid, QTableWidget* recent);

}  // namespace varnek::ui
