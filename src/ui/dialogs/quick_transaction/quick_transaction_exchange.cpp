// The exchange and transfer layouts, the consideration rows, and the gram
// and karat asked as soon as a gold product is chosen as a type.

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/depot_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui::quick {
namespace {

QLabel* side_title(const QString& text, const char* colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString("font-weight: bold; color: %1; font-size: 13px; border-bottom: 2px solid %1;")
                             .arg(colour));
    return label;
}

// The carrier is the widget that keeps the answers as dynamic properties. All three are cleared
// together, so has_details turns false and meta_type_of returns an empty text, and no gram
// survives for a type it was not entered for.
void reset_details(QObject* carrier) {
    carrier->setProperty("gram", QVariant());
    carrier->setProperty("karat", QString());
    carrier->setProperty("meta_type", QString());
}

// Details count only when the gram reads as a non-zero number and the karat is not blank. The type
// they were entered for is not looked at here; the change handlers compare meta_type_of with the
// selection as a second step.
bool has_details(const QObject* carrier) {
    const QVariant gram = carrier->property("gram");
    if (!gram.isValid() || gram.isNull()) return false;
    bool ok = false;
    const double g = gram.toDouble(&ok);
    if (!ok || g == 0.0) return false;
    return !carrier->property("karat").toString().trimmed().isEmpty();
}

QString meta_type_of(const QObject* carrier) { return carrier->property("meta_type").toString().trimmed(); }

// The stored gram offered again: the shortest text that reads back to it.
std::string gram_text(const QObject* carrier) {
    const QVariant gram = carrier->property("gram");
    if (!gram.isValid() || gram.isNull()) return "";
    bool ok = false;
    const double g = gram.toDouble(&ok);
    if (!ok || g == 0.0) return "";
    std::string t = number::repr_float(g);
    // A whole number is offered without its decimal part: 12.0 reads "12.0" and becomes "12",
    // while 12.5 stays as it is.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    return t;
}

}  // namespace

// The grid has titles in row 0, column heads in row 1 and inputs in row 2, with the source in
// columns 0 and 1 and the target in 3 and 4. The mode must be set before the call, because titles
// and colours are chosen once, here: "ExchangePayable" gives a green source and a red target, any
// other mode the reverse.
void ExcelStyleTransactionDialog::_init_exchange_ui(QVBoxLayout* layout) {
    auto* group = new QGroupBox(qt("exchange_details", "Exchange Details"), this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(10);
    const bool payable = mode == "ExchangePayable";
    const char* green = "#388E3C";
    const char* red = "#D32F2F";
    ex_source_title = payable ? side_title(qt("source_deduct_debt", "SOURCE (Deduct from Debt / +Value)"), green, group)
                              : side_title(qt("source_deduct_credit", "SOURCE (Deduct from Credit / -Value)"), red, group);
    grid->addWidget(ex_source_title, 0, 0, 1, 3);
    // The separator stands alone in column 2, between the two sides.
    auto* line = new QFrame(group);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 0, 2, 3, 1);
    ex_target_title = payable ? side_title(qt("target_add_debt", "TARGET (Add to Debt / -Value)"), red, group)
                              : side_title(qt("target_add_credit", "TARGET (Add to Credit / +Value)"), green, group);
    grid->addWidget(ex_target_title, 0, 3, 1, 2);
    grid->addWidget(new QLabel(qt("amount_upper", "AMOUNT"), group), 1, 0);
    grid->addWidget(new QLabel(qt("type_upper", "TYPE"), group), 1, 1);
    grid->addWidget(new QLabel(qt("amount_upper", "AMOUNT"), group), 1, 3);
    grid->addWidget(new QLabel(qt("type_upper", "TYPE"), group), 1, 4);

    // Builds the amount and type of one side in row 2, at the given column and the one after it.
    // The pointers come in by reference so that the dialog's own members are set; the label later
    // heads the gram and karat prompts.
    const auto side = [&](QPointer<QLineEdit>& amount, QPointer<QComboBox>& type, const char* label, int column) {
        amount = new QLineEdit(group);
        amount->setValidator(amount_validator(3, amount));
        type = new QComboBox(group);
        type->setEditable(true);
        // The order matters: filling comes before binding, so the entry that becomes current while
        // filling does not open a prompt, and last_valid_text is recorded in between, so the
        // handler has a text to return to from the first change on.
        _fill_all_types(type);
        type->setProperty("last_valid_text", type->currentText().trimmed());
        _bind_type_combo_meta(type, label);
        grid->addWidget(amount, 2, column);
        grid->addWidget(type, 2, column + 1);
    };
    side(ex_out_amount, ex_out_type, "Kaynak Türü", 0);
    side(ex_in_amount, ex_in_type, "Hedef Türü", 3);
    layout->addWidget(group);
}

