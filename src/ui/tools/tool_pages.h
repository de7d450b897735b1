#pragma once
// What the tool pages' builders share: the slot that runs a handler of the
// window by its step name, guarded as every refresh step is, so an error
// of a handler is logged and never crosses the event loop.

#include <QString>
#include <functional>
#include <string>

#include "core/value.h"
#include "ui/host/ui_steps.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

inline std::function<void()> run_handler(VaridorAzazuZav& window, Step step, List args = {}) {
    return [&window, step, args] { window._safe_ui_call(step, args); };
}

// A call of the tools controller, guarded the same way.
inline std::function<void()> run_guarded(VaridorAzazuZav& window, const std::string& label,
                                         std::function<void()> call) {
    return [&window, label, call] { window._safe_ui_call(label, call); };
}

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace varnek::ui
