#pragma once
// The quick transaction window of a person's account: one entry in one of
// twenty modes (cash in or out, a trade of gold, Ziynet or scrap on
// account or against a consideration, a transfer to another person, an
// exchange of one asset for another), checked, its gold pieces taken, and
// handed back as one result map that the posting reads. It writes nothing
// itself; printing an invoice or receipt of the form goes through the
// document service.
//
// Everything runs on the GUI thread. Message boxes and text prompts go
// through the process prompter; nothing raises out of a slot.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QValidator;
class QVBoxLayout;

namespace varnek::cash {
class CashAccountManager;
class CardAccountManager;
}  // namespace varnek::cash
namespace varnek::crm {
class PersonManager;
}
namespace varnek::stock {
class ProductDefinitionManager;
class StockManager;
class DepotManager;
}  // namespace varnek::stock
namespace varnek::documents {
class DocumentService;
}
namespace varnek::tax {
class TaxDefinitionManager;
}

namespace varnek::ui {
struct ProfileServices;
class Shell;
}  // namespace varnek::ui

namespace varnek::ui::quick {

// The managers the window reads, by the keys the opener fills.
struct QuickManagers {
    cash::CashAccountManager* cash_acc = nullptr;
    cash::CardAccountManager* card_acc = nullptr;
    stock::ProductDefinitionManager* product = nullptr;
    stock::ProductDefinitionManager* ziynet = nullptr;
    stock::ProductDefinitionManager* scrap = nullptr;
    stock::StockManager* product_stock = nullptr;
    stock::StockManager* ziynet_stock = nullptr;
    stock::StockManager* scrap_stock = nullptr;
    stock::DepotManager* depot = nullptr;
    crm::PersonManager* person = nullptr;

    static QuickManagers of(const ProfileServices& services);
};

// What the window uses of the main window for taxes and documents; each may
// be missing, and the window then says so.
struct QuickServices {
    documents::DocumentService* document_service = nullptr;
    tax::TaxDefinitionManager* tax_definition_manager = nullptr;
    // The tax engine's snapshot of the items (name, qty, unit_price); none
    // when there is no engine.
    std::function<Map(const List& items, const std::string& currency, const List& taxes, bool apply_taxes,
                      const std::string& customer_name, const std::string& note)>
        tax_engine;
    // The tax selection dialog (definitions, ids ticked before, parent):
    // the chosen entries, none when cancelled.
    std::function<std::optional<List>(const std::vector<db::Record>&, const std::vector<std::string>&, QWidget*)>
        tax_choice;

    // The engine and the selection dialog of the tax module.
    static QuickServices standard(documents::DocumentService* documents, tax::TaxDefinitionManager* taxes);
};

// The title text of a mode ("İŞLEM" for a name outside the twenty).
std::string mode_title(const std::string& mode);
// A validator of the window's number fields: digits (at most nine before
// the mark, so at most 999999999), one "," or "." and at most `decimals`
// after it; no sign, no group marks.
QValidator* amount_validator(int decimals, QObject* parent);
// A number field's text read as the window reads it: every "," as ".",
// empty as 0; none when it does not read.
std::optional<double> read_field_number(const QString& text);

class ExcelStyleTransactionDialog : public QDialog {
    Q_OBJECT
public:
    ExcelStyleTransactionDialog(std::string mode, std::string person_name, QuickManagers managers,
                                config::SafeLangDict lang, QWidget* parent = nullptr, QuickServices services = {});

    std::string _get_title() const;

    // The standard layout's fillers.
    void _fill_accounts(QComboBox* combo, bool include_cash = true, bool include_card = true);
    void _fill_all_types(QComboBox* combo);
    void _on_transaction_type_changed();
    bool _get_main_affect_cash_value() const;

    // Consideration rows and the exchange's account or depot chooser.
    void _add_exchange_row();
    void _remove_exchange_row();
    void _update_exchange_depot_combo(QComboBox* type_combo, QComboBox* account_combo);

