// The older history view of one person's account: the refresh with its
// running balances, the rows, the person card and summary labels, the
// button states and the wiring of its widgets. No page of the window
// builds the view's widgets (only its test widget does), so in the window
// the refresh finds no person combo and does nothing.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "core/errors.h"
#include "modules/crm/crm_log.h"
#include "modules/crm/history_view.h"
#include "modules/crm/ledger_description.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"

namespace varnek::crm {
namespace {

// A widget the view cannot do without; its absence is an error for the
// caller.
template <class W>
W& required(ui::Shell& shell, const char* name) {
    W* w = shell.widget_as<W>(name);
    if (!w) throw VarnekError(std::string("'") + name + "' bulunamadı");
    return *w;
}

// Throws through required() when the label is missing, so callers outside a try block pass that
// error on.
void set_text(ui::Shell& shell, const char* name, const std::string& text) {
    required<QLabel>(shell, name).setText(QString::fromStdString(text));
}

// Turns a refused date into an exception, which lets _update_new_accounts_tab_view treat a bad
// date and a missing date field alike.
DateTime at(const QDate& d, int h, int m, int s) {
    const auto out = DateTime::from_parts(d.year(), d.month(), d.day(), h, m, s);
    if (!out) throw VarnekError("invalid date");
    return *out;
}

}  // namespace

// Refreshes the whole view for the person in the combo: reads the date range, loads the lines with
// their running balances, then fills the labels and the table. An empty name resets the view
// instead. Widgets other than the combo and the date fields are required, so the absence of one
// raises an error to the caller.
void CRMManager::_update_new_accounts_tab_view() {
    auto* combo = main_app.widget_as<QComboBox>("acc_tab_person_combo");
    if (!combo) return;
    const std::string person = trimmed(combo->currentText().toStdString());
    if (person.empty()) {
        _acc_tab_clear_view();
        return;
    }
    DateTime start, end;
    try {
        start = at(required<QDateEdit>(main_app, "acc_tab_start_date").date(), 0, 0, 0);
        // The end runs to the last second of its day, so events entered during that day are
        // included; midnight would drop them.
        end = at(required<QDateEdit>(main_app, "acc_tab_end_date").date(), 23, 59, 59);
    } catch (const std::exception&) {
        // The month so far when the fields cannot be read.
        const DateTime now = DateTime::now();
        // Both ends are replaced, even if only one field failed. On 17 May at 14:20 the range
        // becomes 1 May 00:00 to 17 May 14:20. Day 1 exists in every month, so the optional can be
        // dereferenced.
        start = DateTime::at_midnight(*Date::from_ymd(now.date.year, now.date.month, 1));
        end = now;
    }
    const HistoryView view = load_history_view(customer_history_manager, person, start, end);
    _display_summary_labels(person, view.final_balances);
    auto& table = required<QTableWidget>(main_app, "acc_tab_history_table");
    // setRowCount removes surplus rows but keeps the cells of the remaining ones, so
    // _fill_acc_history_row has to overwrite what an earlier refresh left.
    table.setRowCount(static_cast<int>(view.lines.size()));
    // balances[i] belongs to lines[i]; the two lists must be equally long, as the index is not
    // checked.
    for (std::size_t i = 0; i < view.lines.size(); ++i)
        _fill_acc_history_row(static_cast<int>(i), view.lines[i], view.balances[i]);
}

void CRMManager::_display_summary_labels(const std::string& person_name, const BalanceMap& balances) {
    if (const auto person = person_manager.find_by_attribute("full_name", person_name)) {
        // An empty phone or address shows as "-", which differs from the "-----" that
        // _acc_tab_clear_view writes when no person is chosen.
        const auto or_dash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
        set_text(main_app, "acc_tab_name_label", person->text("full_name"));
        set_text(main_app, "acc_tab_phone_label", or_dash(normalize_text(person->get("phone_number"))));
        set_text(main_app, "acc_tab_address_label", or_dash(normalize_text(person->get("address"))));
    }
    set_text(main_app, "acc_tab_borclu_label", history_summary_text(balances, true));
    set_text(main_app, "acc_tab_alacakli_label", history_summary_text(balances, false));
    // From here on a person is chosen, so the entry buttons may be used; _acc_tab_clear_view
    // disables them again.
    _acc_tab_set_buttons_enabled(true);
}

void CRMManager::_fill_acc_history_row(int row, const db::Record& event, const BalanceMap& balance_at_event) {
    try {
        auto& table = required<QTableWidget>(main_app, "acc_tab_history_table");
        const int columns = table.columnCount();
        // Columns 0 to 4 are fixed, and the optional ones are counted from the right. With 7
        // columns the detail is in 6 and the balance in 5; with 6 the detail is in 5 and there is
        // no balance; with 5 both are -1 and are skipped.
        const int detail_col = columns > 5 ? columns - 1 : -1;
        const int balance_col = columns > 6 ? detail_col - 1 : -1;
        const HistoryRow shown = history_row(main_app.lang(), event.fields());
        // A column the table does not have is skipped before an item is created, so nothing leaks.
        // setItem takes ownership and deletes the item it replaces.
        const auto put = [&](int column, const std::string& text) {
            if (column < columns) table.setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
        };
        put(0, shown.title);
        put(1, shown.date);
        put(2, shown.description);
        put(3, shown.kind);
        put(4, shown.amount);
        if (balance_col >= 0) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(history_balance_text(balance_at_event)));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table.setItem(row, balance_col, cell);
        }
        if (detail_col >= 0) {
            if (shown.is_bedelli) {
                auto* button = new QPushButton(QString::fromUtf8("Detay"));
                const std::string description = shown.raw_description;
                // The click comes long after this function has returned, so the description is
                // captured by value and the handler needs its own try block; the outer one no
                // longer covers it. With the button as context, the connection ends when the
                // button is deleted.
                QObject::connect(button, &QPushButton::clicked, button, [this, description] {
                    try {
                        _open_bedel_dialog(description);
                    } catch (const std::exception& e) {
                        crm_logger().error(std::string("Detay açılamadı: ") + e.what());
                    }
                });
                table.setCellWidget(row, detail_col, button);
            } else {
                // A button an earlier fill left in this cell goes.
                table.removeCellWidget(row, detail_col);
                put(detail_col, "-");
            }
        }
        // Must follow put(0, ...), which creates a new item: an id set earlier would be lost with
        // the replaced one.
        if (QTableWidgetItem* first = table.item(row, 0))
            first->setData(Qt::UserRole, QString::fromStdString(shown.id));
    } catch (const std::exception& e) {
        // Caught per row, so one line that cannot be shown is logged and the caller's loop goes on
        // with the next.
        crm_logger().error(std::string("Satır doldurma hatası: ") + e.what());
    }
}

