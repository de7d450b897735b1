/*
 * Turns a step into its text name and back, both built from the one VARNEK_UI_STEPS list, so the
 * two directions cannot drift apart.
 */
#include "ui/host/ui_steps.h"

#include <map>

namespace varnek::ui {

const char* step_name(Step step) {
    switch (step) {
#define VARNEK_UI_STEP_NAME(id, text) \
    case Step::id:                    \
        return text;
        VARNEK_UI_STEPS(VARNEK_UI_STEP_NAME)
#undef VARNEK_UI_STEP_NAME
    }
    // Reached only by a value that is no enumerator.
    return "";
}

std::optional<Step> step_named(const std::string& name) {
    // Filled on the first call and kept.
    static const std::map<std::string, Step> by_name{
#define VARNEK_UI_STEP_ENTRY(id, text) {text, Step::id},
        VARNEK_UI_STEPS(VARNEK_UI_STEP_ENTRY)
#undef VARNEK_UI_STEP_ENTRY
    };
    const auto it = by_name.find(name);
    if (it == by_name.end()) return std::nullopt;
    return it->second;
}

}  // namespace varnek::ui