// Builds the transfer group with recipient, amount and type side by side. The amount goes into
// amount_edit, the same member get_data reads for cash modes, so strict_amounts_readable covers it
// without a case of its own.
void ExcelStyleTransactionDialog::_init_virman_ui(QVBoxLayout* layout) {
    auto* group = new QGroupBox(qt("transfer_details", "Transfer Details"), this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(12);
    target_person_combo = new QComboBox(group);
    target_person_combo->setEditable(true);
    // Room for a person's full name.
    target_person_combo->setMinimumWidth(220);
    if (managers.person) {
        try {
            for (const std::string& name : managers.person->get_person_names())
                target_person_combo->addItem(QString::fromStdString(name));
        } catch (const std::exception&) {
            // The name can still be typed.
        }
    }
    amount_edit = new QLineEdit(group);
    amount_edit->setPlaceholderText("0.00");
    amount_edit->setValidator(amount_validator(3, amount_edit));
    source_asset_combo = new QComboBox(group);
    source_asset_combo->setEditable(true);
    // Fill, record, then bind, as on the exchange sides, so that filling the list asks for no gram
    // and karat.
    _fill_all_types(source_asset_combo);
    source_asset_combo->setProperty("last_valid_text", source_asset_combo->currentText().trimmed());
    _bind_type_combo_meta(source_asset_combo, "Virman Türü");
    grid->addWidget(new QLabel(qt("recipient_target_person", "Recipient/Target Person:"), group), 0, 0);
    grid->addWidget(new QLabel(qt("amount_colon", "Amount:"), group), 0, 1);
    grid->addWidget(new QLabel(qt("type_currency", "Type / Currency:"), group), 0, 2);
    grid->addWidget(target_person_combo, 1, 0);
    grid->addWidget(amount_edit, 1, 1);
    grid->addWidget(source_asset_combo, 1, 2);
    layout->addWidget(group);
}

// Appends a consideration row and puts the cursor in its amount. The field and the combo are
// created without a parent; setCellWidget hands them to the table, which owns them from then on.
void ExcelStyleTransactionDialog::_add_exchange_row() {
    if (!exchange_table) return;
    const int row = exchange_table->rowCount();
    exchange_table->insertRow(row);
    auto* amount = new QLineEdit();
    amount->setPlaceholderText("0.00");
    amount->setValidator(amount_validator(3, amount));
    exchange_table->setCellWidget(row, 0, amount);
    auto* type = new QComboBox();
    type->setEditable(true);
    _fill_all_types(type);
    exchange_table->setCellWidget(row, 1, type);
    // Bound after the filling, so only later changes can prompt. The index serves the prompt's
    // wording alone: row 0 is shown as "1. satır".
    _bind_exchange_row_meta(amount, type, row);
    amount->setFocus();
}

// Removes the current row, or the last one when no row is current (currentRow is then -1); an
// empty table is left as it is. The row's cell widgets go with it, and so do the gram and karat
// kept on its amount field.
void ExcelStyleTransactionDialog::_remove_exchange_row() {
    if (!exchange_table) return;
    const int current = exchange_table->currentRow();
    if (current >= 0)
        exchange_table->removeRow(current);
    else if (exchange_table->rowCount() > 0)
        exchange_table->removeRow(exchange_table->rowCount() - 1);
}

// Refills the account list to suit the chosen type: accounts for a supported currency, accessible
// depots for anything else. The earlier choice is kept if the new list still offers it.
void ExcelStyleTransactionDialog::_update_exchange_depot_combo(QComboBox* type_combo_arg, QComboBox* account_combo) {
    if (!type_combo_arg || !account_combo) return;
    const QString type = type_combo_arg->currentText().trimmed();
    // Read before clear(), which drops the items together with their data.
    const QVariant remembered = account_combo->currentData();
    account_combo->clear();
    // With no usable type the list holds one hint. It carries no data, so it is not taken for an
    // account and is not restored on the next refill.
    if (type.isEmpty() || type.contains("---")) {
        account_combo->addItem("Tür seçin");
        return;
    }
    // The comparison is made in upper case, so a typed "usd" is looked up as "USD".
    const std::string upper = type.toUpper().toStdString();
    bool currency = false;
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) currency = currency || code == upper;
    if (currency) {
        _fill_accounts(account_combo, true, true);
    } else {
        std::vector<std::string> depots;
        if (Shell* s = shell()) depots = s->_get_accessible_depots();
        // The label carries a "Depo: " prefix for the reader, while the item data holds the pair
        // of kind and plain name. The data is what the restoring loop below compares.
        for (const std::string& name : depots)
            account_combo->addItem(QString::fromStdString("Depo: " + name),
                                   QStringList{"depot", QString::fromStdString(name)});
        if (account_combo->count() == 0) account_combo->addItem("Depo bulunamadı");
    }
    // The match is on the item data, not on the label. When no entry equals the remembered one,
    // the selection stays as the refill left it.
    if (remembered.isValid() && !remembered.isNull()) {
        for (int i = 0; i < account_combo->count(); ++i)
            if (account_combo->itemData(i) == remembered) {
                account_combo->setCurrentIndex(i);
                break;
            }
    }
}

