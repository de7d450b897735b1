#pragma once
// The run loop's factory of the real main window.

#include "ui/app/run_loop.h"

class QMainWindow;

namespace varnek::ui {

// The main window of the requested profile, hidden; errors reach the run
// loop.
QMainWindow* make_main_window(const app::MainWindowRequest& request);

// Sets the active theme's style sheet on a main window made by the factory
// (and on the application) once more; any other window is left alone.
void apply_main_window_theme(QMainWindow& window);

}  // namespace varnek::ui
