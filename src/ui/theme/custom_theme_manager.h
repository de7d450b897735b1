#pragma once
// The shop's own colour themes: theme name to theme record, in insertion
// order, kept in memory and mirrored whole into custom_themes.json of the
// application data folder after every change. The store keeps and writes
// records as it gets them; which of them may style the program is decided
// when the window builds its theme map (ui/theme/theme_map.h).

#include <string>

#include "core/value.h"

namespace varnek::ui {

class CustomThemeManager {
public:
    // The file custom_themes.json of the application data folder.
    CustomThemeManager();
    // Another file (tests, tools).
    explicit CustomThemeManager(std::string themes_file);

    // The map read from the file; an empty one when there is no file (then
    // nothing is logged or made) or when it cannot be read, is not JSON or
    // holds no JSON object (then the load error line is logged and the
    // file is left as it is).
    Map _load_themes();
    // Writes the whole map to the file: four-space indent, member order
    // kept, everything outside ASCII as \u escapes, no final line break.
    // The file is replaced only once the new text is fully written; a
    // failure is logged and the previous file stays whole.
    void _save_all_themes();
    // Stores a theme under its name (an existing name keeps its place),
    // then saves.
    void save_theme(const std::string& name, const Map& theme_data);
    // Removes a stored theme and saves; a name not stored does nothing.
    void delete_theme(const std::string& name);
    // The live map itself, not a copy.
    Map& get_themes() { return custom_themes; }

    std::string themes_file;
    Map custom_themes;
};

// The file text of a store's map.
std::string custom_themes_file_text(const Map& themes);

}  // namespace varnek::ui