// True when the text equals a product name from the manager, with outer spaces stripped on both
// sides; case and inner spaces must match. An empty text or an absent manager gives false. The
// prompts and the checks in get_data and get_exchange_items rest on this answer, so they agree on
// what needs gram and karat.
bool ExcelStyleTransactionDialog::_is_gold_product_type(const std::string& type_str) const {
    const std::string type = text::strip(type_str);
    if (type.empty() || !managers.product) return false;
    std::set<std::string> names;
    try {
        for (const std::string& name : managers.product->get_product_names()) {
            const std::string n = text::strip(name);
            if (!n.empty()) names.insert(n);
        }
    } catch (const std::exception&) {
        // Names gathered before a failure are dropped, so the answer is then false for every type
        // and does not depend on how far the loop got.
        names.clear();
    }
    return names.count(type) > 0;
}

namespace {

// Asks gram then karat; stores them on `target` only when both are good.
bool ask_details(QWidget* parent, QObject* target, const std::string& title, const std::string& gram_label,
                 const std::string& karat_label, const std::string& type) {
    Prompter& p = app_prompter();
    const std::string start = gram_text(target);
    // The stored gram is offered again if there is one, otherwise "0.000", which would be refused
    // below if left unchanged.
    const auto gram_answer = p.text_input(parent, title, gram_label, start.empty() ? "0.000" : start);
    if (!gram_answer) return false;
    // A decimal comma is accepted: "12,5" is read as 12.5.
    const std::optional<double> gram = number::float_text(text::replace_all(*gram_answer, ",", "."));
    if (!gram) {
        p.warning(parent, "Uyarı", "Geçersiz gramaj değeri.");
        return false;
    }
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused along with zero and negative values.
    if (!(*gram > 0)) {
        p.warning(parent, "Uyarı", "Gramaj 0'dan büyük olmalıdır.");
        return false;
    }
    const auto karat_answer =
        p.text_input(parent, title, karat_label, target->property("karat").toString().trimmed().toStdString());
    if (!karat_answer) return false;
    const std::string karat = text::strip(*karat_answer);
    if (karat.empty()) {
        p.warning(parent, "Uyarı", "Ayar bilgisi boş bırakılamaz.");
        return false;
    }
    // Nothing is written before this point, so a cancelled or refused prompt leaves the target's
    // earlier details in place; clearing them is up to the change handlers. The type is stored
    // beside them so that a handler can tell which product they belong to.
    target->setProperty("gram", *gram);
    target->setProperty("karat", QString::fromStdString(karat));
    target->setProperty("meta_type", QString::fromStdString(type));
    return true;
}

}  // namespace

