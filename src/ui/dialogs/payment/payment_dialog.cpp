// Construction of the payment dialog, its two entry modes and the small
// helpers the parts and totals use: currency conversion, the applied amount
// of a part, the gold product test and the trade stock.

#include "ui/dialogs/payment/payment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "ui/host/screen_host.h"
#include "ui/dialogs/payment/amount_text.h"

namespace varnek::ui::payment {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Anything other than "out" counts as "in": " OUT " gives "out", while an empty or unknown text
// gives "in".
std::string normalised_direction(const std::string& direction) {
    return text::lower_ascii(text::strip(direction)) == "out" ? "out" : "in";
}

// The person the credit option names: not empty, not "N/A", not blank.
bool person_is_named(const std::string& name) {
    return !name.empty() && name != "N/A" && !text::strip(name).empty();
}

}  // namespace

Shell* resolve_main_app(QWidget* parent) { return shell_of(parent); }

// The managers are kept as plain pointers and must outlive the dialog. The product and stock
// managers may be null and are tested before use, but the currency manager is needed at once to
// format the summary. If no list of allowed depots is given, none is offered.
PaymentDialog::PaymentDialog(PaymentDialogArgs a)
    : QDialog(a.parent),
      total_amount(a.total_amount),
      display_currency(a.display_currency),
      person_name(a.person_name),
      cash_accounts(std::move(a.cash_accounts)),
      card_accounts(std::move(a.card_accounts)),
      depot_manager(a.depot_manager),
      product_manager(a.product_manager),
      stock_manager(a.stock_manager),
      lang(std::move(a.lang)),
      currency_manager(a.currency_manager),
      allowed_depots(a.allowed_depots.value_or(std::vector<std::string>{})),
      product_trade_direction(normalised_direction(a.product_trade_direction)),
      allow_product_trade(a.allow_product_trade),
      allow_credit(a.allow_credit),
      allow_installments(a.allow_installments) {
    // The shell is optional: the settings and barcode history managers are taken from it only when
    // the parent leads to one.
    main_app = resolve_main_app(a.parent);
    if (main_app) {
        settings_manager = &main_app->host().services.settings_manager;
        barcode_history_manager = &main_app->host().services.barcode_history_manager;
    }

    setWindowTitle(qs(lang["payment_details"].to_text()));
    setMinimumWidth(750);
    auto* layout = new QVBoxLayout(this);
    build_summary_group(layout);
    build_entry_group(layout);

    payments_table = new QTableWidget(0, 5, this);
    QStringList headers;
    // Each pair holds a translation key and the English text passed along as its fallback, in
    // column order.
    for (const auto& [key, fallback] : std::vector<std::pair<std::string, std::string>>{
             {"account_method", "Account / Method"},
             {"detail_depot", "Detail (Depot)"},
             {"quantity", "Quantity"},
             {"amount_value", "Amount (Value)"},
             {"delete", "Delete"}})
        headers << qs(lang.text(key, fallback));
    payments_table->setHorizontalHeaderLabels(headers);
    payments_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(payments_table);

    build_credit_group(layout);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PaymentDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PaymentDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    layout->addWidget(buttons);

    // A zero timer runs once the event loop is going, after construction has finished. Passing
    // this as the context drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { _auto_fill_remaining(); });
}

// The result carries markup, which QLabel recognises and shows as rich text. The amount is
// expected in the display currency already.
std::string PaymentDialog::bold_amount(double amount) const {
    return "<b>" + currency_manager->format_currency(Value(amount), display_currency) + "</b>";
}

void PaymentDialog::build_summary_group(QVBoxLayout* layout) {
    auto* group = new QGroupBox(qs("özet"), this);
    auto* form = new QFormLayout(group);
    // Creates the label and stores it through the reference, so the totals can be rewritten later.
    // At the start no part exists, so paid is 0 and the remainder equals the total.
    const auto row = [&](const std::string& key, QPointer<QLabel>& label, double amount) {
        label = new QLabel(qs(bold_amount(amount)), group);
        form->addRow(qs(lang[key].to_text() + ":"), label);
    };
    row("total_amount", total_amount_label, total_amount);
    row("total_payments", paid_amount_label, 0.0);
    row("remaining_amount", remaining_amount_label, total_amount);
    layout->addWidget(group);
}

