/*
 * Edits one posted line through a form with two faces, money and goods, of which one is visible at
 * a time. The constructor works out the line's mode, builds the widgets with it and then fills
 * them from the event record, whose description may be plain text or a JSON map with the details
 * of the goods. The index of type_combo is the state that ties the rest together: 0 is cash and 1
 * is stock, for the visible group as well as for the keys get_data() returns. Saving only records
 * action_type and accepts; the values are read from the widgets when get_data() is called.
 */
#include "ui/dialogs/line_edit/advanced_edit_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config/constants.h"
#include "core/datetime.h"
#include "core/json.h"
#include "core/number_text.h"
#include "modules/crm/ledger_description.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string text_of(const Value& v) {
    // Null becomes empty text, so callers can test for a missing value with empty().
    if (v.is_null()) return {};
    return crm::normalize_text(v);
}

std::string trimmed(const std::string& s) { return q(s).trimmed().toStdString(); }

bool has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

bool is_currency_code(const std::string& code) {
    const auto& all = config::SUPPORTED_CURRENCIES();
    return std::find(all.begin(), all.end(), code) != all.end();
}

// The JSON map of a line whose trimmed description starts with "{", or
// none (also when it does not read).
std::optional<Map> json_of(const std::string& raw) {
    const std::string t = trimmed(raw);
    if (t.empty() || t.front() != '{') return std::nullopt;
    try {
        Value v = json::parse(raw);
        if (v.is_map()) return v.as_map();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A number with a fixed count of decimals and "," as the decimal mark.
QString comma_fixed(double value, int decimals) {
    // Example: 12.5 with 3 decimals becomes "12,500", which _safe_to_float() reads back as 12.5, a
    // lone comma being the decimal mark.
    return q(number::fixed(value, decimals)).replace('.', ',');
}

// The day of a stored date: a date-time, an ISO date or date-time (T or a
// blank between), or the managers' display form "%d.%m.%Y %H:%M".
std::optional<Date> day_of(const Value& v) {
    if (v.is_datetime()) return v.as_datetime().date;
    if (v.is_date()) return v.as_date();
    const std::string text = trimmed(text_of(v));
    if (text.empty()) return std::nullopt;
    if (auto dt = parse_iso_datetime(text)) return dt->date;
    if (auto d = parse_iso_date(text)) return *d;
    // Day-first texts such as "05.03.2024 14:30" are read here; the time is dropped.
    for (const char* format : {"%d.%m.%Y %H:%M:%S", "%d.%m.%Y %H:%M", "%d.%m.%Y"})
        if (auto dt = parse_with_format(text, format)) return dt->date;
    return std::nullopt;
}

}  // namespace

double AdvancedEditTransactionDialog::_safe_to_float(const Value& value, double default_value) {
    return crm::safe_to_float(value, default_value);
}

// A mode named in the JSON description wins and is returned as it stands. Otherwise the name is a
// kind plus a side: a credit above 0 gives "In", while zero, missing or unreadable credit gives
// "Out". Example: type "hurda", no supported currency and credit 0 give "ScrapOut".
std::string AdvancedEditTransactionDialog::_detect_mode_from_event(const db::Record& e) {
    if (const auto d = json_of(text_of(e.get("description")))) {
        const std::string mode = trimmed(text_of(d->get("mode")));
        if (!mode.empty()) return mode;
    }
    // Plain upper-casing: "i" and "ı" become "I", an "İ" stays.
    const std::string type = q(text_of(e.get("event_type"))).toUpper().toStdString();
    const std::string currency = trimmed(text_of(e.get("currency")));
    const bool incoming = _safe_to_float(e.get("credit_original"), 0.0) > 0;
    const std::string side = incoming ? "In" : "Out";
    // Tested before the type, so a line in a supported currency counts as cash even when its type
    // names Ziynet or scrap.
    if (is_currency_code(currency)) return "Cash" + side;
    if (has(type, "ZIYNET") || has(type, "ZİYNET")) return "Ziynet" + side;
    if (has(type, "HURDA") || has(type, "SCRAP")) return "Scrap" + side;
    return "Product" + side;
}

AdvancedEditTransactionDialog::AdvancedEditTransactionDialog(const db::Record& event, LineEditChoices given,
                                                             const config::SafeLangDict& texts, QWidget* parent)
    : QDialog(parent), choices(std::move(given)), lang(texts), event_data(event) {
    // The order matters: _init_ui() needs person_name for the group title and mode for the product
    // list and the quantity validator, and _pre_fill_data() writes into the widgets that
    // _init_ui() creates.
    person_name = text_of(event_data.get("person_full_name"));
    mode = _detect_mode_from_event(event_data);
    action_type = "save";
    setWindowTitle(tr_key("edit_transaction_title", "Edit Transaction"));
    setMinimumWidth(520);
    _init_ui();
    _pre_fill_data();
}

QString AdvancedEditTransactionDialog::tr_key(const char* key, const char* fallback) const {
    return q(lang.text(key, fallback));
}

void AdvancedEditTransactionDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);

    main_group = new QGroupBox(q(person_name) + " - " + tr_key("transaction", "TRANSACTION"), this);
    main_group->setStyleSheet("QGroupBox { font-weight: bold; font-size: 14px; color: #555; }");
    auto* main_form = new QFormLayout(main_group);
    date_edit = new QDateEdit(QDate::currentDate(), main_group);
    date_edit->setCalendarPopup(true);
    date_edit->setDisplayFormat("dd.MM.yyyy");
    date_edit->setMinimumHeight(30);
    desc_edit = new QLineEdit(main_group);
    desc_edit->setPlaceholderText(tr_key("transaction_desc_ph", "Transaction description..."));
    desc_edit->setMinimumHeight(30);
    type_combo = new QComboBox(main_group);
    // Cash must stay at index 0 and stock at 1: the labels are translated, so the code tells the
    // types apart by index.
    type_combo->addItem(tr_key("cash", "Cash"));
    type_combo->addItem(tr_key("stock", "Stock"));
    // Connected after both items are added. The first addItem() moves the index from -1 to 0, and
    // _toggle_inputs() would then use cash_widget and prod_widget before they exist.
    connect(type_combo, &QComboBox::currentIndexChanged, this, [this] { _toggle_inputs(); });
    main_form->addRow(tr_key("date_upper", "DATE:"), date_edit);
    main_form->addRow(tr_key("desc_upper", "DESCRIPTION:"), desc_edit);
    main_form->addRow(tr_key("type_upper", "TYPE:"), type_combo);
    layout->addWidget(main_group);

    cash_widget = new QGroupBox(tr_key("cash_details", "Cash Details"), this);
    auto* cash_form = new QFormLayout(cash_widget);
    account_combo = new QComboBox(cash_widget);
    _build_cash_account_combo();
    cash_amount = new QLineEdit(cash_widget);
    auto* amount_validator = float_validator(2);
    // setValidator() does not take ownership, so the field is made the parent and deletes the
    // validator with itself.
    amount_validator->setParent(cash_amount);
    cash_amount->setValidator(amount_validator);
    cash_curr = new QComboBox(cash_widget);
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) cash_curr->addItem(q(code));
    cash_form->addRow(tr_key("account_colon", "Account:"), account_combo);
    cash_form->addRow(tr_key("amount_colon", "Amount:"), cash_amount);
    cash_form->addRow(tr_key("currency_colon", "Currency:"), cash_curr);
    layout->addWidget(cash_widget);

    prod_widget = new QGroupBox(tr_key("stock_details", "Stock Details"), this);
    auto* prod_form = new QFormLayout(prod_widget);
    depot_combo = new QComboBox(prod_widget);
    depot_combo->setEditable(false);
    for (const std::string& name : choices.depots) depot_combo->addItem(q(name));
    prod_combo = new QComboBox(prod_widget);
    // Editable, so a product outside the offered names can be typed; the depot can only be picked.
    prod_combo->setEditable(true);
    _build_product_combo();
    qty_edit = new QLineEdit(prod_widget);
    auto* qty_validator = float_validator(has(mode, "Scrap") ? 3 : 0);
    qty_validator->setParent(qty_edit);
    qty_edit->setValidator(qty_validator);
    prod_form->addRow(tr_key("depot_colon", "Depot:"), depot_combo);
    prod_form->addRow(tr_key("product_colon", "Product:"), prod_combo);
    prod_form->addRow(tr_key("quantity_colon", "Quantity:"), qty_edit);
    layout->addWidget(prod_widget);

    auto* buttons = new QHBoxLayout;
    btn_save = new QPushButton(QIcon::fromTheme("document-save"), tr_key("save_upper", "SAVE"), this);
    btn_save->setMinimumHeight(40);
    btn_save->setDefault(true);
    connect(btn_save, &QPushButton::clicked, this, [this] { accept_save(); });
    btn_cancel = new QPushButton(tr_key("cancel", "Cancel"), this);
    btn_cancel->setMinimumHeight(40);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_cancel);
    layout->addLayout(buttons);
}