// The details are kept on the row's amount field, not on its type combo, because
// get_exchange_items reads them from there. The row number passed in already counts from 1.
bool ExcelStyleTransactionDialog::_prompt_gold_meta_for_exchange_row(int row_no, const std::string& type_str,
                                                                     QLineEdit* amount_widget) {
    if (!amount_widget) return false;
    const std::string head = std::to_string(row_no) + ". satır - '" + type_str + "'";
    return ask_details(this, amount_widget, "Bedel Detayı", head + " için toplam gram girin:",
                       head + " için ayar girin:", type_str);
}

// Here the combo itself carries the details, and get_data reads them from the same combo. The
// field label tells the user which side is being asked about.
bool ExcelStyleTransactionDialog::_prompt_gold_meta_for_type_combo(QComboBox* combo, const std::string& type_str,
                                                                   const std::string& field_label) {
    if (!combo) return false;
    const std::string head = field_label + " - '" + type_str + "'";
    return ask_details(this, combo, "Ürün Detayı", head + " için toplam gram girin:", head + " için ayar girin:",
                       type_str);
}

// Asks for gram and karat when the row's type becomes a gold product. After a cancelled prompt the
// gold type stays selected without details, and get_exchange_items then refuses the row if its
// amount is above 0. This differs from _bind_type_combo_meta, which puts the earlier text back.
void ExcelStyleTransactionDialog::_bind_exchange_row_meta(QLineEdit* amount_widget, QComboBox* type_combo_arg,
                                                          int row_index) {
    if (!amount_widget || !type_combo_arg) return;
    QPointer<QLineEdit> amount(amount_widget);
    QPointer<QComboBox> combo(type_combo_arg);
    // The amount field is the connection's context, so the connection ends with it. The lambda
    // holds guarded pointers because either widget can be deleted when its row is removed.
    connect(type_combo_arg, &QComboBox::currentTextChanged, amount_widget, [this, amount, combo, row_index] {
        if (!amount || !combo) return;
        const QString selected = combo->currentText().trimmed();
        // A type that is not gold must not keep the gram and karat of the product chosen before
        // it.
        if (!_is_gold_product_type(selected.toStdString())) {
            reset_details(amount);
            return;
        }
        // Details already entered for this very type are kept and not asked for again.
        if (has_details(amount) && meta_type_of(amount) == selected) return;
        // The amount is tested again after the prompt, since the field may have been destroyed
        // while the prompt was open.
        if (!_prompt_gold_meta_for_exchange_row(row_index + 1, selected.toStdString(), amount) && amount)
            reset_details(amount);
    });
}

// Asks for gram and karat when the combo's text becomes a gold product, and returns to the last
// accepted text when the prompt is not completed. The caller sets last_valid_text before binding.
void ExcelStyleTransactionDialog::_bind_type_combo_meta(QComboBox* combo_arg, const std::string& field_label) {
    if (!combo_arg) return;
    QPointer<QComboBox> combo(combo_arg);
    connect(combo_arg, &QComboBox::currentTextChanged, this, [this, combo, field_label] {
        // The guard is set while the handler itself puts the earlier text back, which must not
        // count as a new choice.
        if (_type_combo_meta_guard || !combo) return;
        const QString selected = combo->currentText().trimmed();
        const QString previous = combo->property("last_valid_text").toString().trimmed();
        // Text that is no gold product needs no details, so it is accepted at once and becomes the
        // text to return to.
        if (!_is_gold_product_type(selected.toStdString())) {
            reset_details(combo);
            combo->setProperty("last_valid_text", selected);
            return;
        }
        if (has_details(combo) && meta_type_of(combo) == selected) {
            combo->setProperty("last_valid_text", selected);
            return;
        }
        if (_prompt_gold_meta_for_type_combo(combo, selected.toStdString(), field_label)) {
            combo->setProperty("last_valid_text", selected);
            return;
        }
        // The combo may have been destroyed while the prompt was open; the guarded pointer is then
        // null.
        if (!combo) return;
        reset_details(combo);
        _type_combo_meta_guard = true;
        // Signals are blocked so that the returning text starts neither this handler nor another
        // listener on the combo. The earlier blocking state is put back instead of a plain false,
        // in case a caller had already blocked them.
        const bool blocked = combo->blockSignals(true);
        combo->setCurrentText(previous);
        combo->blockSignals(blocked);
        _type_combo_meta_guard = false;
    });
}

}  // namespace varnek::ui::quick
