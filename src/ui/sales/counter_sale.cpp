#include "ui/sales/counter_sale.h"

#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/person_manager.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "ui/host/page_set.h"
#include "ui/host/title_columns.h"
#include "ui/prompter.h"
#include "ui/tax_dialogs/tax_selection_dialog.h"

namespace varnek::ui {

namespace {

const Logger& log() { return config::logger(); }

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Runs a handler of a widget signal; nothing it raises crosses the event
// loop.
template <typename F>
void slot_guard(const char* name, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log().exception(std::string("Counter-sale handler failed (") + name + "): " + e.what(), e);
    }
}

// A computed field value: two decimals, trailing zeros and point dropped.
std::string short_amount(double v) {
    std::string t = number::fixed(v, 2);
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t == "-0" ? "0" : t;
}

// A field's text as the form reads it: "," as ".", empty as 0.
std::optional<double> field_number(const QLineEdit* edit) {
    if (!edit) return 0.0;
    const std::string t = text::replace_all(edit->text().toStdString(), ",", ".");
    if (text::strip(t).empty()) return 0.0;
    return number::float_text(t);
}

}  // namespace

CounterSale::CounterSale(ScreenHost& host_arg, std::map<std::string, List>& carts_arg,
                         tax::TaxDefinitionManager* tax_definitions, stock::CategoryManager* categories)
    : host(host_arg), carts(carts_arg), tax_definition_manager(tax_definitions), category_manager(categories) {
    cash::CurrencyManager* currency = &host.services.currency_manager;
    rates = [currency](const std::string& from, const std::string& to) {
        return currency->get_exchange_rate(from, to);
    };
    snapshot_engine = [](const List& items, const std::string& currency_code, const List& taxes,
                         const std::string& customer, const std::string& note) {
        return tax::TaxEngine::compute_snapshot(items, currency_code, taxes, customer, note);
    };
    tax_choice_opener = [](const std::vector<db::Record>& available, const std::vector<std::string>& ids,
                           QWidget* parent) -> std::optional<List> {
        TaxSelectionDialog dialog(available, ids, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.get_selected_taxes();
    };
}

void CounterSale::register_steps(PageSet& pages) {
    pages.provide(Step::update_product_comboboxes, [this](const List& args) {
        update_product_comboboxes(!args.empty() && args.front().truthy());
    });
    pages.provide(Step::update_depot_displays, [this](const List&) { update_depot_displays(); });
    pages.provide(Step::update_cart_display, [this](const List& args) {
        if (args.size() < 2) return;
        _update_cart_display(args[0].to_text(), args[1].to_text());
    });
}

SalePage* CounterSale::sale_page() const { return shell().pages().sale.data(); }

CounterPage* CounterSale::page(const std::string& stock_type, const std::string& transaction_type) const {
    const SalePage* sale = sale_page();
    return sale ? sale->counter_page(stock_type, transaction_type) : nullptr;
}

List& CounterSale::cart(const std::string& stock_type, const std::string& transaction_type) {
    return carts[sales::cart_key(stock_type, transaction_type)];
}

std::string CounterSale::text(const char* key) const { return shell().lang()[key].to_text(); }
std::string CounterSale::text(const char* key, const char* fallback) const {
    return shell().lang().text(key, fallback);
}

// ---- building a page --------------------------------------------------------------

CounterPage* CounterSale::create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type) {
    auto* p = new CounterPage(stock_type, transaction_type);
    p->current_workmanship_currency = shell().display_currency();
    auto* layout = new QHBoxLayout(p);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);

    build_form(*p);
    left->addWidget(p->form_group);
    left->addStretch();

    build_cart(*p);
    right->addWidget(p->cart_group);

    const bool sale = p->is_sale();
    auto* summary = new QFormLayout();
    p->total_amount_label = new QLabel(q("0.00 " + shell().display_currency()), p);
    QFont bold = p->total_amount_label->font();
    bold.setBold(true);
    bold.setPointSize(14);
    p->total_amount_label->setFont(bold);
    summary->addRow(q(text("total_amount") + ":"), p->total_amount_label);

    auto* person_row = new QHBoxLayout();
    p->person_combo = new QComboBox(p);
    p->person_combo->setEditable(true);
    p->person_combo->lineEdit()->setPlaceholderText(
        q(text(sale ? "customer_name_placeholder" : "person_name_placeholder")));
    QStringList names;
    for (const std::string& n : host.services.person_manager.get_person_names()) names << q(n);
    p->person_combo->addItem(QString());
    p->person_combo->addItems(names);
    auto* completer = new QCompleter(names, p->person_combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    p->person_combo->setCompleter(completer);
    p->add_person_button = new QPushButton("+", p);
    p->add_person_button->setFixedSize(30, 30);
    // The themes pad buttons by 16 px a side, more than this square has:
    // the "+" would be cut down to its upright stroke.
    p->add_person_button->setStyleSheet("padding: 0px;");
    p->add_person_button->setToolTip(q(text("add_person")));
    person_row->addWidget(p->person_combo, 1);
    person_row->addWidget(p->add_person_button);
    summary->addRow(q(text(sale ? "customer_name" : "supplier_person") + ":"), person_row);

    auto* tax_row = new QHBoxLayout();
    p->apply_taxes_checkbox = new QCheckBox(q(text("apply_tax", "Apply Tax")), p);
    p->tax_info_label = new QLabel(q(text("selected_none", "Selected: None")), p);
    p->tax_info_label->setStyleSheet("color: #1976D2; font-style: italic; margin-left: 10px;");
    tax_row->addWidget(p->apply_taxes_checkbox);
    tax_row->addWidget(p->tax_info_label);
    tax_row->addStretch();
    summary->addRow(q(text("tax_operations", "Tax Operations:")), tax_row);
    right->addLayout(summary);

    auto* actions = new QHBoxLayout();
    p->print_button = new QPushButton(shell()._get_icon("SP_FilePrint"),
                                      q(text("print_receipt_invoice", "Print Receipt/Invoice")), p);
    p->complete_button = new QPushButton(shell()._get_icon("SP_DialogOkButton"),
                                         q(text(sale ? "complete_sale" : "complete_purchase")), p);
    p->complete_button->setObjectName("primaryButton");
    p->complete_button->setAutoDefault(true);
    actions->addWidget(p->print_button);
    actions->addWidget(p->complete_button);
    right->addLayout(actions);

    // The empty-list guards.
    const char* def_key = stock_type == "Product" ? "product_def_tab"
                          : stock_type == "Scrap" ? "scrap_def_tab"
                                                  : "ziynet_def_tab";
    const char* def_default = stock_type == "Product" ? "Product Definitions"
                              : stock_type == "Scrap" ? "Scrap Definitions"
                                                      : "Ziynet Definitions";
    const std::string definitions_label = text(def_key, def_default);
    Shell* sh = &shell();
    install_empty_combo_guard(p->product_combo, [sh, definitions_label, stock_type] {
        sh->_show_empty_combo_prompt(definitions_label, [sh, stock_type] { sh->_open_stock_definitions(stock_type); });
    });
    install_empty_combo_guard(p->pos_depot_combo, [sh] {
        sh->_show_empty_combo_prompt(sh->lang().text("manage_depots", "Manage Depots"), [sh] { sh->_open_depots_tab(); });
    });
    install_empty_combo_guard(p->person_combo, [sh] {
        sh->_show_empty_combo_prompt(sh->lang().text("customer_management", "Customer Management"),
                                     [sh] { sh->_safe_navigate_to_tab("contacts_tab_widget"); });
    });

    if (SalePage* sale_p = sale_page()) sale_p->register_counter_page(p);
    wire(*p);
    return p;
}

