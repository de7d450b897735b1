/*
 * Keeps the steps in one table of identifier and text pairs, from which the Step enum here and
 * both look-ups in the source file are generated. Code passes Step values around; step_name gives
 * the text for one, and step_named goes from a text back to a Step, with an empty optional for a
 * text the table does not hold. A new step therefore needs one new row and no edit to the enum or
 * the look-ups, and removing a row makes each remaining use of its enumerator fail to compile.
 */
#pragma once
// The refresh steps the window's refresh entry points run, and the
// handlers the pages' controls call (a report export, a zakat
// calculation), one typed name each: a step a screen provides is
// registered under its Step, so a misspelt step is a compile error. The
// text names are the ones the logs show ("<controller>.<method>" for a
// controller's step).

#include <optional>
#include <string>

namespace varnek::ui {

// Declares nothing by itself: the user defines a macro of two parameters, passes its name as X,
// and gets it applied to each row in order. The id must be a valid identifier, while the text is
// free and cannot be worked out from the id: report_export stands for
// "report_manager._export_report", and add_employee for "admin_manager._add_employee". Texts must
// be unique too, since the map in step_named keeps only the first of two equal ones. Each row but
// the last needs its closing backslash, and a // comment inside the table would swallow all the
// rows after it.
#define VARNEK_UI_STEPS(X)                                                                        \
    X(update_product_comboboxes, "update_product_comboboxes")                                     \
    X(update_cart_display, "_update_cart_display")                                                \
    X(update_scheduled_transactions_display, "update_scheduled_transactions_display")             \
    X(update_generic_stock_list, "_update_generic_stock_list")                                    \
    X(update_sold_barcodes_table, "_update_sold_barcodes_table")                                  \
    X(update_depot_displays, "update_depot_displays")                                             \
    X(update_repair_list_display, "update_repair_list_display")                                   \
    X(report_filter_report, "report_manager._filter_report")                                      \
    X(update_home_tab_display, "update_home_tab_display")                                         \
    X(update_generic_product_definition_list, "_update_generic_product_definition_list")          \
    X(update_calendar_markers, "_update_calendar_markers")                                        \
    X(populate_transfer_tab_combos, "_populate_transfer_tab_combos")                              \
    X(refresh_dashboard_widgets, "_refresh_dashboard_widgets")                                    \
    X(refresh_employee_list, "_refresh_employee_list")                                            \
    X(update_stock_movement_table, "_update_stock_movement_table")                                \
    X(services_refresh_tabs, "services._refresh_tabs")                                            \
    X(services_refresh_pages, "services._refresh_pages")                                          \
    X(services_repaint_current, "services._repaint_current")                                      \
    X(update_dashboard_datetime, "_update_dashboard_datetime")                                    \
    X(check_conflict_logs, "_check_conflict_logs")                                                \
    X(start_sync_worker, "_start_sync_worker")                                                    \
    X(schedule_auto_backup, "_schedule_auto_backup")                                              \
    X(check_for_due_transactions, "_check_for_due_transactions")                                  \
    X(show_startup_reminders, "_show_startup_reminders")                                          \
    X(repair_record_selected, "_repair_record_selected")                                          \
    X(update_repair_button_states, "_update_repair_button_states")                                \
    X(add_repair_record, "_add_repair_record")                                                    \
    X(clear_repair_form, "_clear_repair_form")                                                    \
    X(update_repair_status, "_update_repair_status")                                              \
    X(deliver_and_collect_repair, "_deliver_and_collect_repair")                                  \
    X(delete_repair_record, "_delete_repair_record")                                              \
    X(add_scheduled_transaction, "_add_scheduled_transaction")                                    \
    X(update_scheduled_transaction_button_states, "_update_scheduled_transaction_button_states")  \
    X(complete_selected_scheduled_transaction, "_complete_selected_scheduled_transaction")        \
    X(edit_scheduled_transaction, "_edit_scheduled_transaction")                                  \
    X(delete_scheduled_transaction, "_delete_scheduled_transaction")                              \
    X(update_depot_manage_buttons, "_update_depot_manage_buttons")                                \
    X(update_depot_content_display, "update_depot_content_display")                               \
    X(update_transfer_product_combo, "_update_transfer_product_combo")                            \
    X(update_depot_transfer_products_list, "_update_depot_transfer_products_list")                \
    X(crm_update_person_list_display, "crm_manager.update_person_list_display")                   \
    X(crm_update_new_accounts_tab_view, "crm_manager._update_new_accounts_tab_view")              \
    X(crm_update_person_comboboxes, "crm_manager.update_person_comboboxes")                       \
    X(crm_update_excel_account_view, "crm_manager._update_excel_account_view")                    \
    X(finance_update_cash_transaction_display, "finance_manager.update_cash_transaction_display") \
    X(finance_update_card_transaction_display, "finance_manager.update_card_transaction_display") \
    X(finance_update_all_account_combos, "finance_manager.update_all_account_combos")            \
    X(report_type_changed, "report_manager._report_type_changed")                                 \
    X(report_today, "report_manager._report_today")                                               \
    X(report_this_month, "report_manager._report_this_month")                                     \
    X(report_this_year, "report_manager._report_this_year")                                       \
    X(report_export, "report_manager._export_report")                                             \
    X(open_barcode_query_dialog, "_open_barcode_query_dialog")                                    \
    X(save_calendar_note, "_save_calendar_note")                                                  \
    X(delete_calendar_note, "_delete_calendar_note")                                              \
    X(apply_font_family, "_apply_font_family")                                                    \
    X(apply_font_size, "_apply_font_size")                                                        \
    X(apply_font_color, "_apply_font_color")                                                      \
    X(apply_bold_style, "_apply_bold_style")                                                      \
    X(calculate_zakat, "_calculate_zakat")                                                        \
    X(add_guest_asset_row, "_add_guest_asset_row")                                                \
    X(calculate_guest_zakat, "_calculate_guest_zakat")                                            \
    X(on_settings_tabs_changed, "_on_settings_tabs_changed")                                      \
    X(apply_staff_creation_guard, "_apply_staff_creation_guard")                                  \
    X(change_profile_name, "_change_profile_name")                                                \
    X(export_current_profile, "admin_manager._export_current_profile")                            \
    X(add_employee, "admin_manager._add_employee")                                                \
    X(edit_employee, "admin_manager._edit_employee")                                              \
    X(delete_employee, "admin_manager._delete_employee")                                          \
    X(logout_current_user, "_logout_current_user")                                                \
    X(save_and_apply_settings, "admin_manager._save_and_apply_settings")                          \
    X(select_and_update_logo, "admin_manager._select_and_update_logo")                            \
    X(restore_backup_logo, "admin_manager._restore_backup_logo")

// The enumerators number themselves from 0 in row order, so update_product_comboboxes is 0 and
// update_cart_display is 1. A row put in the middle shifts the number of each one below it, while
// the text names stay as they are; the text, not the number, is what can be kept outside a running
// program. No enumerator means "no step": a zero-initialised Step is update_product_comboboxes,
// which is why a failed look-up is told by an empty optional.
enum class Step {
// Keeps the id and drops the text, so the row X(report_today, "report_manager._report_today")
// becomes "report_today,". The comma left after the last enumerator is allowed. This helper macro
// is undefined again once the enum is made, so it does not reach the files that include the
// header; VARNEK_UI_STEPS itself must stay defined, because the source file expands it twice more
// with helpers of its own.
#define VARNEK_UI_STEP_ENUM(id, text) id,
    // An id listed twice stops the build here as a redefined enumerator, but a repeated text
    // passes unnoticed, since the text is not part of this expansion. The line takes no semicolon,
    // because it expands to a plain list inside the braces.
    VARNEK_UI_STEPS(VARNEK_UI_STEP_ENUM)
#undef VARNEK_UI_STEP_ENUM
};

// The step's text name.
const char* step_name(Step step);
// The step of a text name, or none.
std::optional<Step> step_named(const std::string& name);

}  // namespace varnek::ui