    // Gram and karat of gold types, kept as properties of their carrier.
    bool _is_gold_product_type(const std::string& type_str) const;
    bool _prompt_gold_meta_for_exchange_row(int row_no, const std::string& type_str, QLineEdit* amount_widget);
    bool _prompt_gold_meta_for_type_combo(QComboBox* combo, const std::string& type_str,
                                          const std::string& field_label);
    void _bind_exchange_row_meta(QLineEdit* amount_widget, QComboBox* type_combo, int row_index);
    void _bind_type_combo_meta(QComboBox* combo, const std::string& field_label);

    // The result: none after a warning (a gold item without its details, an
    // amount that does not read).
    std::optional<Map> get_data();
    std::optional<List> get_exchange_items();

    // Acceptance: the stock line's checks, the gold pieces, then accepted
    // with action_type "save" or "payment"; else the window stays open.
    std::optional<Map> _validate_stock_inputs();
    void accept_save();
    void accept_payment();
    void _auto_populate_payment();

    // Taxes and printing.
    void _toggle_tax_logic(bool checked);
    void _on_select_tax_clicked();
    void _print_document();

    bool eventFilter(QObject* source, QEvent* event) override;

protected:
    // Enter in a wired field has run the submit action already; the
    // dialog's default button must not run it a second time.
    void keyPressEvent(QKeyEvent* event) override;

public:

    std::string mode;
    std::string person_name;
    QuickManagers managers;
    config::SafeLangDict lang;
    QWidget* main_app;
    QuickServices services;
    std::string action_type = "save";
    // The pieces of a gold product, set on accepting.
    std::optional<List> gold_details;
    // Only in the stock modes, which have the tax row.
    std::optional<List> selected_taxes;
    bool _type_combo_meta_guard = false;

    QPointer<QDateEdit> date_edit;
    QPointer<QLineEdit> desc_edit;
    QPointer<QPushButton> btn_save, btn_payment, btn_print_doc, btn_cancel;
    // Standard layout.
    QPointer<QComboBox> type_combo, source_combo, currency_combo, product_combo, depot_combo;
    QPointer<QLineEdit> amount_edit, quantity_edit, price_edit;
    QPointer<QTableWidget> exchange_table;
    QPointer<QPushButton> btn_add_bedel, btn_remove_bedel;
    QPointer<QCheckBox> affect_real_checkbox, apply_taxes_checkbox;
    QPointer<QLabel> tax_info_label;
    QPointer<QPushButton> select_tax_btn;
    // Exchange layout.
    QPointer<QLineEdit> ex_out_amount, ex_in_amount;
    QPointer<QComboBox> ex_out_type, ex_in_type;
    QPointer<QLabel> ex_source_title, ex_target_title;
    // Transfer layout (amount_edit is its amount).
    QPointer<QComboBox> target_person_combo, source_asset_combo;

private:
    std::string text_of(const std::string& key, const std::string& fallback) const { return lang.text(key, fallback); }
    QString qt(const std::string& key, const std::string& fallback) const;
    Shell* shell() const;
    void _init_ui();
    void _setup_tab_order();
    void _init_standard_ui(QVBoxLayout* layout);
    void _init_exchange_ui(QVBoxLayout* layout);
    void _init_virman_ui(QVBoxLayout* layout);
    void accept_with(const std::string& action);
    // The cash, exchange and transfer amounts that do not read (after a
    // warning): false.
    bool strict_amounts_readable();
    void warn(const std::string& title, const std::string& text);
};

// Runs the window modally (through the process prompter) for the person
// in `mode`: the result map of an accepted window, none when it was
// cancelled or its result was refused (already shown).
std::optional<Map> run_quick_transaction(const std::string& mode, const std::string& person_name,
                                         const QuickManagers& managers, const config::SafeLangDict& lang,
                                         QWidget* parent, const QuickServices& services);

}  // namespace varnek::ui::quick