void CounterSale::build_form(CounterPage& p) {
    const bool sale = p.is_sale();
    p.form_group = new QGroupBox(q(text(sale ? "pos_title" : "purchase_pos_tab")), &p);
    auto* form = new QFormLayout(p.form_group);

    p.pos_depot_combo = new QComboBox(p.form_group);
    form->addRow(new QLabel(q("<b>" + text("pos_transaction_depot") + ":</b>"), p.form_group), p.pos_depot_combo);

    p.product_combo = new QComboBox(p.form_group);
    p.product_combo->setEditable(true);
    p.product_combo->lineEdit()->setPlaceholderText(q(text("product_name_type")));
    form->addRow(q(text("product_name_type") + ":"), p.product_combo);

    const bool grams = p.stock_type == "Scrap";
    p.quantity_entry = new QLineEdit("1", p.form_group);
    auto* qty_validator = float_validator(grams ? 3 : 0);
    qty_validator->setParent(p.quantity_entry);
    p.quantity_entry->setValidator(qty_validator);
    form->addRow(grams ? q(text("quantity") + ":") : QString("Adet:"), p.quantity_entry);

    if (p.is_product()) {
        p.gram_info_label = new QLabel("", p.form_group);
        p.gram_info_label->setStyleSheet("color: #666; font-style: italic;");
        form->addRow(q(text("gram_info", "Gram Info:")), p.gram_info_label);
    }

    const std::string price_caption = text(sale ? "unit_sale_price" : "unit_purchase_price");
    auto* captions = new QHBoxLayout();
    captions->addWidget(new QLabel(q(price_caption), p.form_group));
    captions->addWidget(new QLabel(q(text("total_value_lbl", "Total Value")), p.form_group));
    captions->addWidget(new QLabel(q(text("currency_short", "Cur.")), p.form_group));
    form->addRow("", captions);

    auto* values = new QHBoxLayout();
    p.price_entry = new QLineEdit(p.form_group);
    p.price_entry->setPlaceholderText(q(text("unit_price_ph", "Unit Price")));
    p.total_price_entry = new QLineEdit(p.form_group);
    p.total_price_entry->setPlaceholderText(q(text("total_amount_ph", "Total Amount")));
    for (QLineEdit* e : {p.price_entry.data(), p.total_price_entry.data()}) {
        auto* v = float_validator(2);
        v->setParent(e);
        e->setValidator(v);
    }
    p.price_currency_combo = new QComboBox(p.form_group);
    for (const std::string& c : config::SUPPORTED_CURRENCIES()) p.price_currency_combo->addItem(q(c));
    p.price_currency_combo->setCurrentText(q(shell().display_currency()));
    values->addWidget(p.price_entry);
    values->addWidget(p.total_price_entry);
    values->addWidget(p.price_currency_combo);
    form->addRow(q(text("values_lbl", "Values:")), values);

    // Every page has the box; only gold product pages show it.
    p.workmanship_checkbox = new QCheckBox(q(text("include_workmanship")), p.form_group);
    if (p.is_product())
        form->addRow("", p.workmanship_checkbox);
    else
        p.workmanship_checkbox->hide();

    p.add_button = new QPushButton(shell()._get_icon("SP_DialogApplyButton"),
                                   q(text(sale ? "add_to_cart" : "add_to_purchase_list")), p.form_group);
    p.add_button->setAutoDefault(true);
    form->addRow(p.add_button);
}

