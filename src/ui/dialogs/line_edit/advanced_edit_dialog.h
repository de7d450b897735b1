#pragma once
// The dialog that corrects one posted line of a person's account: its day
// and description, and either its money (account, amount, currency) or its
// goods (depot, product, quantity). It writes nothing; the opener reads
// get_data() after a save and books the change.
//
// The lists it offers are handed in by the opener: only the accounts and
// depots the signed-in user may use, and the product names of each stock
// kind.

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace varnek::ui {

struct LineEditChoices {
    // The user's cash and card accounts (id, name), in the screens' order.
    std::vector<db::Record> cash_accounts;
    std::vector<db::Record> card_accounts;
    // The user's depot names.
    std::vector<std::string> depots;
    // The definition names of gold products, Ziynet and scrap.
    std::vector<std::string> products, ziynet, scrap;
    // The account (kind, id) of the line's own money row, preselected.
    std::optional<std::pair<std::string, std::string>> line_account;
};

class AdvancedEditTransactionDialog : public QDialog {
    Q_OBJECT
public:
    AdvancedEditTransactionDialog(const db::Record& event_data, LineEditChoices choices,
                                  const config::SafeLangDict& lang, QWidget* parent = nullptr);

    // date ("dd.MM.yyyy"), description (trimmed), type ("Cash" or
    // "Product"); for Cash account_data (kind, id, or none), amount and
    // currency; for Product depot, product and quantity.
    Map get_data() const;
    void accept_save();
    void accept_payment();

    // A number or typed text as a number: with both marks the later one is
    // the decimal mark, a lone "," is one; `default_value` otherwise.
    static double _safe_to_float(const Value& value, double default_value = 0.0);
    // The line's mode: its JSON mode, else by its currency and type.
    static std::string _detect_mode_from_event(const db::Record& event_data);

    LineEditChoices choices;
    config::SafeLangDict lang;
    db::Record event_data;
    std::string person_name;
    std::string mode;
    std::string action_type = "save";

    QPointer<QGroupBox> main_group;
    QPointer<QDateEdit> date_edit;
    QPointer<QLineEdit> desc_edit;
    QPointer<QComboBox> type_combo;
    QPointer<QGroupBox> cash_widget;
    QPointer<QComboBox> account_combo;
    QPointer<QLineEdit> cash_amount;
    QPointer<QComboBox> cash_curr;
    QPointer<QGroupBox> prod_widget;
    QPointer<QComboBox> depot_combo;
    QPointer<QComboBox> prod_combo;
    QPointer<QLineEdit> qty_edit;
    QPointer<QPushButton> btn_save;
    QPointer<QPushButton> btn_cancel;

private:
    void _init_ui();
    void _build_cash_account_combo();
    void _build_product_combo();
    void _pre_fill_data();
    void _toggle_inputs();
    static void _set_combo_text_or_add(QComboBox* combo, const std::string& text);
    QString tr_key(const char* key, const char* fallback) const;
};

}  // namespace varnek::ui