void AdvancedEditTransactionDialog::_build_cash_account_combo() {
    account_combo->clear();
    // The entry's data is the pair of kind and id, because the id alone would not tell a cash
    // account from a card account.
    for (const db::Record& a : choices.cash_accounts)
        account_combo->addItem("Kasa: " + q(a.text("name")), QStringList{"cash", q(a.text("id"))});
    for (const db::Record& a : choices.card_accounts)
        account_combo->addItem("Banka/Kart: " + q(a.text("name")), QStringList{"card", q(a.text("id"))});
    // This entry carries no data, so get_data() finds no pair and returns a null account_data.
    if (account_combo->count() == 0) account_combo->addItem("Hesap bulunamadı");
}

void AdvancedEditTransactionDialog::_build_product_combo() {
    prod_combo->clear();
    // The mode is searched for a word, so "ZiynetIn" and "ZiynetOut" share a list. Any mode
    // without Ziynet or Scrap, cash included, offers the gold products.
    const auto& names = has(mode, "Ziynet") ? choices.ziynet : has(mode, "Scrap") ? choices.scrap : choices.products;
    for (const std::string& name : names) prod_combo->addItem(q(name));
}

// Selects the entry equal to the trimmed text, case included, or appends the text and selects
// that. A name that is no longer offered therefore still shows on its old line. Blank text leaves
// the selection alone.
void AdvancedEditTransactionDialog::_set_combo_text_or_add(QComboBox* combo, const std::string& text) {
    const QString wanted = q(text).trimmed();
    if (wanted.isEmpty()) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == wanted) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->addItem(wanted);
    combo->setCurrentIndex(combo->count() - 1);
}