void CounterSale::build_cart(CounterPage& p) {
    const bool sale = p.is_sale();
    p.cart_group = new QGroupBox(q(text(sale ? "cart" : "purchase_cart")), &p);
    auto* box = new QVBoxLayout(p.cart_group);
    const std::string price_caption = text(sale ? "unit_sale_price" : "unit_purchase_price");
    QStringList headers;
    if (p.stock_type == "Product") {
        headers << q(text("product")) << q(text("pieces", "Pieces")) << q(text("gram", "Gram"));
    } else if (p.stock_type == "Ziynet") {
        headers << q(text("ziynet")) << q(text("pieces", "Pieces"));
    } else {
        headers << q(text("scrap")) << q(text("quantity"));
    }
    headers << q(price_caption) << q(text("currency")) << q(text("total_amount"));
    p.cart_table = new QTableWidget(0, static_cast<int>(headers.size()), p.cart_group);
    p.cart_table->setHorizontalHeaderLabels(headers);
    stretch_keeping_titles(p.cart_table->horizontalHeader());
    p.cart_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->addWidget(p.cart_table);
    auto* row = new QHBoxLayout();
    p.remove_button = new QPushButton(shell()._get_icon("SP_TrashIcon"),
                                      q(text(sale ? "remove_from_cart" : "remove_from_purchase_list")), p.cart_group);
    p.remove_button->setObjectName("dangerButton");
    row->addWidget(p.remove_button);
    row->addStretch();
    box->addLayout(row);
}