void PaymentDialog::build_entry_group(QVBoxLayout* layout) {
    auto* group = new QGroupBox(qs(lang.text("add_payment_part", "Add Payment Part")), this);
    auto* entry = new QVBoxLayout(group);

    auto* type_row = new QHBoxLayout();
    type_row->addWidget(new QLabel(qs("<b>" + lang.text("payment_type", "Payment Type") + ":</b>"), group));
    payment_mode_combo = new QComboBox(group);
    payment_mode_combo->addItem(qs(lang.text("cash_card", "Cash / Card")));
    // Product trade, when allowed, has to be the second item: _on_mode_changed recognises it by
    // index 1.
    if (allow_product_trade) payment_mode_combo->addItem(qs(lang.text("product_trade", "Product (Trade/Stock)")));
    // Connected after the items are in, because adding the first one changes the current index and
    // the handler uses cash_widget and product_widget, which are not built yet.
    connect(payment_mode_combo, &QComboBox::currentIndexChanged, this, &PaymentDialog::_on_mode_changed);
    type_row->addWidget(payment_mode_combo);
    type_row->addStretch();
    entry->addLayout(type_row);

    // Enter in an amount entry adds the part; the key then reaches the
    // dialog, whose default button runs the Ok checks.
    const auto adds_on_enter = [this](QLineEdit* edit) {
        connect(edit, &QLineEdit::returnPressed, this, &PaymentDialog::_add_payment_part);
    };

    cash_widget = new QWidget(group);
    auto* cash_row = new QHBoxLayout(cash_widget);
    cash_row->setContentsMargins(0, 0, 0, 0);
    account_combo = new QComboBox(cash_widget);
    account_combo->setMinimumWidth(200);
    // Cash accounts are listed before card accounts. Each entry carries its kind and account id as
    // item data, so neither has to be read back from the translated label. The pairs hold pointers
    // to avoid copying the account lists.
    for (const auto& [kind, accounts] :
         {std::pair<std::string, const std::vector<db::Record>*>{"cash", &cash_accounts}, {"card", &card_accounts}})
        for (const auto& account : *accounts)
            account_combo->addItem(qs(lang[kind].to_text() + " - " + account.text("name")),
                                   QStringList{qs(kind), qs(account.text("id"))});
    cash_row->addWidget(account_combo);
    cash_amount_entry = new QLineEdit(cash_widget);
    cash_amount_entry->setPlaceholderText(qs(lang.text("amount", "Amount")));
    // The entry is passed as the validator's owner, so the two are deleted together.
    cash_amount_entry->setValidator(_create_float_validator(2, cash_amount_entry));
    adds_on_enter(cash_amount_entry);
    cash_row->addWidget(cash_amount_entry);
    cash_currency_combo = new QComboBox(cash_widget);
    for (const auto& code : config::SUPPORTED_CURRENCIES()) cash_currency_combo->addItem(qs(code));
    cash_currency_combo->setCurrentText(qs(display_currency));
    // Connected after the display currency is preselected; otherwise that selection would already
    // call for an automatic fill while the dialog is half built.
    connect(cash_currency_combo, &QComboBox::currentTextChanged, this, &PaymentDialog::_on_cash_currency_changed);
    cash_row->addWidget(cash_currency_combo);
    entry->addWidget(cash_widget);

    product_widget = new QWidget(group);
    auto* product_row = new QHBoxLayout(product_widget);
    product_row->setContentsMargins(0, 0, 0, 0);
    product_combo = new QComboBox(product_widget);
    product_combo->setEditable(true);
    product_combo->setMinimumWidth(150);
    if (product_manager)
        for (const auto& name : product_manager->get_product_names()) product_combo->addItem(qs(name));
    product_combo->setPlaceholderText(qs(lang.text("select_product", "Select Product")));
    if (product_combo->lineEdit())
        product_combo->lineEdit()->setPlaceholderText(qs(lang.text("select_product", "Select Product")));
    // Connected after the product names are added, since the first of them may become current and
    // the handler writes to product_price_entry, which is created further down.
    connect(product_combo, &QComboBox::currentTextChanged, this, &PaymentDialog::_on_product_selected);
    product_row->addWidget(product_combo);
    product_depot_combo = new QComboBox(product_widget);
    for (const auto& depot : allowed_depots) product_depot_combo->addItem(qs(depot));
    product_depot_combo->setPlaceholderText(qs(lang.text("depot", "Depot")));
    product_row->addWidget(product_depot_combo);
    product_qty_entry = new QLineEdit(product_widget);
    product_qty_entry->setPlaceholderText(qs(lang.text("quantity", "Quantity")));
    product_qty_entry->setFixedWidth(80);
    // Quantities take up to three decimals and prices two: 1.125 can be typed here but not as a
    // unit price.
    product_qty_entry->setValidator(_create_float_validator(3, product_qty_entry));
    adds_on_enter(product_qty_entry);
    product_row->addWidget(product_qty_entry);
    product_price_entry = new QLineEdit(product_widget);
    product_price_entry->setPlaceholderText(qs(lang.text("unit_price_ph", "Unit Price")));
    product_price_entry->setFixedWidth(100);
    product_price_entry->setValidator(_create_float_validator(2, product_price_entry));
    adds_on_enter(product_price_entry);
    product_row->addWidget(product_price_entry);
    // Matches the combo box's starting index of 0; _on_mode_changed runs only when the index
    // changes, so it would not hide this row at the start.
    product_widget->hide();
    entry->addWidget(product_widget);

    auto* add_row = new QHBoxLayout();
    add_row->addStretch();
    auto* add_button = new QPushButton(QIcon::fromTheme("list-add"), qs(lang["add"].to_text()), group);
    // Leaves Ok as the button that Enter presses; parts are added by Enter through the entries'
    // own signal.
    add_button->setAutoDefault(false);
    connect(add_button, &QPushButton::clicked, this, &PaymentDialog::_add_payment_part);
    add_row->addWidget(add_button);
    entry->addLayout(add_row);
    layout->addWidget(group);
}

