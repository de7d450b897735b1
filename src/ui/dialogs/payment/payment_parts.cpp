// Adding one payment part: the money part of a cash or card account, or
// the product part of a trade with its per-piece gold details.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "ui/dialogs/payment/amount_text.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/dialogs/payment/payment_dialog.h"
#include "ui/prompter.h"

namespace varnek::ui::payment {

namespace {

constexpr const char* kBadNumber = "Geçersiz sayı formatı.";

// Every comma becomes a point, so "12,5" and "12.5" both reach the number parser as "12.5".
std::string comma_as_point(const QString& text) { return text::replace_all(text.toStdString(), ",", "."); }

}  // namespace

void PaymentDialog::warn(const std::string& title_key, const std::string& text) {
    app_prompter().warning(this, lang[title_key].to_text(), text);
}

bool PaymentDialog::trade_stock_covers(const std::string& product_name, const std::string& depot_name,
                                       double quantity) {
    // Any direction other than "out" returns here without reading the stock, since incoming goods
    // need none in the depot.
    if (!_is_outgoing_trade()) return true;
    const double held = _get_available_trade_qty(product_name, depot_name);
    if (tolerance::quantity_covers(held, quantity)) return true;
    warn("warning", "Yetersiz stok. '" + depot_name + "' deposunda " + fixed_text(held, 3) + " adet var.");
    return false;
}

// Builds the part from the entries without touching `payments`. None means nothing may be added;
// the typed text stays, as only `_add_payment_part` clears it, and only after a part was built.
std::optional<Map> PaymentDialog::build_money_part() {
    const std::string typed = comma_as_point(cash_amount_entry->text());
    // An empty amount is no mistake: it ends without a message, unlike every other refusal below.
    if (typed.empty()) return std::nullopt;
    const auto amount = number::typed_point(typed);
    if (!amount) {
        warn("error", kBadNumber);
        return std::nullopt;
    }
    if (*amount <= 0) {
        warn("warning", "Tutar 0'dan büyük olmalıdır.");
        return std::nullopt;
    }
    if (*amount > MAX_PAYMENT_AMOUNT) {
        warn("warning", "Girilen tutar çok yüksek (1 Milyar+). Lütfen kontrol edin.");
        return std::nullopt;
    }
    // The item's data must be two strings, the method type and then the account id. An empty combo
    // gives an empty list, so the size check also guards the two index reads below.
    const QStringList account = account_combo->currentData().toStringList();
    if (account.size() != 2) {
        warn("warning", "Lütfen bir hesap seçin.");
        return std::nullopt;
    }
    const std::string currency = cash_currency_combo->currentText().toStdString();
    // Two conversions with similar names: `amount_base` is in the dialog's display currency,
    // `base_amount` in `config::BASE_CURRENCY`. They differ whenever those two currencies do.
    const double amount_base = _convert_between_currencies(Value(*amount), Value(currency), Value(display_currency));
    const double base_amount =
        _convert_between_currencies(Value(*amount), Value(currency), Value(std::string(config::BASE_CURRENCY)));
    return Map{{"method_type", Value(account[0].toStdString())},
               {"account_id", Value(account[1].toStdString())},
               {"account_name", Value(account_combo->currentText().toStdString())},
               {"amount", Value(*amount)},
               {"original_amount", Value(*amount)},
               {"currency", Value(currency)},
               {"total_val", Value(*amount)},
               {"amount_base", Value(amount_base)},
               {"base_amount", Value(base_amount)},
               {"display_detail", Value("-")}};
}

// Checks run from cheap to costly: filled fields, number format, ranges, stock, and last the gold
// dialog. The first failure ends the attempt with no part.
std::optional<Map> PaymentDialog::build_product_part() {
    const std::string product_name = text::strip(product_combo->currentText().toStdString());
    const std::string qty_text = comma_as_point(product_qty_entry->text());
    const std::string price_text = comma_as_point(product_price_entry->text());
    const std::string depot_name = product_depot_combo->currentText().toStdString();
    if (product_name.empty() || qty_text.empty() || price_text.empty() || depot_name.empty()) {
        warn("warning", "Lütfen tüm alanları doldurun.");
        return std::nullopt;
    }
    auto quantity = number::typed_point(qty_text);
    const auto unit_price = number::typed_point(price_text);
    if (!quantity || !unit_price) {
        warn("error", kBadNumber);
        return std::nullopt;
    }
    if (*quantity <= 0) {
        warn("warning", "Miktar 0'dan büyük olmalıdır.");
        return std::nullopt;
    }
    // Zero is allowed as a price and gives a part worth 0.
    if (*unit_price < 0) {
        warn("warning", "Fiyat negatif olamaz.");
        return std::nullopt;
    }
    List gold_details;
    // Stock is checked before the gold dialog opens, so nobody enters per-piece details for goods
    // the depot lacks.
    if (!trade_stock_covers(product_name, depot_name, *quantity)) return std::nullopt;
    if (_is_gold_product(product_name)) {
        // Gold is counted in pieces. A quantity within the tolerance of a whole number is taken as
        // that number; one further off is refused.
        const double pieces = std::round(*quantity);
        if (tolerance::quantity_differs(*quantity, pieces)) {
            warn("warning", "Altın takasında adet tam sayı olmalıdır.");
            return std::nullopt;
        }
        auto details = _collect_gold_trade_details(product_name, static_cast<int>(pieces), depot_name);
        if (!details) return std::nullopt;
        gold_details = std::move(*details);
        // The rounded count replaces the typed quantity, so amount and value agree with the number
        // of detail records.
        quantity = pieces;
    }
    std::string display_detail = depot_name + " (" + fixed_text(*unit_price, 2) + ")";
    // Pieces of 2.5 and 3.25 grams add " | 5.750 gr" to the detail text. A piece without a numeric
    // "gram" counts as 0.
    if (!gold_details.empty()) {
        double grams = 0;
        for (const auto& piece : gold_details) {
            const Value gram = piece.is_map() ? piece.as_map().get("gram") : Value();
            grams += gram.to_number().value_or(0.0);
        }
        display_detail += " | " + fixed_text(grams, 3) + " gr";
    }
    // The price is taken as already in the display currency, so 3 pieces at 250 give a `total_val`
    // and `amount_base` of 750 with no conversion.
    const double value = *quantity * *unit_price;
    return Map{{"method_type", Value("product")},
               {"account_id", Value(product_name)},
               {"account_name", Value("ürün: " + product_name)},
               {"amount", Value(*quantity)},
               {"quantity", Value(*quantity)},
               {"product_name", Value(product_name)},
               {"unit_price", Value(*unit_price)},
               {"currency", Value(display_currency)},
               {"total_val", Value(value)},
               {"amount_base", Value(value)},
               {"base_amount", Value(value)},
               {"depot_name", Value(depot_name)},
               {"display_detail", Value(display_detail)},
               {"gold_details", Value(std::move(gold_details))},
               {"stock_direction", Value(product_trade_direction)}};
}

// Mode index 0 is the money page and any other index the product page. A refused part leaves the
// list, the figures and the entries as they were.
void PaymentDialog::_add_payment_part() {
    auto part = payment_mode_combo->currentIndex() == 0 ? build_money_part() : build_product_part();
    if (!part) return;
    payments.push_back(Value(std::move(*part)));
    _update_payments_table();
    _update_totals();
    // The entry is cleared before the next amount is proposed; the other way round would wipe the
    // proposal. The product price is left in place.
    cash_amount_entry->clear();
    product_qty_entry->clear();
    // With a total of 100 and a first part of 60, the remaining 40 is proposed next. Once nothing
    // remains, or the credit box is ticked, the focus moves to Ok instead.
    if (_calculate_remaining() > 0)
        _auto_fill_remaining();
    else
        buttons->button(QDialogButtonBox::Ok)->setFocus();
}

// None makes the caller drop the part, while an empty list counts as success with no pieces to
// describe.
std::optional<List> PaymentDialog::_collect_gold_trade_details(const std::string& product_name, int quantity,
                                                               const std::string& depot_name) {
    if (quantity <= 0) return List{};
    // The caller checked the quantity as typed; this checks the rounded piece count.
    if (!trade_stock_covers(product_name, depot_name, quantity)) return std::nullopt;
    GoldEntryRequest request{_is_outgoing_trade() ? "Out" : "In", product_name, quantity, stock_manager,
                             product_manager, this};
    auto details = open_gold_entry_dialog(request);
    // Without details from the entry dialog the part is given up with no further message.
    if (!details) return std::nullopt;
    // One record is needed per piece: 3 pieces with 2 records are refused.
    if (static_cast<int>(details->size()) != quantity) {
        warn("warning", "Altın takas detayları eksik veya adet ile eşleşmiyor.");
        return std::nullopt;
    }
    return details;
}

}  // namespace varnek::ui::payment