void CounterSale::wire(CounterPage& p) {
    const std::string kind = p.stock_type, dir = p.transaction_type, key = p.pos_key();
    QObject::connect(p.add_button, &QPushButton::clicked, &p,
                     [this, kind, dir] { slot_guard("_add_to_cart", [&] { _add_to_cart(kind, dir); }); });
    QObject::connect(p.remove_button, &QPushButton::clicked, &p,
                     [this, key] { slot_guard("_remove_from_cart", [&] { _remove_from_cart(key); }); });
    QObject::connect(p.complete_button, &QPushButton::clicked, &p, [this, kind, dir] {
        slot_guard("_complete_transaction", [&] { _complete_transaction(kind, dir); });
    });
    QObject::connect(p.print_button, &QPushButton::clicked, &p, [this, kind, dir] {
        slot_guard("_print_pos_invoice", [&] { _print_pos_invoice(kind, dir); });
    });
    QObject::connect(p.apply_taxes_checkbox, &QCheckBox::clicked, &p, [this, kind, dir] {
        slot_guard("_on_tax_checkbox_clicked", [&] { _on_tax_checkbox_clicked(kind, dir); });
    });
    Shell* sh = &shell();
    QObject::connect(p.add_person_button, &QPushButton::clicked, &p,
                     [sh] { slot_guard("_safe_navigate_to_tab", [&] { sh->_safe_navigate_to_tab("contacts_tab_widget"); }); });
    QObject::connect(p.product_combo, &QComboBox::currentTextChanged, &p, [this, kind, dir](const QString& t) {
        slot_guard("_pos_product_selected", [&] { _pos_product_selected(kind, dir, s(t)); });
    });
    QObject::connect(p.workmanship_checkbox, &QCheckBox::toggled, &p, [this, kind, dir](bool checked) {
        slot_guard("_toggle_workmanship", [&] { _toggle_workmanship(kind, dir, checked); });
    });
    const std::pair<QLineEdit*, const char*> fields[] = {
        {p.quantity_entry, "qty"}, {p.price_entry, "unit"}, {p.total_price_entry, "total"}};
    for (const auto& [edit, source] : fields) {
        const std::string src = source;
        QObject::connect(edit, &QLineEdit::textEdited, &p, [this, kind, dir, src] {
            slot_guard("_pos_update_prices", [&] { _pos_update_prices(kind, dir, src); });
        });
    }
    QWidget* chain[] = {p.pos_depot_combo,      p.product_combo,       p.quantity_entry, p.price_entry,
                        p.total_price_entry,    p.price_currency_combo, p.workmanship_checkbox, p.add_button};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

void CounterSale::_maybe_prompt_empty_pos_setup(QWidget* widget) {
    if (!widget) return;
    if (widget->property("_empty_pos_setup_prompt_shown").toBool()) return;
    const std::string kind = s(widget->property("pos_stock_type").toString());
    const std::string dir = s(widget->property("pos_transaction_type").toString());
    if (kind.empty() || dir.empty()) return;
    const CounterPage* p = page(kind, dir);
    QComboBox* products = p ? p->product_combo.data() : nullptr;
    QComboBox* depots = p ? p->pos_depot_combo.data() : nullptr;
    Shell* sh = &shell();
    if (products && !has_real_items(products)) {
        widget->setProperty("_empty_pos_setup_prompt_shown", true);
        const std::string label = kind == "Product" ? text("product_def_tab", "Product Definitions")
                                  : kind == "Scrap" ? text("scrap_def_tab", "Scrap Definitions")
                                                    : text("ziynet_def_tab", "Ziynet Definitions");
        sh->_show_empty_combo_prompt(label, [sh, kind] { sh->_open_stock_definitions(kind); });
    } else if (depots && depots->count() == 0) {
        widget->setProperty("_empty_pos_setup_prompt_shown", true);
        sh->_show_empty_combo_prompt(text("manage_depots", "Manage Depots"), [sh] { sh->_open_depots_tab(); });
    }
}

// ---- the entry form ---------------------------------------------------------------

void CounterSale::_pos_product_selected(const std::string& stock_type, const std::string& transaction_type,
                                        const std::string&) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p || !p->product_combo) return;
    const std::string term = text::strip(s(p->product_combo->currentText()));
    if (term.empty()) {
        if (p->workmanship_checkbox) p->workmanship_checkbox->setChecked(false);
        return;
    }
    stock::ProductDefinitionManager& defs = host.services.definition_manager_of(stock_type);
    std::optional<db::Record> def;
    try {
        def = defs.find_by_attribute("product_name", term);
        if (!def && stock_type == "Product") {
            def = defs.find_by_attribute("barcode", term);
            if (def) p->product_combo->setCurrentText(q(def->text("product_name")));
        }
    } catch (const std::exception& e) {
        // The form keeps what it shows; the next change of the text asks again.
        log().error(std::string("Ürün tanımı okunamadı: ") + e.what());
        return;
    }
    if (!def || !p->price_entry) return;
    const bool sale = p->is_sale();
    double price = def->real(sale ? "default_sale_price" : "default_purchase_price");
    std::string currency = text::strip(def->text(sale ? "sale_currency" : "purchase_currency"));
    if (currency.empty()) currency = "TRY";

    std::string quantity = "1";
    if (stock_type == "Scrap") {
        const double weight = def->real("default_weight_gr");
        if (weight > 0) quantity = text::replace_all(number::fixed(weight, 3), ".", ",");
    }
    if (p->quantity_entry) p->quantity_entry->setText(q(quantity));

    if (p->workmanship_checkbox) {
        p->current_workmanship_fee = def->real("workmanship_fee");
        std::string fee_currency = text::strip(def->text("workmanship_currency"));
        p->current_workmanship_currency = fee_currency.empty() ? "TRY" : fee_currency;
        if (p->workmanship_checkbox->isChecked()) {
            const cash::CurrencyManager& cm = host.services.currency_manager;
            price += cm._convert_to_display_currency(
                cm._convert_to_base_currency(p->current_workmanship_fee, p->current_workmanship_currency), currency);
        }
    }
    p->price_entry->setText(q(number::fixed(price, 2)));
    if (p->price_currency_combo) {
        const int at = p->price_currency_combo->findText(q(currency));
        if (at >= 0) p->price_currency_combo->setCurrentIndex(at);
    }
    _pos_update_prices(stock_type, transaction_type, "unit");
    if (p->quantity_entry) {
        p->quantity_entry->setFocus();
        p->quantity_entry->selectAll();
    }
}

