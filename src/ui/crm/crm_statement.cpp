// The account statement of the person in acc_search_combo: the person's
// labels, one row per line newest first, and the balances beside it.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "modules/crm/customer_history_manager.h"
#include "modules/crm/ledger_description.h"
#include "modules/crm/person_manager.h"
#include "modules/crm/statement_texts.h"
#include "ui/crm/bedel_details_dialog.h"
#include "ui/crm/crm_manager.h"
#include "ui/prompter.h"

namespace varnek::crm {

// Without the combo, or with no name in it, the method returns at once and leaves the labels,
// table and balances as they were. The statement lines are looked up by the name itself, so they
// load even when no person record matches it.
void CRMManager::_update_excel_account_view() {
    auto* combo = main_app.widget_as<QComboBox>("acc_search_combo");
    if (!combo) return;
    const std::string name = combo->currentText().toStdString();
    if (name.empty()) return;

    if (const auto person = person_manager.find_by_attribute("full_name", name)) {
        const auto set = [this](const char* label, const std::string& text) {
            if (auto* l = main_app.widget_as<QLabel>(label)) l->setText(QString::fromStdString(text));
        };
        set("lbl_ad_soyad", person->text("full_name"));
        set("lbl_telefon", person->text("phone_number"));
        set("lbl_adres", person->text("address"));
    }
    auto* table = main_app.widget_as<QTableWidget>("excel_table");
    // Dropping all rows first also removes the old cell widgets and the selection, so no button of
    // the previous person survives in a row that now needs plain text.
    if (table) table->setRowCount(0);

    std::vector<db::Record> lines;
    // Lines are filtered before the rows are counted, which keeps the table row and the index in
    // lines the same number.
    for (db::Record& line : statement_lines(customer_history_manager, name))
        if (!_is_hidden_excel_cash_event(line.text("event_type"))) lines.push_back(std::move(line));

    StatementBalances balances;
    if (table) table->setRowCount(static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (table) _fill_excel_table_row(static_cast<int>(i), lines[i]);
        // Each line is added to the balances even when there is no table, so the two balance
        // labels do not depend on it.
        balances.add_line(lines[i].fields());
    }
    if (auto* l = main_app.widget_as<QLabel>("lbl_borclu_val")) l->setText(QString::fromStdString(balances.debtor_text()));
    if (auto* l = main_app.widget_as<QLabel>("lbl_alacakli_val"))
        l->setText(QString::fromStdString(balances.creditor_text()));
    // Comes last because the refill has removed the selection: edit and delete go back to
    // disabled.
    _acc_excel_update_buttons();
}

void CRMManager::_acc_excel_update_buttons() {
    auto* table = main_app.widget_as<QTableWidget>("excel_table");
    const bool selected = table && !table->selectedItems().isEmpty();
    for (const char* name : {"acc_excel_edit_btn", "acc_excel_delete_btn"})
        if (auto* b = main_app.widget(name)) b->setEnabled(selected);
}

void CRMManager::_fill_excel_table_row(int i, const db::Record& e) {
    auto* table = main_app.widget_as<QTableWidget>("excel_table");
    if (!table) return;
    // The cells written depend on the column count. Title and date are always set, the next three
    // only if their column exists, and the detail goes in the last column from six columns up:
    // with 7 columns it lands in column 6 and column 5 is left alone.
    const int columns = table->columnCount();
    const StatementRow row = statement_row(main_app.lang(), e.fields());
    const auto cell = [](const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); };
    QTableWidgetItem* title = cell(row.title);
    // The record's id travels with the title cell, so a row can be traced back to its line.
    title->setData(Qt::UserRole, QString::fromStdString(row.id));
    table->setItem(i, 0, title);
    table->setItem(i, 1, cell(row.date));
    if (columns > 2) {
        QTableWidgetItem* description = cell(row.description);
        description->setToolTip(QString::fromStdString(row.description));
        table->setItem(i, 2, description);
    }
    if (columns > 3) table->setItem(i, 3, cell(row.kind));
    if (columns > 4) table->setItem(i, 4, cell(row.amount));
    if (columns <= 5) return;
    const int detail = columns - 1;
    if (row.is_json) {
        auto* button = new QPushButton(QString::fromUtf8("Detay"));
        // Copied into the lambda because row ends with this method while the button lives on in
        // the table.
        const std::string description = row.raw_description;
        // The button is also the connection's context, so the connection ends with it. Exceptions
        // are caught inside since Qt does not support throwing out of a slot.
        QObject::connect(button, &QPushButton::clicked, button, [this, description] {
            try {
                _open_bedel_dialog(description);
            } catch (const std::exception& ex) {
                main_app.show_critical("Hata", ex.what());
            }
        });
        table->setCellWidget(i, detail, button);
    } else {
        table->setItem(i, detail, cell("-"));
    }
}

std::string CRMManager::_get_display_event_type(const db::Record& e) const {
    return display_event_type(main_app.lang(), e.fields());
}

std::string CRMManager::_build_bedelli_desc(const db::Record& e) const { return build_bedelli_desc(e.fields()); }

std::string CRMManager::_format_main_product_label(const Value& product, const Value& mode) {
    return main_product_label(product, normalize_text(mode));
}

// Answers false for each event type, so the filter in _update_excel_account_view currently lets
// all lines through.
bool CRMManager::_is_hidden_excel_cash_event(const std::string&) { return false; }

void CRMManager::_open_bedel_dialog(const std::string& description) {
    BedelDetailsDialog dialog(description, main_app.window());
    ui::app_prompter().run_dialog(dialog);
}

// A missing checkbox counts as ticked.
bool CRMManager::affect_cash() const {
    auto* box = main_app.widget_as<QCheckBox>("affect_cash_checkbox");
    return !box || box->isChecked();
}

}  // namespace varnek::crm
