/*
 * Provides the default dialogs, number entry, account filtering and table filling that a main
 * window inherits and may override. Messages and questions go to the process prompter with
 * window() as their parent. The account lists come from the managers and are narrowed by the
 * signed-in user's rights.
 */
#include "ui/app_context.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <cmath>
#include <cstdlib>

#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "ui/finance/lang_text.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

// Keeps the manager's order. The id is read for the check before the record is moved into the
// result.
template <typename Manager>
std::vector<db::Record> accessible(const Map& user, Manager& manager, const std::string& kind) {
    std::vector<db::Record> out;
    for (db::Record& a : manager.get_all())
        if (user_may_use_account(user, kind, a.text("id"))) out.push_back(std::move(a));
    return out;
}

}  // namespace

bool user_may_use_account(const Map& current_user, const std::string& kind, const std::string& account_id) {
    if (current_user.get("role").to_text() == "admin") return true;
    // A kind other than "cash" is looked up in the card list.
    const Value& allowed = current_user.get(kind == "cash" ? "allowed_cash_accounts" : "allowed_card_accounts");
    // Without a list a non-admin is refused, so a missing entry never widens access.
    if (!allowed.is_list()) return false;
    for (const Value& id : allowed.as_list())
        if (id.to_text() == account_id) return true;
    return false;
}

void AppContext::show_warning(const std::string& title, const std::string& text) {
    app_prompter().warning(window(), title, text);
}

void AppContext::show_critical(const std::string& title, const std::string& text) {
    app_prompter().critical(window(), title, text);
}

bool AppContext::_show_confirm_dialog(const std::string& title, const std::string& message) {
    return app_prompter().question(window(), title, message);
}

std::optional<std::string> AppContext::ask_text(const std::string& title, const std::string& label,
                                                const std::string& initial) {
    return app_prompter().text_input(window(), title, label, initial);
}

std::optional<double> AppContext::get_float_from_entry(QLineEdit* line_edit_widget, const std::string& field_name,
                                                       bool allow_zero, std::optional<int> precision) {
    using finance::lower;
    using finance::tr;
    if (!line_edit_widget) return std::nullopt;
    const std::string typed = text::strip(line_edit_widget->text().toStdString());
    // An empty field with no field name is refused silently; the focus still moves to it.
    if (typed.empty()) {
        if (!field_name.empty())
            show_warning(tr(lang(), "missing_info"),
                         "'" + field_name + "' " + lower(tr(lang(), "missing_info")) + ".");
        line_edit_widget->setFocus();
        return std::nullopt;
    }
    // A decimal comma is accepted: "12,5" is read as 12.5. The text as typed is the second
    // attempt.
    std::optional<double> value = number::c_number(text::replace_all(typed, ",", "."));
    if (!value) value = number::c_number(typed);
    // Zero passes only with allow_zero, and 999999999 itself is still accepted. The limits apply
    // to the value before rounding.
    const bool refused = !value || (allow_zero ? *value < 0 : *value <= 0) || *value > 999999999;
    if (refused) {
        show_critical(tr(lang(), "error"), "'" + field_name + "' " + lower(tr(lang(), "invalid_value")) +
                                               ". Geçerli bir sayı giriniz.\n(Girdiğiniz: " + typed + ")");
        line_edit_widget->setFocus();
        return std::nullopt;
    }
    if (precision) {
        // With precision 2 the scale is 100, so 3.14159 becomes 314.159, then 314, then 3.14.
        // Halves round away from zero.
        const double scale = std::pow(10.0, *precision);
        value = std::round(*value * scale) / scale;
    }
    return value;
}

std::vector<db::Record> AppContext::_get_accessible_cash_accounts() {
    return accessible(current_user(), cash_account_manager(), "cash");
}

std::vector<db::Record> AppContext::_get_accessible_card_accounts() {
    return accessible(current_user(), card_account_manager(), "card");
}

// This default fills all rows before it returns, so row indexes run from 0 to count - 1 in order.
void AppContext::populate_table_in_batches(QTableWidget* table, int count, const std::function<void(int)>& fill_row) {
    if (!table) return;
    // Dropping to zero rows first discards the old cells, so fill_row starts on empty rows.
    table->setRowCount(0);
    table->setRowCount(count);
    // Keeps handlers of the table's own signals, such as cellChanged, from running for each cell
    // filled; released on return.
    const QSignalBlocker block(table);
    for (int i = 0; i < count; ++i) fill_row(i);
}

}  // namespace varnek::ui