void CounterSale::_pos_update_prices(const std::string& stock_type, const std::string& transaction_type,
                                     const std::string& source) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p) return;
    const auto quantity = field_number(p->quantity_entry);
    const auto unit = field_number(p->price_entry);
    const auto total = field_number(p->total_price_entry);
    if (!quantity || !unit || !total) return;
    const QSignalBlocker b1(p->quantity_entry), b2(p->price_entry), b3(p->total_price_entry);
    if (source == "qty" || source == "unit") {
        if (p->total_price_entry) p->total_price_entry->setText(q(short_amount(*quantity * *unit)));
    } else if (source == "total") {
        if (*quantity > 0 && p->price_entry) p->price_entry->setText(q(short_amount(*total / *quantity)));
    }
}

void CounterSale::_toggle_workmanship(const std::string& stock_type, const std::string& transaction_type,
                                      bool checked) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p || !p->price_entry) return;
    const std::string typed = text::replace_all(s(p->price_entry->text()), ",", ".");
    if (typed.empty()) {
        _pos_update_prices(stock_type, transaction_type, "unit");
        return;
    }
    const std::optional<double> price = number::float_text(typed);
    if (!price) return;
    const std::string price_currency = p->price_currency_combo ? s(p->price_currency_combo->currentText()) : "";
    const cash::CurrencyManager& cm = host.services.currency_manager;
    const std::string fee_currency =
        p->current_workmanship_currency.empty() ? shell().display_currency() : p->current_workmanship_currency;
    const double fee = cm._convert_to_display_currency(
        cm._convert_to_base_currency(p->current_workmanship_fee, fee_currency), price_currency);
    const double updated = checked ? *price + fee : std::max(0.0, *price - fee);
    p->price_entry->setText(q(number::fixed(updated, 2)));
    _pos_update_prices(stock_type, transaction_type, "unit");
}