void CRMManager::_process_event_balance(const db::Record& event, BalanceMap& running_balances) {
    process_event_balance(event.fields(), running_balances);
}

// Edit and delete depend on a selected row, while the buttons in _acc_tab_set_buttons_enabled
// depend on a chosen person; the two states are kept apart.
void CRMManager::_acc_tab_update_manage_buttons() {
    const bool has_selection = !required<QTableWidget>(main_app, "acc_tab_history_table").selectedItems().isEmpty();
    required<QPushButton>(main_app, "acc_tab_edit_btn").setEnabled(has_selection);
    required<QPushButton>(main_app, "acc_tab_delete_btn").setEnabled(has_selection);
}

void CRMManager::_acc_tab_set_buttons_enabled(bool enabled) {
    for (const char* name :
         {"acc_tab_nakit_giris_btn", "acc_tab_nakit_cikis_btn", "acc_tab_urun_giris_btn", "acc_tab_urun_cikis_btn"})
        required<QPushButton>(main_app, name).setEnabled(enabled);
}

// The state for no chosen person: placeholders in the card, zero totals, no rows and the entry
// buttons disabled.
void CRMManager::_acc_tab_clear_view() {
    for (const char* name : {"acc_tab_name_label", "acc_tab_phone_label", "acc_tab_address_label"})
        set_text(main_app, name, "-----");
    set_text(main_app, "acc_tab_borclu_label", "0.00");
    set_text(main_app, "acc_tab_alacakli_label", "0.00");
    required<QTableWidget>(main_app, "acc_tab_history_table").setRowCount(0);
    _acc_tab_set_buttons_enabled(false);
}