// Offers to book the remainder as credit. With credit allowed but no person named, as for "N/A",
// the box stays visible but disabled and its label asks for a person. With credit not allowed it
// is hidden.
void PaymentDialog::build_credit_group(QVBoxLayout* layout) {
    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    const bool named = person_is_named(person_name);
    std::string label = text::replace_all(
        lang.text("process_as_credit", "Process remaining to '{person_name}' as CREDIT"), "{person_name}", person_name);
    if (allow_credit && !named)
        label = lang.text("select_person_for_credit", "Please select a Customer/Person for credit.");
    credit_checkbox = new QCheckBox(qs(label), group);
    credit_checkbox->setStyleSheet("font-weight: bold; color: #D32F2F;");
    credit_checkbox->setEnabled(named && allow_credit);
    credit_checkbox->setVisible(allow_credit);
    credit_checkbox->setChecked(false);
    // Each toggle works the totals out again, because nothing else would refresh them at that
    // moment.
    connect(credit_checkbox, &QCheckBox::toggled, this, [this] { _update_totals(); });
    row->addWidget(credit_checkbox);
    layout->addWidget(group);
}

// Shows one of the two entry rows and hides the other. Returning to cash refills the amount with
// what is still open, as parts may have been added meanwhile; switching to product leaves its
// entries as they are.
void PaymentDialog::_on_mode_changed(int index) {
    // Index 1 counts only when product trade is allowed, so without it the cash row stays in view.
    const bool product_mode = allow_product_trade && index == 1;
    cash_widget->setVisible(!product_mode);
    product_widget->setVisible(product_mode);
    if (!product_mode) _auto_fill_remaining();
}

// The suggested amount depends on the currency, so it is renewed on a change, but only while cash
// mode is selected.
void PaymentDialog::_on_cash_currency_changed(const QString&) {
    if (payment_mode_combo->currentIndex() == 0) _auto_fill_remaining();
}