// ---- carts ---------------------------------------------------------------------------

std::string CounterSale::_get_cart_currency(const List& c) const {
    return sales::cart_currency(c, shell().display_currency());
}

double CounterSale::_convert_amount_between_currencies(const Value& amount, const Value& from_currency,
                                                       const Value& to_currency) const {
    return sales::convert_amount(amount, from_currency, to_currency, shell().display_currency(), rates);
}

std::string CounterSale::_normalize_cart_to_display_currency(List& c) const {
    return sales::normalize_cart(c, shell().display_currency(), rates);
}

void CounterSale::_add_to_cart(const std::string& stock_type, const std::string& transaction_type) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p || !p->product_combo || !p->pos_depot_combo) return;
    List& c = cart(stock_type, transaction_type);
    const bool sale = p->is_sale();
    const config::SafeLangDict& lang = shell().lang();
    ProfileServices& services = host.services;

    const std::string name = text::strip(s(p->product_combo->currentText()));
    const std::string depot = s(p->pos_depot_combo->currentText());
    if (name.empty()) return;
    if (depot.empty()) {
        shell().show_warning(lang["warning"].to_text(), lang["no_depot_selected"].to_text());
        return;
    }
    const std::optional<db::Record> def =
        services.definition_manager_of(stock_type).find_by_attribute("product_name", name);
    if (!def) {
        shell().show_warning(lang["warning"].to_text(), "Tanım bulunamadı: '" + name + "'");
        return;
    }
    const bool grams = stock_type == "Scrap";
    const std::optional<double> quantity =
        shell().get_float_from_entry(p->quantity_entry, grams ? lang["quantity"].to_text() : "Adet", false,
                                     grams ? std::optional<int>(3) : std::nullopt);
    if (!quantity) return;
    const std::optional<double> typed_price = shell().get_float_from_entry(
        p->price_entry, lang[sale ? "unit_sale_price" : "unit_purchase_price"].to_text(), true, std::nullopt);
    if (!typed_price) return;
    const std::string price_currency = p->price_currency_combo ? s(p->price_currency_combo->currentText()) : "";

    std::string currency;
    double unit_price = 0.0;
    try {
        currency = _normalize_cart_to_display_currency(c);
        unit_price = _convert_amount_between_currencies(*typed_price, price_currency, currency);
    } catch (const std::exception& e) {
        shell().show_warning("Kur Dönüşüm Hatası", std::string("Fiyat dönüştürülemedi:\n") + e.what());
        return;
    }

    const bool whole = std::floor(*quantity) == *quantity;
    if (stock_type == "Product") {
        if (!whole) {
            shell().show_warning("Hata", "Altın ürünler için miktar tam sayı (Adet) olmalıdır.");
            return;
        }
        const long long pieces = static_cast<long long>(*quantity);
        payment::GoldEntryRequest request;
        request.mode = sale ? "Out" : "In";
        request.product_name = name;
        request.quantity = static_cast<int>(pieces);
        request.stock_manager = &services.stock_manager;
        request.product_manager = &services.product_manager;
        request.parent = shell().window();
        const std::optional<List> details = payment::open_gold_entry_dialog(request);
        if (!details) return;
        for (const Value& d : *details) {
            const Map piece = d.is_map() ? d.as_map() : Map{};
            c.push_back(sales::product_line(def->text("id"), name, piece.get("gram"), piece.get("barcode").to_text(),
                                            piece.get("karat").to_text(), unit_price, currency, depot));
        }
        _update_cart_display(stock_type, transaction_type);
        shell()._show_status_message(std::to_string(pieces) + " adet " + name + " detaylarıyla eklendi.");
        p->product_combo->setCurrentIndex(-1);
        if (!p->product_combo->currentText().isEmpty()) p->product_combo->setEditText(QString());
        if (p->quantity_entry) p->quantity_entry->setText("1");
        if (p->price_entry) p->price_entry->clear();
        if (p->total_price_entry) p->total_price_entry->clear();
        return;
    }
    if (stock_type == "Ziynet" && !whole) {
        shell().show_warning("Hata", "Ziynet için miktar tam sayı (Adet) olmalıdır.");
        return;
    }
    add_bulk_line(*p, c, *def, *quantity, unit_price, currency, depot);
}