void AdvancedEditTransactionDialog::_pre_fill_data() {
    // A date that cannot be read leaves today's date, set in _init_ui(), in the field.
    if (const auto day = day_of(event_data.get("event_date")))
        date_edit->setDate(QDate(day->year, day->month, day->day));

    const std::string raw = text_of(event_data.get("description"));
    std::string shown = raw;
    // A description that is not a JSON map gives an empty map, so the lookups below find nothing
    // and their fallbacks apply.
    const Map parsed = json_of(raw).value_or(Map{});
    if (const std::string main_desc = text_of(parsed.get("main_desc")); !main_desc.empty()) shown = main_desc;
    desc_edit->setText(q(shown));

    double amount = _safe_to_float(event_data.get("transaction_amount"), 0.0);
    // Falls back to the debt, then to the credit. Example: transaction amount 0, debt 0 and credit
    // 250 give 250.
    if (amount <= 0) {
        const double debt = _safe_to_float(event_data.get("debt_original"), 0.0);
        amount = debt != 0 ? debt : _safe_to_float(event_data.get("credit_original"), 0.0);
    }
    const std::string currency = trimmed(text_of(event_data.get("currency")));

    // A stock posting's line carries the currency of its price; the goods
    // its description names keep it on the stock side, so that saving it
    // unchanged does not turn sold goods into a money movement.
    const bool names_goods = !trimmed(text_of(parsed.get("main_product"))).empty();
    if (is_currency_code(currency) && !names_goods) {
        type_combo->setCurrentIndex(0);
        cash_amount->setText(comma_fixed(amount, 2));
        // The combo is not editable, so this selects a matching item. There is one, because
        // is_currency_code() checked the same list the combo was filled from.
        cash_curr->setCurrentText(q(currency));
        // The line stays on its own account unless the user picks another.
        if (choices.line_account) {
            const QStringList wanted{q(choices.line_account->first), q(choices.line_account->second)};
            // Compares kind and id together, so the pair must have the form and order that
            // _build_cash_account_combo() stored.
            const int at = account_combo->findData(wanted);
            if (at >= 0) account_combo->setCurrentIndex(at);
        }
    } else {
        type_combo->setCurrentIndex(1);
        double quantity = _safe_to_float(parsed.get("main_qty"), 0.0);
        // Without a positive main_qty the line's amount is taken as the count of goods.
        if (quantity <= 0) quantity = amount;
        qty_edit->setText(comma_fixed(quantity, 3));
        std::string product = trimmed(text_of(parsed.get("main_product")));
        // Without a main_product the currency field supplies the product name. Only the part
        // before the first comma is kept: "Bilezik, 22" becomes "Bilezik".
        if (product.empty()) product = currency;
        if (const auto comma = product.find(','); comma != std::string::npos) product = trimmed(product.substr(0, comma));
        _set_combo_text_or_add(prod_combo, product);
        std::string depot = trimmed(text_of(parsed.get("main_depot")));
        // Without a main_depot the depot is taken from the front of the shown description: "Merkez
        // - Satış" gives "Merkez". If there is no " - " either, "Merkez" is used.
        if (depot.empty()) {
            if (const auto dash = shown.find(" - "); dash != std::string::npos) depot = trimmed(shown.substr(0, dash));
        }
        _set_combo_text_or_add(depot_combo, depot.empty() ? "Merkez" : depot);
    }
    // Needed for cash lines: index 0 is already current, so setCurrentIndex(0) sends no signal and
    // both groups would stay visible.
    _toggle_inputs();
}

