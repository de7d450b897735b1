#pragma once
// What the tools controller needs of the main window (`main_app`): the
// tools widgets by attribute name, the language table, the signed-in
// user's permissions, the managers it reads and the window's shared
// navigation, icon, status and input helpers. The main window implements
// it; tests implement it with a small fixture window.

#include <QIcon>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QLineEdit;
class QWidget;

namespace varnek::cash {
class CurrencyManager;
}

namespace varnek::utils {
class CalendarManager;
}

namespace varnek::ui {

class ToolsHost {
public:
    virtual ~ToolsHost() = default;

    virtual const config::SafeLangDict& lang() const = 0;
    // The widget held under an attribute name ("search_input",
    // "search_results_table", "calc_display", "calendar", "notes_text",
    // "agenda_reminder_checkbox", "font_combo", "font_size_combo",
    // "bold_btn", "amount_entry", "from_currency_combo",
    // "to_currency_combo", "result_label"), or nullptr when the window has
    // none.
    virtual QWidget* widget(const std::string& name) const = 0;
    // The parent of message boxes.
    virtual QWidget* window() = 0;

    // The signed-in user map (role, permissions, ...) and the window's
    // permission test of a sub-tab key.
    virtual const Map& current_user() const = 0;
    virtual bool has_permission(const std::string& perm_id) const = 0;
    // The read-only all-branches view, whose money category keeps only the
    // cash and card account pages.
    virtual bool is_boss_mode() const { return false; }

    virtual cash::CurrencyManager& currency_manager() = 0;
    // The agenda notes store; none before the profile's managers exist.
    virtual utils::CalendarManager* calendar_manager() = 0;
    // get_all() of the manager held under that attribute name
    // ("person_manager", "product_manager", "scrap_manager",
    // "ziynet_manager", "repair_manager", "debt_manager").
    virtual std::vector<db::Record> get_all(const std::string& manager_name) = 0;

    // Shows the screen of one search result (its data map).
    virtual void navigate_to_item(const Map& data) = 0;
    virtual QIcon _get_icon(const std::string& icon_name) = 0;
    virtual void _show_status_message(const std::string& message, int timeout_ms) = 0;
    // The number typed into a field, or none after telling the user why not.
    virtual std::optional<double> get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                       bool allow_zero = true,
                                                       std::optional<int> precision = std::nullopt) = 0;

    template <typename W>
    W* widget_as(const std::string& name) const {
        return qobject_cast<W*>(widget(name));
    }
};

}  // namespace varnek::ui
