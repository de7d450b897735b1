// The window's result map per mode group, the checks before it is
// accepted (the stock line, amounts that must read, the gold pieces) and
// the first consideration row that follows the stock line.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"
#include "modules/crm/ledger_description.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/dialogs/quick_transaction/quick_transaction_dialog.h"
#include "ui/dialogs/quick_transaction/quick_modes.h"
#include "ui/prompter.h"

namespace varnek::ui::quick {
namespace {

std::string current_text(const QComboBox* combo) { return combo ? combo->currentText().toStdString() : std::string(); }

// The gram and karat a carrier holds: gram 0.0 when missing or no number,
// karat trimmed.
struct Details {
    // A gram of 0.0 stands for "none", which is why present() asks for a value above 0 as well as
    // a karat.
    double gram = 0.0;
    std::string karat;
    bool present() const { return gram > 0 && !karat.empty(); }
};

// Reads what ask_details stored on the widget. A null carrier, a missing property or a gram that
// is not a finite number leaves the defaults, so the caller needs to test only present().
Details details_of(const QObject* carrier) {
    Details d;
    if (!carrier) return d;
    const QVariant gram = carrier->property("gram");
    if (gram.isValid() && !gram.isNull()) {
        bool ok = false;
        const double v = gram.toDouble(&ok);
        if (ok && std::isfinite(v)) d.gram = v;
    }
    const QVariant karat = carrier->property("karat");
    if (karat.isValid() && !karat.isNull()) d.karat = karat.toString().trimmed().toStdString();
    return d;
}

// Keeps two cases apart: a field that does not exist counts as 0.0, while a field whose text does
// not read gives no value.
std::optional<double> field_number(const QLineEdit* edit) {
    return edit ? read_field_number(edit->text()) : std::optional<double>(0.0);
}

}  // namespace

void ExcelStyleTransactionDialog::warn(const std::string& title, const std::string& text) {
    app_prompter().warning(this, title, text);
}

// Collects the consideration rows. An empty list means there was nothing to collect; no value at
// all means a gold row lacks its gram or karat and the user has already been warned.
std::optional<List> ExcelStyleTransactionDialog::get_exchange_items() {
    List items;
    if (!exchange_table) return items;
    for (int row = 0; row < exchange_table->rowCount(); ++row) {
        auto* amount_field = qobject_cast<QLineEdit*>(exchange_table->cellWidget(row, 0));
        auto* type_field = qobject_cast<QComboBox*>(exchange_table->cellWidget(row, 1));
        if (!amount_field || !type_field) continue;
        // A decimal comma is turned into a point before reading, so "2,5" gives 2.5.
        const std::string amount_text = text::replace_all(amount_field->text().toStdString(), ",", ".");
        if (amount_text.empty()) continue;
        const std::optional<double> amount = number::float_text(amount_text);
        // A row whose amount does not read or is not above 0 is left out without a message, as are
        // rows with an empty amount or type.
        if (!amount || !(*amount > 0)) continue;
        const std::string type = type_field->currentText().trimmed().toStdString();
        if (type.empty()) continue;
        Map item{{"amount", *amount}, {"type", type}};
        if (_is_gold_product_type(type)) {
            // The details are on the amount field, where the row's change handler put them. The
            // first incomplete gold row ends the whole collection, so no partial list is returned.
            const Details d = details_of(amount_field);
            if (!d.present()) {
                warn("Eksik Bedel Detayı",
                     std::to_string(row + 1) + ". satırdaki altın bedeli için gram ve ayar bilgisi zorunludur.");
                return std::nullopt;
            }
            item.set("gram", d.gram);
            item.set("karat", d.karat);
        }
        items.push_back(Value(std::move(item)));
    }
    return items;
}

bool ExcelStyleTransactionDialog::strict_amounts_readable() {
    // The cash, exchange and transfer amounts carry no fallback: a text the
    // field let through that still does not read is refused here, before the
    // window closes, rather than posting a guess.
    for (QLineEdit* field : {amount_edit.data(), ex_out_amount.data(), ex_in_amount.data()}) {
        // Fields the current mode did not build are null and are passed over, so the same check
        // serves each mode.
        if (!field) continue;
        if (!read_field_number(field->text())) {
            warn("Uyarı", "Geçersiz tutar değeri: '" + field->text().toStdString() + "'.");
            field->setFocus();
            return false;
        }
    }
    return true;
}

// Reads the widgets as they stand and returns one flat map: the common keys first, then those of
// the first mode group that matches. No value means a check failed after its own warning, so the
// caller need not show another.
std::optional<Map> ExcelStyleTransactionDialog::get_data() {
    Map data{{"date", date_edit ? date_edit->date().toString("dd.MM.yyyy").toStdString() : std::string()},
             {"description", desc_edit ? desc_edit->text().trimmed().toStdString() : std::string()},
             {"mode", mode},
             {"action_type", action_type}};
    // Set by accept_with once the gold pieces have been entered; otherwise the key is absent.
    if (gold_details) data.set("gold_details", *gold_details);
    if (exchange_table) {
        auto items = get_exchange_items();
        // get_exchange_items has already warned, so the refusal is passed on silently.
        if (!items) return std::nullopt;
        data.set("exchange_items", *items);
    }
    const auto strict = [&](QLineEdit* field) -> std::optional<double> {
        const auto v = field_number(field);
        // The field cannot be null here: field_number gives 0.0 for a null field, so a missing
        // value implies a real field with unreadable text.
        if (!v) warn("Uyarı", "Geçersiz tutar değeri: '" + field->text().toStdString() + "'.");
        return v;
    };
    // A gold type's details, none after the warning when they are missing;
    // a type that is not gold carries none.
    const auto type_details = [&](const std::string& type, const QObject* carrier,
                                  const char* missing) -> std::optional<Details> {
        // The default Details make the gram and karat keys present for other types too, as 0.0 and
        // an empty text.
        if (!_is_gold_product_type(type)) return Details{};
        const Details d = details_of(carrier);
        if (d.present()) return d;
        warn("Eksik Detay", missing);
        return std::nullopt;
    };
    // Without the checkbox the answer is true, so a window that does not offer the choice affects
    // the real value.
    const auto affect_value = [&] { return affect_real_checkbox ? affect_real_checkbox->isChecked() : true; };
    const auto taxes = [&] { return selected_taxes ? *selected_taxes : List{}; };

    if (mode_has(mode, "Exchange")) {
        const std::string out_type = current_text(ex_out_type), in_type = current_text(ex_in_type);
        // Both types are checked before either amount is read, source before target, and the first
        // problem ends the call. The user therefore sees one warning at a time.
        const auto out_d = type_details(out_type, ex_out_type, "Kaynak türü için gram ve ayar bilgisi zorunludur.");
        if (!out_d) return std::nullopt;
        const auto in_d = type_details(in_type, ex_in_type, "Hedef türü için gram ve ayar bilgisi zorunludur.");
        if (!in_d) return std::nullopt;
        const auto out_amount = strict(ex_out_amount);
        if (!out_amount) return std::nullopt;
        const auto in_amount = strict(ex_in_amount);
        if (!in_amount) return std::nullopt;
        data.set("out_type", out_type);
        data.set("out_amount", *out_amount);
        // An exchange names no account on either side; the keys are still set, with null values.
        data.set("out_account", Value());
        data.set("out_gram", out_d->gram);
        data.set("out_karat", out_d->karat);
        data.set("in_type", in_type);
        data.set("in_amount", *in_amount);
        data.set("in_account", Value());
        data.set("in_gram", in_d->gram);
        data.set("in_karat", in_d->karat);
        data.set("affect_real", false);
    } else if (mode_has(mode, "Virman")) {
        const std::string asset = current_text(source_asset_combo);
        const auto d = type_details(asset, source_asset_combo, "Virman türü için gram ve ayar bilgisi zorunludur.");
        if (!d) return std::nullopt;
        const auto amount = strict(amount_edit);
        if (!amount) return std::nullopt;
        data.set("target_person", current_text(target_person_combo));
        data.set("source_asset", asset);
        data.set("asset_type", "Mixed");
        data.set("amount", *amount);
        data.set("source_gram", d->gram);
        data.set("source_karat", d->karat);
    } else if (is_cash_mode(mode)) {
        const bool affect = affect_value();
        const auto amount = strict(amount_edit);
        if (!amount) return std::nullopt;
        Value account;
        if (source_combo) {
            const QStringList pair = source_combo->currentData().toStringList();
            // The account is taken only from data that is a pair of exactly two texts. A hint
            // entry or typed text without such data leaves it null.
            if (pair.size() == 2) account = List{pair[0].toStdString(), pair[1].toStdString()};
        }
        data.set("debt_type", current_text(type_combo));
        data.set("account_data", account);
        data.set("amount", *amount);
        data.set("currency", current_text(currency_combo));
        // One checkbox feeds both keys, so affect_real and affect_cash are equal in cash modes.
        data.set("affect_real", affect);
        data.set("affect_cash", affect);
        data.set("apply_taxes", apply_taxes_checkbox ? apply_taxes_checkbox->isChecked() : false);
        data.set("selected_taxes", taxes());
    } else if (is_stock_mode(mode)) {
        const bool affect = affect_value();
        data.set("product", current_text(product_combo));
        data.set("depot", current_text(depot_combo));
        // Unlike the strict amounts, a quantity or price that does not read becomes 0.0 here and
        // raises no warning. accept_with has already had the quantity checked by
        // _validate_stock_inputs.
        data.set("quantity", field_number(quantity_edit).value_or(0.0));
        data.set("affect_real", affect);
        data.set("price", field_number(price_edit).value_or(0.0));
        data.set("currency", current_text(currency_combo));
        data.set("apply_taxes", apply_taxes_checkbox ? apply_taxes_checkbox->isChecked() : false);
        data.set("selected_taxes", taxes());
    }
    return data;
}

// Checks product, depot and quantity, in that order. Outside the stock modes it returns an empty
// map, which still counts as passed; only a missing value means the user was warned and the window
// must stay open.
std::optional<Map> ExcelStyleTransactionDialog::_validate_stock_inputs() {
    if (!is_stock_mode(mode)) return Map{};
    const std::string product = product_combo ? product_combo->currentText().trimmed().toStdString() : std::string();
    const std::string depot = depot_combo ? depot_combo->currentText().trimmed().toStdString() : std::string();
    if (product.empty()) {
        app_prompter().warning(this, "Hata", "Lütfen ürün/ziynet/hurda seçiniz.");
        return std::nullopt;
    }
    if (depot.empty()) {
        app_prompter().warning(this, "Hata", "Lütfen depo seçiniz.");
        return std::nullopt;
    }
    const std::string typed =
        text::replace_all(quantity_edit ? quantity_edit->text().toStdString() : std::string("0"), ",", ".");
    // Unreadable text becomes 0.0, as does a missing field, so both meet the same refusal as a
    // zero or negative quantity.
    const double qty = number::float_text(typed).value_or(0.0);
    if (!(qty > 0)) {
        app_prompter().warning(this, "Hata", "Lütfen 0'dan büyük geçerli bir miktar giriniz.");
        return std::nullopt;
    }
    const double whole = std::trunc(qty);
    // Pieces cannot be split: for a Product or Ziynet mode 2.5 truncates to 2, differs and is
    // refused, while 2.0 passes. Other stock modes accept 2.5 and return it as qty, with 2 as
    // qty_int.
    if ((mode_has(mode, "Product") || mode_has(mode, "Ziynet")) && whole != qty) {
        app_prompter().warning(this, "Hata", "Altın/Ziynet işlemlerinde miktar tam sayı (adet) olmalıdır.");
        return std::nullopt;
    }
    return Map{{"qty", qty}, {"qty_int", static_cast<long long>(whole)}, {"product_name", product},
               {"depot_name", depot}};
}

// Runs the checks in order: stock line, description in cash modes, amounts, then gold pieces. Each
// return leaves the window open with its input intact. The piece dialog comes last so that the
// user does not fill it in only to be stopped by a simpler check.
void ExcelStyleTransactionDialog::accept_with(const std::string& action) {
    try {
        const auto form = _validate_stock_inputs();
        if (!form) return;
        if (is_cash_mode(mode) && desc_edit) {
            if (auto refusal = crm::plain_description_refusal(desc_edit->text().trimmed().toStdString())) {
                warn("Uyarı", *refusal);
                return;
            }
        }
        if (!strict_amounts_readable()) return;
        if (mode_has(mode, "Product")) {
            // Modes containing "Out" or "Sale" take pieces out; every other Product mode brings
            // them in.
            const std::string direction = mode_has(mode, "Out") || mode_has(mode, "Sale") ? "Out" : "In";
            payment::GoldEntryRequest request;
            request.mode = direction;
            request.product_name = form->get("product_name").to_text();
            // qty_int comes from the check above, which has already refused fractions in Product
            // modes, so the piece count equals the typed quantity.
            request.quantity = static_cast<int>(form->get("qty_int").to_number().value_or(0));
            request.stock_manager = managers.product_stock;
            request.product_manager = managers.product;
            request.parent = this;
            const std::optional<List> pieces = payment::open_gold_entry_dialog(request);
            // Without a list from the piece dialog the window stays open and gold_details keeps
            // its earlier value.
            if (!pieces) return;
            gold_details = *pieces;
        }
        // Set before accept(), so that get_data reports which button closed the window.
        action_type = action;
        accept();
    } catch (const std::exception& e) {
        app_prompter().critical(this, "Hata", e.what());
    }
}

void ExcelStyleTransactionDialog::accept_save() { accept_with("save"); }
void ExcelStyleTransactionDialog::accept_payment() { accept_with("payment"); }

// Copies the stock line's quantity and product into the first consideration row. It does nothing
// until the quantity reads as a number above 0.
void ExcelStyleTransactionDialog::_auto_populate_payment() {
    if (!quantity_edit || !exchange_table || !product_combo) return;
    const auto qty = read_field_number(quantity_edit->text());
    if (!qty || !(*qty > 0)) return;
    const QString product = product_combo->currentText();
    // Two or more rows are left untouched. A single row is replaced, including anything typed into
    // it.
    if (exchange_table->rowCount() > 1) return;
    exchange_table->setRowCount(0);
    exchange_table->insertRow(0);
    // Whole quantities are written without decimals: 3 gives "3", while 2.5 gives "2,500". The
    // 1e15 limit keeps the conversion to long long well within range.
    const bool whole = std::trunc(*qty) == *qty && std::fabs(*qty) < 1e15;
    const std::string text = whole ? std::to_string(static_cast<long long>(*qty))
                                   : text::replace_all(number::fixed(*qty, 3), ".", ",");
    auto* amount = new QLineEdit(QString::fromStdString(text));
    exchange_table->setCellWidget(0, 0, amount);
    auto* type = new QComboBox();
    type->setEditable(true);
    _fill_all_types(type);
    exchange_table->setCellWidget(0, 1, type);
    // Bound after filling but before the product is set, so the list's first entry does not prompt
    // while a change to a gold product does ask for gram and karat.
    _bind_exchange_row_meta(amount, type, 0);
    type->setCurrentText(product);
}

}  // namespace varnek::ui::quick