void CounterSale::add_bulk_line(CounterPage& p, List& c, const db::Record& def, double quantity, double unit_price,
                                const std::string& currency, const std::string& depot) {
    const std::string& stock_type = p.stock_type;
    const std::string name = text::strip(s(p.product_combo->currentText()));
    const bool ziynet = stock_type == "Ziynet";
    const long long pieces = static_cast<long long>(quantity);
    if (p.is_sale()) {
        const std::optional<db::Record> item =
            host.services.stock_manager_of(stock_type).get_stock_by_type_and_depot(name, depot);
        const double available = item ? item->real("quantity") : 0.0;
        if (available < quantity) {
            const std::string text_of = ziynet ? "Yetersiz Stok!\nMevcut: " + number::repr_float(available) +
                                                     "\nistenen: " + std::to_string(pieces)
                                               : "Yetersiz Stok!\nMevcut: " + number::fixed(available, 2) +
                                                     "\nistenen: " + number::fixed(quantity, 2);
            shell().show_warning("Yetersiz Stok", text_of);
            return;
        }
    }
    const std::string id = def.text("id");
    c.push_back(ziynet ? sales::ziynet_line(id, name, pieces, unit_price, currency, depot)
                       : sales::scrap_line(id, name, quantity, unit_price, currency, depot));
    _update_cart_display(stock_type, p.transaction_type);
    shell()._show_status_message(ziynet ? "Eklendi: " + std::to_string(pieces) + " adet " + name
                                        : "Eklendi: " + number::repr_float(quantity) + " " + name);
    p.product_combo->setCurrentIndex(-1);
    if (!p.product_combo->currentText().isEmpty()) p.product_combo->setEditText(QString());
    if (p.quantity_entry) p.quantity_entry->setText("1");
    if (p.price_entry) p.price_entry->clear();
}

void CounterSale::_remove_from_cart(const std::string& pos_key) {
    const auto cut = pos_key.find('_');
    if (cut == std::string::npos) return;
    const std::string stock_type = pos_key.substr(0, cut), transaction_type = pos_key.substr(cut + 1);
    CounterPage* p = page(stock_type, transaction_type);
    if (!p || !p->cart_table) return;
    List& c = carts[pos_key];
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : p->cart_table->selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.empty()) return;
    for (const int row : rows) {
        if (row < 0 || row >= static_cast<int>(c.size())) continue;
        const Value line = c[static_cast<std::size_t>(row)];
        c.erase(c.begin() + row);
        shell()._show_status_message("Removed " + (line.is_map() ? line.as_map().get("type").to_text() : "") +
                                     " from list.");
    }
    _update_cart_display(stock_type, transaction_type);
}

void CounterSale::_update_cart_display(const std::string& stock_type, const std::string& transaction_type) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p) return;
    const List& c = cart(stock_type, transaction_type);
    if (QTableWidget* table = p->cart_table) {
        table->setRowCount(static_cast<int>(c.size()));
        for (std::size_t row = 0; row < c.size(); ++row) {
            const Map line = c[row].is_map() ? c[row].as_map() : Map{};
            const std::vector<std::string> cells = sales::cart_row_cells(line, stock_type);
            for (std::size_t col = 0; col < cells.size(); ++col)
                table->setItem(static_cast<int>(row), static_cast<int>(col), new QTableWidgetItem(q(cells[col])));
        }
    }
    fiyat_hesapla(stock_type, transaction_type);
}

