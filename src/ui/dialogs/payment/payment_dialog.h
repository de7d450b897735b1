#pragma once
// The split-payment dialog: one amount in the display currency settled as
// money parts (cash or card accounts, any supported currency), product
// parts traded into or out of a depot's stock, and optionally the rest left
// on the person's account as credit. Callers show it with exec() and, once
// it is accepted, read get_payment_breakdown().

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/tolerances.h"
#include "core/value.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRegularExpressionValidator;
class QTableWidget;
class QVBoxLayout;

namespace varnek::cash {
class CurrencyManager;
}
namespace varnek::db {
class SettingsManager;
}
namespace varnek::stock {
class BarcodeHistoryManager;
class DepotManager;
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::ui {
class ScreenHost;
class Shell;
}

namespace varnek::ui::payment {

// Tolerances of the payment figures.
inline constexpr double PAYMENT_TOTAL_TOLERANCE = tolerance::kMoney;  // Ok: overpayment and mismatch
inline constexpr double CREDIT_PART_THRESHOLD = tolerance::kBalance;   // smallest remainder left as credit
inline constexpr double TRADE_QTY_TOLERANCE = tolerance::kQuantity;    // stock held, whole gold pieces
inline constexpr double MAX_PAYMENT_AMOUNT = 1000000000;  // one money part

struct PaymentDialogArgs {
    double total_amount = 0;
    std::string display_currency;
    std::string person_name;
    std::vector<db::Record> cash_accounts;
    std::vector<db::Record> card_accounts;
    stock::DepotManager* depot_manager = nullptr;
    stock::ProductDefinitionManager* product_manager = nullptr;
    stock::StockManager* stock_manager = nullptr;
    config::SafeLangDict lang;
    cash::CurrencyManager* currency_manager = nullptr;
    std::optional<std::vector<std::string>> allowed_depots;
    std::string product_trade_direction = "in";
    bool allow_product_trade = true;
    bool allow_credit = true;
    bool allow_installments = true;
    QWidget* parent = nullptr;
};

class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaymentDialog(PaymentDialogArgs args);

    // ---- state -------------------------------------------------------------
    double total_amount;
    std::string display_currency;
    std::string person_name;
    std::vector<db::Record> cash_accounts;
    std::vector<db::Record> card_accounts;
    stock::DepotManager* depot_manager;
    stock::ProductDefinitionManager* product_manager;
    stock::StockManager* stock_manager;
    config::SafeLangDict lang;
    cash::CurrencyManager* currency_manager;
    std::vector<std::string> allowed_depots;
    std::string product_trade_direction;
    bool allow_product_trade;
    bool allow_credit;
    bool allow_installments;
    // The parts added so far, in order.
    List payments;
    // Read by the gold entry dialog opened over this one.
    Shell* main_app = nullptr;
    db::SettingsManager* settings_manager = nullptr;
    stock::BarcodeHistoryManager* barcode_history_manager = nullptr;

    // ---- widgets -------------------------------------------------------------
    QPointer<QLabel> total_amount_label, paid_amount_label, remaining_amount_label;
    QPointer<QComboBox> payment_mode_combo;
    QPointer<QWidget> cash_widget;
    QPointer<QComboBox> account_combo;
    QPointer<QLineEdit> cash_amount_entry;
    QPointer<QComboBox> cash_currency_combo;
    QPointer<QWidget> product_widget;
    QPointer<QComboBox> product_combo, product_depot_combo;
    QPointer<QLineEdit> product_qty_entry, product_price_entry;
    QPointer<QTableWidget> payments_table;
    QPointer<QCheckBox> credit_checkbox;
    QPointer<QDialogButtonBox> buttons;

    // ---- modes and helpers ---------------------------------------------------
    void _on_mode_changed(int index);
    void _on_cash_currency_changed(const QString& currency);
    void _on_product_selected(const QString& product_name);
    std::string _get_selected_cash_currency() const;
    static QRegularExpressionValidator* _create_float_validator(int decimals = 2, QObject* owner = nullptr);
    double _convert_between_currencies(const Value& amount, const Value& from_currency, const Value& to_currency);
    static double _get_payment_applied_amount(const Value& payment);
    bool _is_gold_product(const std::string& product_name);
    bool _is_outgoing_trade() const { return product_trade_direction == "out"; }
    double _get_available_trade_qty(const std::string& product_name, const std::string& depot_name);

    // ---- parts ---------------------------------------------------------------
    void _add_payment_part();
    std::optional<List> _collect_gold_trade_details(const std::string& product_name, int quantity,
                                                    const std::string& depot_name);

    // ---- totals and the result -------------------------------------------
    void _update_payments_table();
    void _remove_payment_part(int row);
    void _update_totals();
    double _calculate_remaining() const;
    void _auto_fill_remaining();
    List get_payment_breakdown() const;
    void accept() override;

private:
    void build_summary_group(QVBoxLayout* layout);
    void build_entry_group(QVBoxLayout* layout);
    void build_credit_group(QVBoxLayout* layout);
    std::optional<Map> build_money_part();
    std::optional<Map> build_product_part();
    void warn(const std::string& title_key, const std::string& text);
    // An outgoing trade needs the quantity in the depot (within the
    // tolerance); tells the user when it is not there.
    bool trade_stock_covers(const std::string& product_name, const std::string& depot_name, double quantity);
    double paid_total() const;
    std::string bold_amount(double amount) const;
};

// The main window a dialog's parent stands for: the parent itself when it
// is a window's shell, else the window its `main_app` property names; none
// otherwise.
Shell* resolve_main_app(QWidget* parent);

// The dialog's arguments over `total` in `currency` for that person, from
// what the screen host gives: the cash and card accounts and the depots the
// signed-in user may use, the profile's depot, product, stock and currency
// managers and the language; shown over `parent`, the window when none is
// given. The caller sets what is its own: the direction of goods, and
// whether goods or credit are offered.
PaymentDialogArgs payment_dialog_args(ScreenHost& host, double total, const std::string& currency,
                                      const std::string& person, QWidget* parent = nullptr);

// The dialog run modally through the prompter: its parts once accepted,
// else none.
std::optional<List> run_payment_dialog(PaymentDialogArgs args);

}  // namespace varnek::ui::payment
