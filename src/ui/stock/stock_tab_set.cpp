// The transfer and stock value report pages of a stock kind's tab set.

#include "ui/stock/stock_tab_set.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/cash/currency_manager.h"
#include "modules/stock/depot_service.h"
#include "modules/stock/stock_value_report.h"
#include "ui/host/page_set.h"
#include "ui/stock/definitions_screen.h"
#include "ui/stock/depots_screen.h"
#include "ui/stock/stock_page.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gold pieces and Ziynet are counted in whole pieces.
bool counts_pieces(const std::string& stock_type) { return stock_type == "Product" || stock_type == "Ziynet"; }

}  // namespace

StockTabSet::StockTabSet(ScreenHost& host, DepotsScreen& depots) : host(host), depots_(depots) {}

std::string StockTabSet::text(const char* key) const { return shell().lang()[key].to_text(); }

// Finds the widget by kind, then by name, using lookups that add nothing to the map. The result is
// nullptr when the stock page is gone, when the kind or name was not registered, when the stored
// widget no longer exists, or when it is not a W. Handlers must test for that, since a button can
// outlast an entry of the map.
template <typename W>
W* StockTabSet::widget(const std::string& stock_type, const std::string& name) const {
    StockPage* stock = shell().pages().stock.data();
    if (!stock) return nullptr;
    const auto kind = stock->stock_widgets.find(stock_type);
    if (kind == stock->stock_widgets.end()) return nullptr;
    const auto w = kind->second.find(name);
    return w == kind->second.end() ? nullptr : qobject_cast<W*>(w->second.data());
}

void StockTabSet::register_steps(PageSet& pages) {
    // The step keeps `this`, so the tab set must live as long as the page set can run it. A call
    // without arguments is passed on as an empty kind.
    pages.provide(Step::update_transfer_product_combo, [this](const List& args) {
        _update_transfer_product_combo(args.empty() ? std::string() : args[0].to_text());
    });
}

QWidget* StockTabSet::create_stock_transfer_subtab(const std::string& stock_type) {
    Shell& sh = shell();
    // The page starts without a parent: whoever receives it must place it in a window or delete
    // it. The group, fields and button belong to it and go with it.
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(q(text("depot_transfer_tab")), page);
    auto* form = new QFormLayout(group);
    auto* source = new QComboBox(group);
    auto* dest = new QComboBox(group);
    auto* product = new QComboBox(group);
    auto* quantity = new QLineEdit(group);
    // No decimal places for kinds counted in pieces, three for the others. QLineEdit does not take
    // ownership of a validator, so setting the field as its parent ties the two lifetimes
    // together.
    QValidator* v = float_validator(counts_pieces(stock_type) ? 0 : 3);
    v->setParent(quantity);
    quantity->setValidator(v);
    form->addRow(q(text("source_depot") + ":"), source);
    form->addRow(q(text("destination_depot") + ":"), dest);
    form->addRow(q(text("product") + ":"), product);
    form->addRow(q((counts_pieces(stock_type) ? std::string("Adet") : text("quantity")) + ":"), quantity);
    auto* execute = new QPushButton(sh._get_icon("SP_DialogApplyButton"), q(text("execute_depot_transfer")), group);
    execute->setObjectName("primaryButton");
    // Lets the Return key press the focused button even though this page is not a dialog.
    execute->setAutoDefault(true);
    form->addRow(execute);
    layout->addWidget(group);
    layout->addStretch();

    // The handlers reach the fields through this map alone, so a field left out here makes them
    // return without doing anything. Assigning through operator[] creates the kind's entry on
    // first use and replaces the widgets of an earlier build.
    if (StockPage* stock = sh.pages().stock.data()) {
        auto& map = stock->stock_widgets[stock_type];
        map["transfer.source_combo"] = source;
        map["transfer.dest_combo"] = dest;
        map["transfer.product_combo"] = product;
        map["transfer.quantity_entry"] = quantity;
    }
    // The lambdas run long after this method has returned, so they hold their own copy of the kind
    // instead of the reference parameter.
    const std::string kind = stock_type;
    QObject::connect(execute, &QPushButton::clicked, page, [this, kind] {
        guard_handler("_execute_stock_transfer", [&] { _execute_stock_transfer(kind); });
    });
    // Both depot boxes are still empty here. Adding the first depot to the source box changes its
    // index from -1 to 0, which already triggers this refill. With `page` as the context object,
    // the connection ends when the page is destroyed.
    QObject::connect(source, &QComboBox::currentIndexChanged, page, [this, kind] {
        guard_handler("_update_transfer_product_combo", [&] { _update_transfer_product_combo(kind); });
    });
    // The pairs are chained from top to bottom, each starting at the widget where the last one
    // ended; a new field must be linked into this chain in its place.
    QWidget::setTabOrder(source, dest);
    QWidget::setTabOrder(dest, product);
    QWidget::setTabOrder(product, quantity);
    QWidget::setTabOrder(quantity, execute);
    return page;
}