// Meant to run once per set of widgets: Qt does not detect repeated lambda connections, so a
// second call would make every handler run twice. The handlers capture this, so the controller
// must outlive the widgets.
void CRMManager::_connect_accounts_tab_actions() {
    // Every handler runs on its own: what it raises is logged and shown,
    // never passed into the event loop.
    const auto guarded = [this](auto action) {
        // The action is copied into the returned handler, which therefore stays valid after this
        // function and its local variables are gone.
        return [this, action] {
            try {
                action();
            } catch (const std::exception& e) {
                crm_logger().error(std::string("Hesap görünümü hatası: ") + e.what());
                main_app.show_critical("Hata", e.what());
            }
        };
    };
    // One handler serves the combo, the filter button and both date fields. The signals' arguments
    // are simply dropped, as Qt allows a handler to take fewer than the signal sends.
    const auto refresh = guarded([this] { _update_new_accounts_tab_view(); });
    try {
        auto& combo = required<QComboBox>(main_app, "acc_tab_person_combo");
        QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, refresh);
        auto& filter = required<QPushButton>(main_app, "acc_tab_filter_btn");
        QObject::connect(&filter, &QPushButton::clicked, &filter, refresh);
        auto& start = required<QDateEdit>(main_app, "acc_tab_start_date");
        QObject::connect(&start, &QDateEdit::dateChanged, &start, refresh);
        auto& end = required<QDateEdit>(main_app, "acc_tab_end_date");
        QObject::connect(&end, &QDateEdit::dateChanged, &end, refresh);
        const std::pair<const char*, std::function<void()>> buttons[] = {
            {"acc_tab_nakit_giris_btn", [this] { _acc_tab_tahsilat_yap(); }},
            {"acc_tab_nakit_cikis_btn", [this] { _acc_tab_odeme_yap(); }},
            {"acc_tab_urun_giris_btn", [this] { _acc_tab_show_add_debt_dialog("Payable"); }},
            {"acc_tab_urun_cikis_btn", [this] { _acc_tab_show_add_debt_dialog("Receivable"); }},
            {"acc_tab_print_pdf_btn", [this] { _acc_tab_print_pdf(); }},
            {"acc_tab_print_excel_btn", [this] { _acc_tab_print_excel(); }},
            {"acc_tab_edit_btn", [this] { _acc_tab_edit_record(); }},
            {"acc_tab_delete_btn", [this] { _acc_tab_delete_record(); }},
        };
        for (const auto& [name, action] : buttons) {
            auto& button = required<QPushButton>(main_app, name);
            QObject::connect(&button, &QPushButton::clicked, &button, guarded(action));
        }
        auto& table = required<QTableWidget>(main_app, "acc_tab_history_table");
        QObject::connect(&table, &QTableWidget::itemSelectionChanged, &table,
                         guarded([this] { _acc_tab_update_manage_buttons(); }));
        // Starting state, set after the wiring: the entry buttons wait for a refresh with a
        // person, and edit and delete follow the current selection.
        _acc_tab_set_buttons_enabled(false);
        _acc_tab_update_manage_buttons();
    } catch (const std::exception& e) {
        // A missing widget stops the wiring where it is: connections already made stay in force,
        // while later ones and the starting button states are left out.
        crm_logger().error(std::string("Sinyal bağlama hatası: ") + e.what());
        main_app.show_critical("Hata", std::string("Bağlantı hatası: ") + e.what());
    }
}

}  // namespace varnek::crm
