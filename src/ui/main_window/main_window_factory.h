#pragma once
// The run loop's factory of the real main window.

#include "ui/app/run_loop.h"

class QMainWindow;

namespace varnek::ui {

// The main window of the requested profile, hidden; errors reach the run
// loop.
QMainWindow* make_main_window(const app::MainWindowRequest& request);

}  // namespace varnek::ui
