#pragma once
// The images the style sheet refers to, shipped inside the program.

namespace varnek::ui {

// Copies the tick image "check.png" of the check boxes into the resources
// folder when it is not there; a file the shop put there is kept.
// Returns whether the folder holds the image afterwards.
bool install_theme_resources();

}  // namespace varnek::ui