// The combo box is editable, so this runs at each keystroke too. Text that names no defined
// product leaves the price alone; a match overwrites whatever price was entered with the product's
// default purchase price.
void PaymentDialog::_on_product_selected(const QString& product_name) {
    if (product_name.isEmpty() || !product_manager) return;
    const auto definition = product_manager->find_by_attribute("product_name", Value(product_name.toStdString()));
    if (!definition) return;
    product_price_entry->setText(qs(fixed_text(definition->real("default_purchase_price"), 2)));
}

// With nothing selected the display currency is used, so callers get a usable code as long as the
// dialog was given one.
std::string PaymentDialog::_get_selected_cash_currency() const {
    const std::string current = cash_currency_combo->currentText().toStdString();
    return current.empty() ? display_currency : current;
}

// Allows digits with one comma or point and no sign. With 2 decimals "12", "12," and "12.50" pass,
// while "12.505", "-1" and ".5" do not. The empty text must be acceptable as well, because
// QLineEdit sends returnPressed only for acceptable input.
QRegularExpressionValidator* PaymentDialog::_create_float_validator(int decimals, QObject* owner) {
    const QString pattern = decimals <= 0 ? QStringLiteral("^\\d*$")
                                          : QStringLiteral("^$|^\\d+([.,]\\d{0,%1})?$").arg(decimals);
    return new QRegularExpressionValidator(QRegularExpression(pattern), owner);
}

namespace {

// A value as a number: numbers as they are, texts read with a point as the
// decimal mark; none for anything else.
std::optional<double> number_of(const Value& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return number::typed_point(value.as_string());
    auto n = value.to_number();
    // Infinity and NaN count as no number, so they cannot spread through the sums; callers put 0
    // in their place.
    if (n && !std::isfinite(*n)) return std::nullopt;
    return n;
}

// Codes are stripped before use, so " USD " and "USD" compare as equal, and a blank code means the
// fallback.
std::string currency_or(const Value& currency, const std::string& fallback) {
    const std::string code = text::strip(currency.to_text());
    return code.empty() ? fallback : code;
}

}  // namespace

double PaymentDialog::_convert_between_currencies(const Value& amount, const Value& from_currency,
                                                  const Value& to_currency) {
    const double value = number_of(amount).value_or(0.0);
    const std::string from = currency_or(from_currency, display_currency);
    const std::string to = currency_or(to_currency, display_currency);
    // Equal currencies, zero and negative amounts come back as they are, without asking for a
    // rate.
    if (value <= 0 || from == to) return value;
    try {
        const double rate = currency_manager->get_exchange_rate(from, to);
        // A zero, negative or non-finite rate is treated like a failed lookup, since multiplying
        // by it would wipe out or corrupt the amount.
        if (std::isfinite(rate) && rate > 0) return value * rate;
    } catch (const std::exception&) {
        // An unusable rate leaves the amount unconverted.
    }
    return value;
}

// Tells how much a recorded part counts towards the total. The first key present decides, in the
// order listed: a part with amount 100 and amount_base 125 counts as 125. If that key holds no
// readable number the result is 0, and the later keys are not tried.
double PaymentDialog::_get_payment_applied_amount(const Value& payment) {
    if (!payment.is_map()) return 0.0;
    const Map& part = payment.as_map();
    for (const char* key : {"amount_base", "total_val", "amount"})
        if (part.contains(key)) return number_of(part.get(key)).value_or(0.0);
    return 0.0;
}

// The test is whether a definition is found under this product name; the definition's own fields
// are not looked at.
bool PaymentDialog::_is_gold_product(const std::string& product_name) {
    if (product_name.empty() || !product_manager) return false;
    return product_manager->find_by_attribute("product_name", Value(product_name)).has_value();
}

// Gives the quantity held of a product in one depot. An empty name, no stock manager, no stock
// record or an unreadable quantity all give 0, so the caller sees nothing available and needs no
// separate error path.
double PaymentDialog::_get_available_trade_qty(const std::string& product_name, const std::string& depot_name) {
    if (product_name.empty() || depot_name.empty() || !stock_manager) return 0.0;
    const auto held = stock_manager->get_stock_by_type_and_depot(product_name, depot_name);
    if (!held) return 0.0;
    return number_of(held->get("quantity")).value_or(0.0);
}

}  // namespace varnek::ui::payment