double CounterSale::fiyat_hesapla(const std::string& stock_type, const std::string& transaction_type) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p) return 0.0;
    List& c = cart(stock_type, transaction_type);
    const cash::CurrencyManager& cm = host.services.currency_manager;
    const std::string display = shell().display_currency();
    if (c.empty()) {
        if (p->total_amount_label) p->total_amount_label->setText(q(cm.format_currency(0.0, display)));
        return 0.0;
    }
    const sales::CartSnapshot snap = _build_pos_tax_snapshot(stock_type, transaction_type, c, p);
    const double total = sales::payable_total(snap.snapshot);
    const std::string currency = sales::payable_currency(snap.snapshot, c, display);
    if (p->total_amount_label) p->total_amount_label->setText(q(cm.format_currency(total, currency)));
    return total;
}

sales::CartSnapshot CounterSale::_build_pos_tax_snapshot(const std::string& stock_type,
                                                         const std::string& transaction_type, List& c,
                                                         const CounterPage* widgets) {
    sales::CartSnapshotRequest request;
    request.stock_type = stock_type;
    request.transaction_type = transaction_type;
    request.display_currency = shell().display_currency();
    if (widgets && widgets->person_combo) request.customer_name = text::strip(s(widgets->person_combo->currentText()));
    if (widgets && widgets->apply_taxes_checkbox && widgets->apply_taxes_checkbox->isChecked())
        request.taxes = widgets->selected_taxes;
    return sales::build_cart_snapshot(c, request, rates, snapshot_engine);
}

bool CounterSale::refuse_untaxed_cart(const sales::CartSnapshot& snapshot) {
    const auto error = snapshot.blocking_tax_error();
    if (!error) return false;
    shell().show_warning(sales::TAX_ERROR_TITLE, sales::tax_error_text(*error));
    return true;
}

void CounterSale::_on_tax_checkbox_clicked(const std::string& stock_type, const std::string& transaction_type) {
    CounterPage* p = page(stock_type, transaction_type);
    if (!p || !p->apply_taxes_checkbox) return;
    QCheckBox* box = p->apply_taxes_checkbox;
    const std::string none = text("selected_none", "Selected: None");
    const auto set_label = [&](const std::string& t) {
        if (p->tax_info_label) p->tax_info_label->setText(q(t));
    };
    if (box->isChecked()) {
        const std::vector<db::Record> definitions =
            tax_definition_manager ? tax_definition_manager->get_all() : std::vector<db::Record>{};
        if (definitions.empty()) {
            app_prompter().message_with_ok(
                shell().window(), BoxIcon::Warning, text("warning", "Warning"),
                text("defined_tax_missing", "No tax definition found. Add one from Settings > Taxes."),
                text("ok", "OK"));
            box->setChecked(false);
            return;
        }
        std::vector<std::string> ids;
        for (const Value& t : p->selected_taxes)
            if (t.is_map()) ids.push_back(t.as_map().get("id").to_text());
        const std::optional<List> chosen =
            tax_choice_opener ? tax_choice_opener(definitions, ids, shell().window()) : std::nullopt;
        if (chosen) {
            p->selected_taxes = *chosen;
            if (!chosen->empty()) {
                std::string names;
                for (const Value& t : *chosen) {
                    if (!names.empty()) names += ", ";
                    names += t.is_map() ? t.as_map().get("name").to_text() : t.to_text();
                }
                set_label(text("selected_taxes_lbl", "Selected:") + " " + names);
            } else {
                box->setChecked(false);
                set_label(none);
                p->selected_taxes = List{};
            }
        } else if (p->selected_taxes.empty()) {
            box->setChecked(false);
        }
    } else {
        p->selected_taxes = List{};
        set_label(none);
    }
    fiyat_hesapla(stock_type, transaction_type);
}

void CounterSale::_complete_transaction(const std::string& stock_type, const std::string& transaction_type) {
    if (complete_handler) {
        complete_handler(stock_type, transaction_type);
        return;
    }
    log().warning("Satış tamamlama henüz kullanılamıyor: " + sales::cart_key(stock_type, transaction_type));
}

void CounterSale::_print_pos_invoice(const std::string& stock_type, const std::string& transaction_type) {
    if (print_handler) {
        print_handler(stock_type, transaction_type);
        return;
    }
    log().warning("Belge yazdırma henüz kullanılamıyor: " + sales::cart_key(stock_type, transaction_type));
}

}  // namespace varnek::ui
