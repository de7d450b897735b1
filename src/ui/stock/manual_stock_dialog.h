#pragma once
// The form of a manual stock entry or exit: depot, product (a listed one
// or a typed name), quantity, an optional price with its currency and a
// free description. It checks nothing beyond its field validators and
// writes nothing; the opener books what get_data() returns.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/value.h"

namespace varnek::ui {

class ManualStockDialog : public QDialog {
    Q_OBJECT
public:
    // `mode` "In" for an entry, anything else for an exit.
    ManualStockDialog(std::string mode, const std::string& stock_type, const std::vector<std::string>& product_list,
                      const std::vector<std::string>& depot_list, config::SafeLangDict lang,
                      QWidget* parent = nullptr);

    // depot, product (as shown or typed), quantity, description, price,
    // currency, in this order. Both numbers are 0.0 when either field does
    // not read as a number ("," taken as "."; empty reads 0).
    Map get_data() const;

    const std::string mode;
    config::SafeLangDict lang;
    QPointer<QComboBox> depot_combo;
    QPointer<QComboBox> product_combo;
    QPointer<QLineEdit> qty_entry;
    QPointer<QLineEdit> price_entry;
    QPointer<QComboBox> currency_combo;
    QPointer<QLineEdit> desc_entry;
};

}  // namespace varnek::ui