void AdvancedEditTransactionDialog::_toggle_inputs() {
    // Only the visibility changes; what was typed in the hidden group is still there when the user
    // switches back.
    const bool cash = type_combo->currentIndex() == 0;
    cash_widget->setVisible(cash);
    prod_widget->setVisible(!cash);
}

void AdvancedEditTransactionDialog::accept_save() {
    // Set before accept() ends the dialog, so the opener can tell a save from a payment.
    action_type = "save";
    accept();
}

void AdvancedEditTransactionDialog::accept_payment() {
    action_type = "payment";
    accept();
}

Map AdvancedEditTransactionDialog::get_data() const {
    Map out{{"date", date_edit->date().toString("dd.MM.yyyy").toStdString()},
            {"description", desc_edit->text().trimmed().toStdString()},
            {"type", type_combo->currentIndex() == 0 ? "Cash" : "Product"}};
    // Only the keys of the chosen type are set, so a reader must look at "type" before the others.
    if (type_combo->currentIndex() == 0) {
        const QStringList pair = account_combo->currentData().toStringList();
        out.set("account_data", pair.size() == 2 ? Value(List{pair[0].toStdString(), pair[1].toStdString()}) : Value());
        // An empty or unreadable amount becomes 0.0 and raises no error; the quantity below is
        // read the same way.
        out.set("amount", _safe_to_float(cash_amount->text().toStdString(), 0.0));
        out.set("currency", cash_curr->currentText().toStdString());
    } else {
        out.set("depot", depot_combo->currentText().toStdString());
        out.set("product", prod_combo->currentText().toStdString());
        out.set("quantity", _safe_to_float(qty_edit->text().toStdString(), 0.0));
    }
    return out;
}

}  // namespace varnek::ui
