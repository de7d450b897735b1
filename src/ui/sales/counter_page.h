#pragma once
// One counter-sale page: the entry form of one line, the cart table and
// its total, the customer or supplier, the tax choice and the buttons, for
// one stock kind ("Product", "Scrap", "Ziynet") and direction ("Sale",
// "Purchase"). The page holds its widgets and its state as typed members;
// map_keys() and widget(name) answer the names the handlers and the
// navigation look them up with (an absent widget is a null pointer).
//
// The page holds no logic: the counter-sale controller builds it, wires it
// and works on it.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace varnek::ui {

class CounterPage : public QWidget {
    Q_OBJECT
public:
    CounterPage(std::string stock_type, std::string transaction_type, QWidget* parent = nullptr);

    const std::string stock_type;
    const std::string transaction_type;
    bool is_sale() const { return transaction_type == "Sale"; }
    bool is_product() const { return stock_type == "Product"; }
    // "Product_Sale": the key of the page's cart.
    std::string pos_key() const { return stock_type + "_" + transaction_type; }

    // --- the page's map, in its order ------------------------------------------
    QPointer<QComboBox> product_combo;
    QPointer<QLineEdit> quantity_entry;
    QPointer<QLineEdit> price_entry;
    QPointer<QLineEdit> total_price_entry;
    QPointer<QComboBox> price_currency_combo;
    QPointer<QTableWidget> cart_table;
    QPointer<QLabel> total_amount_label;
    QPointer<QComboBox> person_combo;
    QPointer<QCheckBox> apply_taxes_checkbox;
    QPointer<QLabel> tax_info_label;
    // The chosen taxes ({id, name, rate, type} maps).
    List selected_taxes;
    QPointer<QCheckBox> workmanship_checkbox;
    // The workmanship fee of the last chosen definition, and its currency.
    double current_workmanship_fee = 0.0;
    std::string current_workmanship_currency;
    QPointer<QComboBox> pos_depot_combo;
    // Gold product pages only.
    QPointer<QLabel> gram_info_label;

    // --- the rest of the page ------------------------------------------------------
    QPointer<QGroupBox> form_group;
    QPointer<QGroupBox> cart_group;
    QPointer<QPushButton> add_button;
    QPointer<QPushButton> remove_button;
    QPointer<QPushButton> print_button;
    QPointer<QPushButton> complete_button;
    QPointer<QPushButton> add_person_button;

    // The names of the page's map, in order: 16 on gold product pages (with
    // gram_info_label), 15 on the others.
    std::vector<std::string> map_keys() const;
    // The widget under a map name; nullptr for the entries that are no
    // widget (selected_taxes, the fee and its currency), for a name the page
    // does not have and for a widget that is gone.
    QWidget* widget(const std::string& name) const;
};

// Whether a combo lists at least one item whose text is not blank.
bool has_real_items(const QComboBox* combo);

// Runs `action` instead of opening the list when the combo (or the line
// edit of an editable combo) is pressed while the combo has no real items.
// The filter is a child of the combo, kept as its `_empty_combo_guard`.
void install_empty_combo_guard(QComboBox* combo, std::function<void()> action);

}  // namespace varnek::ui