QWidget* StockTabSet::create_stock_report_subtab(const std::string& stock_type) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(q(text("stock_value_report")), page);
    auto* group_layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout();
    auto* update = new QPushButton(q(text("update_report")), group);
    update->setAutoDefault(true);
    row->addWidget(update);
    row->addStretch();
    group_layout->addLayout(row);
    auto* display = new QPlainTextEdit(group);
    display->setReadOnly(true);
    // The report pads its columns: it needs a fixed-pitch face, and the
    // shop's desktop may not have "Consolas".
    QFont font("Consolas", 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    display->setFont(font);
    // Long rows scroll sideways; wrapping them would break the padded columns.
    display->setLineWrapMode(QPlainTextEdit::NoWrap);
    group_layout->addWidget(display);
    layout->addWidget(group);

    if (StockPage* stock = shell().pages().stock.data()) stock->stock_widgets[stock_type]["report_display"] = display;
    const std::string kind = stock_type;
    QObject::connect(update, &QPushButton::clicked, page, [this, kind] {
        guard_handler("_generate_stock_report_text", [&] { _generate_stock_report_text(kind); });
    });
    return page;
}

void StockTabSet::_update_transfer_product_combo(const std::string& stock_type) {
    QComboBox* source = widget<QComboBox>(stock_type, "transfer.source_combo");
    QComboBox* product = widget<QComboBox>(stock_type, "transfer.product_combo");
    if (!source || !product) return;
    // The set also merges rows: stock rows with item types B, A and B give the two entries A and
    // B. With no depot selected it stays empty, and the product box is simply cleared below.
    std::set<std::string> names;  // byte order of UTF-8 is code point order
    const std::string depot = source->currentText().toStdString();
    if (!depot.empty())
        for (const db::Record& r : stock::rows_in_depot(host.services.stock_manager_of(stock_type), depot, true))
            names.insert(r.text("item_type"));
    // Clearing and refilling would otherwise emit a change signal for passing states of the list.
    // The earlier product choice is not kept.
    const QSignalBlocker block(product);
    product->clear();
    for (const std::string& n : names) product->addItem(q(n));
}

// Checks the input in steps, each ending with its own warning, then hands the move to the depots
// screen. Nothing is moved or refreshed until all the checks have passed.
void StockTabSet::_execute_stock_transfer(const std::string& stock_type) {
    Shell& sh = shell();
    QComboBox* source_combo = widget<QComboBox>(stock_type, "transfer.source_combo");
    QComboBox* dest_combo = widget<QComboBox>(stock_type, "transfer.dest_combo");
    QComboBox* product_combo = widget<QComboBox>(stock_type, "transfer.product_combo");
    QLineEdit* quantity_entry = widget<QLineEdit>(stock_type, "transfer.quantity_entry");
    if (!source_combo || !dest_combo || !product_combo || !quantity_entry) return;
    const std::string source = source_combo->currentText().toStdString();
    const std::string destination = dest_combo->currentText().toStdString();
    // Product and quantity are stripped, so a field with only blanks counts as missing. The depot
    // names are compared and passed on exactly as shown.
    const std::string product = text::strip(product_combo->currentText().toStdString());
    const std::string typed = text::strip(quantity_entry->text().toStdString());
    if (source.empty() || destination.empty() || product.empty() || typed.empty()) {
        sh.show_warning(text("warning"), text("missing_info"));
        return;
    }
    if (source == destination) {
        sh.show_warning(text("warning"), text("depots_must_be_different"));
        return;
    }
    // A decimal comma is accepted: "1,5" is read as "1.5".
    const std::optional<double> quantity = number::typed_point(text::replace_all(typed, ",", "."));
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (!quantity || !(*quantity > 0)) {
        sh.show_warning("Hata", "Geçersiz miktar.");
        return;
    }
    // 2.0 passes and 2.5 is refused. This keeps the cast to a whole number below from silently
    // dropping a fraction, without relying on the field's validator.
    if (counts_pieces(stock_type) && std::trunc(*quantity) != *quantity) {
        sh.show_warning("Hata", stock_type == "Product" ? "Altın transferi tam sayı (Adet) olmalıdır."
                                                        : "Ziynet transferi tam sayı (Adet) olmalıdır.");
        return;
    }
    const DepotsScreen::FailureText failure{"Transfer başarısız.", false};
    // Only "Product" takes the piece move with a whole number. Ziynet is also counted in pieces,
    // but goes through the bulk move with its quantity as a double, like the remaining kinds.
    const std::optional<std::string> status =
        stock_type == "Product"
            ? depots_.move_pieces(product, static_cast<long long>(*quantity), source, destination, failure)
            : depots_.move_bulk(stock_type, product, *quantity, source, destination, failure);
    // Without a status the typed quantity stays in the field for another try, and no display is
    // refreshed.
    if (!status) return;
    quantity_entry->clear();
    PageSet& pages = sh.pages();
    // The displays are refreshed after the move so that they read the new stock, and the status
    // message comes last.
    pages.run(Step::update_depot_displays);
    pages.run(Step::update_generic_stock_list, {stock_type});
    sh._show_status_message(*status);
}

void StockTabSet::_generate_stock_report_text(const std::string& stock_type) {
    Shell& sh = shell();
    QPlainTextEdit* display = widget<QPlainTextEdit>(stock_type, "report_display");
    // Unlike the transfer handlers, which return quietly, a missing widget is raised as an error
    // here.
    if (!display) throw std::runtime_error("stock report box missing");
    const cash::CurrencyManager& money = host.services.currency_manager;
    // Read once, so that the report text and the converter below work with the same currency.
    const std::string currency = sh.display_currency();
    const std::string report = stock::stock_value_report_text(
        stock::stock_value_by_type(host.services.stock_manager_of(stock_type)), config::BASE_CURRENCY, currency,
        [&](double amount) { return money._convert_to_display_currency(amount, currency); });
    display->setPlainText(q(report));
    sh._show_status_message(stock_type + " stock report generated.");
}

}  // namespace varnek::ui
