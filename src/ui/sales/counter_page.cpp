/*
 * Gives a counter page's widgets and state their lookup names, and lets a press on a combo without
 * real items run an action in place of opening its list. The names from map_keys reach widgets
 * through widget(), which returns null for the entries that are plain values. has_real_items is
 * asked at each press, so a guard stops stepping in once the combo is filled and resumes if it is
 * emptied.
 */
#include "ui/sales/counter_page.h"

#include <QEvent>

namespace varnek::ui {

namespace {

// Consumes a press on an empty combo and runs its empty action.
class EmptyComboGuard : public QObject {
public:
    // The combo is the parent, so the guard is deleted together with it and needs no other owner.
    EmptyComboGuard(QComboBox* combo, std::function<void()> action)
        : QObject(combo), combo_(combo), action_(std::move(action)) {}

    // Returning true keeps the press from the combo, so no empty list opens, even if the action
    // has just added items. Exceptions are stopped here because Qt does not support throwing out
    // of an event handler.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !combo_ || has_real_items(combo_))
            return QObject::eventFilter(watched, event);
        try {
            if (action_) action_();
        } catch (...) {
            // the press is consumed whatever the action did
        }
        return true;
    }

private:
    QPointer<QComboBox> combo_;
    std::function<void()> action_;
};

}  // namespace

CounterPage::CounterPage(std::string stock_type_arg, std::string transaction_type_arg, QWidget* parent)
    : QWidget(parent), stock_type(std::move(stock_type_arg)), transaction_type(std::move(transaction_type_arg)) {
    // Reads the members, as the constructor arguments have already been moved from.
    setProperty("pos_stock_type", QString::fromStdString(stock_type));
    setProperty("pos_transaction_type", QString::fromStdString(transaction_type));
}

std::vector<std::string> CounterPage::map_keys() const {
    std::vector<std::string> keys{"product_combo",        "quantity_entry",       "price_entry",
                                  "total_price_entry",    "price_currency_combo", "cart_table",
                                  "total_amount_label",   "person_combo",         "apply_taxes_checkbox",
                                  "tax_info_label",       "selected_taxes",       "workmanship_checkbox",
                                  "current_workmanship_fee", "current_workmanship_currency", "pos_depot_combo"};
    if (is_product()) keys.emplace_back("gram_info_label");
    return keys;
}

// The table is built on each call, so a widget deleted since then shows up as null.
QWidget* CounterPage::widget(const std::string& name) const {
    const std::pair<const char*, QWidget*> widgets[] = {
        {"product_combo", product_combo},
        {"quantity_entry", quantity_entry},
        {"price_entry", price_entry},
        {"total_price_entry", total_price_entry},
        {"price_currency_combo", price_currency_combo},
        {"cart_table", cart_table},
        {"total_amount_label", total_amount_label},
        {"person_combo", person_combo},
        {"apply_taxes_checkbox", apply_taxes_checkbox},
        {"tax_info_label", tax_info_label},
        {"workmanship_checkbox", workmanship_checkbox},
        {"pos_depot_combo", pos_depot_combo},
        {"gram_info_label", gram_info_label},
    };
    for (const auto& [key, w] : widgets)
        if (name == key) return w;
    return nullptr;
}

// Blank texts do not count: a combo holding only "" or spaces is treated as empty.
bool has_real_items(const QComboBox* combo) {
    if (!combo) return false;
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemText(i).trimmed().isEmpty()) return true;
    return false;
}

// Call this after making a combo editable: the line edit is looked up once, here, and one created
// later would not be watched.
void install_empty_combo_guard(QComboBox* combo, std::function<void()> action) {
    if (!combo) return;
    auto* guard = new EmptyComboGuard(combo, std::move(action));
    combo->setProperty("_empty_combo_guard", QVariant::fromValue<QObject*>(guard));
    combo->installEventFilter(guard);
    // On an editable combo the press lands on its line edit.
    if (QLineEdit* edit = combo->lineEdit()) edit->installEventFilter(guard);
}

}  // namespace varnek::ui
