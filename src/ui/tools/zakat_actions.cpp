/*
 * Moves values between the zakat widgets of the tools page and the zakat calculator. The shop
 * calculation stores its date first, gathers the whole report into local rows and only then
 * touches the cards and the table. The customer calculation reads the asset rows, refreshes the
 * rates and writes its result as one HTML text. The asset rows live in a vector on the tools page,
 * which adding, retyping, removing and calculating all share; the row handlers identify a row by
 * its container widget, since its place in the vector can change.
 */
#include "ui/tools/zakat_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <stdexcept>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/db/settings_manager.h"
#include "modules/cash/currency_manager.h"
#include "modules/zakat/zakat_calculator.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A value that does not convert to a number counts as 0, so such a report field is shown as zero
// and does not stop the page.
double number(const Value& v) { return v.to_number().value_or(0.0); }

// Both labels are looked up by object name before any text is set, so a card that throws here has
// not been half changed.
void set_card(QFrame* card, const std::string& title, const std::string& value, const std::string& colour) {
    if (!card) throw std::runtime_error("zakat card missing");
    auto* title_label = card->findChild<QLabel*>("cardTitle");
    auto* value_label = card->findChild<QLabel*>("cardValue");
    if (!title_label || !value_label) throw std::runtime_error("zakat card without its labels");
    title_label->setText(qs(title));
    value_label->setText(qs(value));
    value_label->setStyleSheet(qs("font-size: 16px; color: " + colour + "; font-weight: bold;"));
}

// One row of the detail table, as its six cell texts and whether the
// value is shown in red.
struct DetailRow {
    // In column order: group, name, karat, gross amount, pure weight and value. The table loop in
    // _calculate_zakat relies on there being six.
    std::string cells[6];
    bool negative = false;
};

}  // namespace

ZakatActions::ZakatActions(ScreenHost& host, zakat::ZakatCalculator& calculator)
    : host_(host), calculator_(calculator) {}

// The steps ignore their argument list. They capture this, so the object must stay alive for as
// long as the page set can run them.
void ZakatActions::register_steps(PageSet& pages) {
    pages.provide(Step::calculate_zakat, [this](const List&) { _calculate_zakat(); });
    pages.provide(Step::add_guest_asset_row, [this](const List&) { _add_guest_asset_row(); });
    pages.provide(Step::calculate_guest_zakat, [this](const List&) { _calculate_guest_zakat(); });
}

// Throws before anything is stored when the page or its date field is missing. _calculate_zakat
// relies on that check and uses both without testing them again.
void ZakatActions::save_date() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->zakat_start_date) throw std::runtime_error("zakat start date missing");
    host_.services.settings_manager.set_setting("zakat_nisap_date",
                                                p->zakat_start_date->date().toString("dd.MM.yyyy").toStdString());
}

void ZakatActions::_calculate_zakat() {
    // Stands outside the try block, so an exception from saving goes to the caller and not into
    // the "Hata" box.
    save_date();
    ToolsPage* p = host_.shell.pages().tools;
    const std::string date = p->zakat_start_date->date().toString("dd.MM.yyyy").toStdString();
    // Report, rows and currency are collected here before any widget changes, so an error halfway
    // through the details cannot leave new cards beside an old table.
    Map report;
    std::vector<DetailRow> rows;
    std::string currency;
    try {
        report = calculator_.calculate_report(date);
        currency = report.get("currency").to_text();
        const auto money = [&](double amount) { return config::format_number(amount) + " " + currency; };
        // The conditional gives a list of its own that lives as long as the loop. Details that are
        // not a list give no rows, and entries that are not maps are skipped.
        for (const Value& entry : report.get("details").is_list() ? report.get("details").as_list() : List{}) {
            if (!entry.is_map()) continue;
            const Map& d = entry.as_map();
            const std::string group = d.get("group").to_text(), karat = d.get("karat").to_text();
            DetailRow row;
            row.cells[0] = group;
            row.cells[1] = d.get("name").to_text();
            row.cells[2] = karat;
            // The unit behind the gross amount depends on the group: "Nakit" shows the karat text
            // as its unit, "Ziynet" shows none and every other group is given in grams.
            row.cells[3] = config::format_number(number(d.get("gross")), 2) +
                           (group == "Nakit" ? " " + karat : group == "Ziynet" ? std::string() : std::string(" gr"));
            const double pure = number(d.get("pure"));
            // A pure weight of zero or less is shown as a dash.
            row.cells[4] = pure > 0 ? config::format_number(pure, 3) + " gr" : "-";
            const double value = number(d.get("value"));
            row.cells[5] = money(value);
            // Kept as a flag because the cell holds finished text by now; the table loop uses it
            // to colour the value column.
            row.negative = value < 0;
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        app_prompter().critical(host_.shell.window(), "Hata", e.what());
        return;
    }
    // The helper inside the try block ended with that block, so the cards need their own.
    const auto money = [&](double amount) { return config::format_number(amount) + " " + currency; };
    const double net = number(report.get("net_asset_value")), debts = number(report.get("total_debts"));
    const bool reached = report.get("is_reached").truthy();
    const Value& hawl = report.get("hawl_status");
    // The gross figure is rebuilt from the two figures read above: a net of 700 and debts of 300
    // give 1000. set_card throws on a missing card, and as this is outside the try block the
    // exception leaves the method before the table is changed.
    set_card(p->lbl_zakat_assets, "Brüt Varlık", money(net + debts), "#388E3C");
    set_card(p->lbl_zakat_debts, "Düşülecek Borçlar", "-" + money(debts), "#D32F2F");
    set_card(p->lbl_zakat_net, "Net Zekât Matrahı", money(net), "#1976D2");
    // A null hawl status is shown as "-". When the threshold is not reached, a fixed text in gray
    // takes the place of the amount due.
    set_card(p->lbl_zakat_result, "Ödenecek (" + (hawl.is_null() ? std::string("-") : hawl.to_text()) + ")",
             reached ? money(number(report.get("zakat_due"))) : "NİSAP ALTI", reached ? "#D32F2F" : "gray");

    // Unlike the cards the table may be absent; the closing box is shown either way.
    if (QTableWidget* table = p->zakat_table) {
        table->setRowCount(0);
        table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const DetailRow& row = rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < 6; ++c) {
                // setItem hands the item over to the table, which deletes it when the rows are
                // cleared the next time.
                auto* item = new QTableWidgetItem(qs(row.cells[c]));
                if (c == 5 && row.negative) item->setForeground(QColor("red"));
                table->setItem(r, c, item);
            }
        }
    }
    app_prompter().information(host_.shell.window(), "Hesaplama Tamamlandı",
                               std::string(reached ? "ZEKÂT FARZDIR." : "Nisap sınırının altındasınız.") +
                                   "\n\nDetaylı döküm tabloya yansıtılmıştır.");
}

void ZakatActions::_save_zakat_date_and_calc() {
    save_date();
    _calculate_zakat();
    host_.shell._show_status_message("Nisap tarihi kaydedildi ve hesaplandı.");
}

// ---- the customer page ------------------------------------------------------------

namespace {

// Upper end of a row's amount; the spin box holds larger values down to it.
constexpr double MAX_GUEST_AMOUNT = 999999999.0;

// The currencies of a money row: the supported list, else a fixed one.
std::vector<std::string> guest_currencies() {
    const std::vector<std::string>& supported = config::SUPPORTED_CURRENCIES();
    if (!supported.empty()) return supported;
    return {"TRY", "USD", "EUR", "GBP"};
}

}  // namespace

// The "Ayar" entries hand over the carat number, the "Has" entries the three digits of their
// label. These strings reach the calculator unchanged as a row's detail, so a new value here must
// be one it understands.
std::vector<PurityChoice> ZakatActions::_guest_gold_detail_options() {
    return {{"24 Ayar (995)", "24"}, {"22 Ayar (916)", "22"}, {"21 Ayar (875)", "21"}, {"18 Ayar (750)", "18"},
            {"14 Ayar (585)", "14"}, {"8 Ayar (333)", "8"},   {"Has 999", "999"},       {"Has 995", "995"}};
}

// The first entry is the one a row starts with when it is switched to silver, so the order matters
// here and in the gold list.
std::vector<PurityChoice> ZakatActions::_guest_silver_detail_options() {
    return {{"Has 1000", "1000"}, {"925", "925"}, {"900", "900"}, {"800", "800"}};
}

// The pointer leads into the page's vector and is valid only until a row is added or removed, so
// use it at once and do not keep it. A null widget is refused first, because a row whose container
// has been destroyed holds a null pointer too and would match it.
GuestAssetRow* ZakatActions::guest_row(QWidget* row_widget) {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !row_widget) return nullptr;
    for (GuestAssetRow& r : p->guest_asset_rows)
        if (r.widget == row_widget) return &r;
    return nullptr;
}

void ZakatActions::_add_guest_asset_row() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->guest_asset_rows_layout) return;
    // Read once for each new row, so rows already on the page keep the colour they were made with.
    // An empty function falls back to the fixed colour.
    const QString colour = qs(row_text_colour ? row_text_colour() : std::string("#111111"));
    const QString combo_style =
        "QComboBox { color: " + colour + "; }QComboBox QAbstractItemView { color: " + colour + "; }";
    const config::SafeLangDict& lang = host_.shell.lang();

    // The container has no parent yet. The row's widgets are its children, so deleting it later
    // takes the whole row with it.
    auto* container = new QWidget();
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* type = new QComboBox(container);
    // The second argument is the item data. The other methods read the kind from it and not from
    // the translated label, so these three strings must match the ones they compare with.
    type->addItem(qs(lang.text("money", "Money")), "cash");
    type->addItem(qs(lang.text("gold", "Gold")), "gold");
    type->addItem(qs(lang.text("silver", "Silver")), "silver");
    type->setCurrentIndex(0);
    type->setMinimumWidth(140);
    type->setStyleSheet(combo_style);
    auto* detail = new QComboBox(container);
    detail->setMinimumWidth(170);
    detail->setStyleSheet(combo_style);
    for (const std::string& code : guest_currencies()) detail->addItem(qs(code), qs(code));
    // findText returns -1 when the display currency is not in the list; max turns that into 0, the
    // first currency.
    if (detail->count() > 0) detail->setCurrentIndex(std::max(0, detail->findText(qs(host_.shell.display_currency()))));
    auto* amount = new QDoubleSpinBox(container);
    amount->setRange(0, MAX_GUEST_AMOUNT);
    amount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    amount->setMinimumWidth(150);
    amount->setStyleSheet("QDoubleSpinBox { color: " + colour + "; }");
    auto* remove = new QPushButton(qs(lang.text("delete", "Delete")), container);
    remove->setObjectName("dangerButton");
    remove->setMinimumWidth(70);
    layout->addWidget(type, 2);
    layout->addWidget(detail, 2);
    layout->addWidget(amount, 2);
    layout->addWidget(remove, 1);

    // The values follow the field order of GuestAssetRow. The row must be in the vector before its
    // handlers can run, since guest_row searches there.
    p->guest_asset_rows.push_back({container, type, detail, amount, remove});
    // Gives the new row the money format, no suffix and two decimals, through the same code that
    // runs on a later change of type. The reference from back() is taken after push_back, which
    // may have moved the entries.
    _update_guest_asset_row_ui(p->guest_asset_rows.back());
    // The handlers find their row by its container: the list moves its
    // entries as rows come and go.
    QObject::connect(type, &QComboBox::currentIndexChanged, container, [this, container] {
        // Qt calls this handler, and an exception must not pass through its event handling, so it
        // ends in the log.
        try {
            if (GuestAssetRow* r = guest_row(container)) _update_guest_asset_row_ui(*r);
        } catch (const std::exception& e) {
            config::logger().error(std::string("_update_guest_asset_row_ui: ") + e.what());
        }
    });
    // The container is the context object, so the connection disappears together with the row.
    QObject::connect(remove, &QPushButton::clicked, container, [this, container] {
        try {
            _remove_guest_asset_row(container);
        } catch (const std::exception& e) {
            config::logger().error(std::string("_remove_guest_asset_row: ") + e.what());
        }
    });
    p->guest_asset_rows_layout->addWidget(container);
}

void ZakatActions::_update_guest_asset_row_ui(GuestAssetRow& row) {
    QComboBox* type = row.type_combo;
    QComboBox* detail = row.detail_combo;
    QDoubleSpinBox* amount = row.amount_spin;
    if (!type || !detail || !amount) return;
    const QString data = type->currentData().toString();
    // A type without item data counts as money, the same default _calculate_guest_zakat uses.
    const std::string kind = data.isEmpty() ? std::string("cash") : data.toStdString();
    const QString display = qs(host_.shell.display_currency());
    // Clearing and refilling would otherwise emit an index change for each intermediate state. The
    // signals stay blocked until the method returns.
    const QSignalBlocker block(detail);
    detail->clear();
    // Stays 0 for gold and silver, which selects the first purity.
    int index = 0;
    if (kind == "gold" || kind == "silver") {
        for (const PurityChoice& c : kind == "gold" ? _guest_gold_detail_options() : _guest_silver_detail_options())
            detail->addItem(qs(c.label), qs(c.value));
        amount->setSuffix(" Gr");
        amount->setDecimals(3);
    } else {
        for (const std::string& code : guest_currencies()) detail->addItem(qs(code), qs(code));
        index = detail->findText(display);
        amount->setSuffix(QString());
        // The amount survives a change of type but is rounded to the new number of decimals:
        // 12.346 entered as gold becomes 12.35 as money.
        amount->setDecimals(2);
    }
    if (detail->count() == 0) {
        for (const char* code : {"TRY", "USD", "EUR", "GBP"}) detail->addItem(code, code);
        index = detail->findText(display);
    }
    if (detail->count() > 0) {
        // With TRY and USD listed and CHF as display currency, findText has given -1; this raises
        // it to 0 and TRY is selected.
        index = std::max(index, 0);
        detail->setCurrentIndex(index);
        detail->setCurrentText(detail->itemText(index));
        detail->update();
    }
}

void ZakatActions::_remove_guest_asset_row(QWidget* row_widget) {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p) return;
    auto& rows = p->guest_asset_rows;
    // The test of r.widget keeps a null argument from matching a row whose container has already
    // been destroyed.
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const GuestAssetRow& r) { return r.widget && r.widget == row_widget; });
    if (it == rows.end()) return;
    if (rows.size() <= 1) {
        // The form never loses its last row.
        if (it->amount_spin) it->amount_spin->setValue(0);
        return;
    }
    // Copied before the erase, which destroys the entry the iterator points to.
    const QPointer<QWidget> gone = it->widget;
    rows.erase(it);
    if (gone) {
        // Out of the form at once; deleted once its own click has returned.
        // It keeps its parent until then, so a window closed first still
        // takes it down.
        if (p->guest_asset_rows_layout) p->guest_asset_rows_layout->removeWidget(gone);
        // Taking a widget out of a layout does not hide it; without this it would stay visible
        // until it is deleted.
        gone->hide();
        gone->deleteLater();
    }
}

void ZakatActions::_calculate_guest_zakat() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p) return;
    zakat::ZakatCalculator::GuestInput input;
    // A missing debt field counts as no debt, and a missing currency box as TRY.
    input.debts_amount = p->guest_debt_spin ? p->guest_debt_spin->value() : 0.0;
    input.debts_currency = p->guest_debt_currency ? p->guest_debt_currency->currentText().toStdString() : "TRY";
    for (const GuestAssetRow& row : p->guest_asset_rows) {
        // A row that has lost one of its widgets is left out and the others still count.
        if (!row.type_combo || !row.detail_combo || !row.amount_spin) continue;
        const double amount = row.amount_spin->value();
        // Rows at zero add nothing to the input, which includes the last row after its removal has
        // reset it.
        if (!(amount > 0)) continue;
        const QVariant data = row.detail_combo->currentData();
        // The item data comes first, as it holds the purity value: "24" where the list shows "24
        // Ayar (995)". The visible text is used only for an entry without data.
        const std::string detail =
            (data.isValid() && !data.isNull() ? data.toString() : row.detail_combo->currentText()).trimmed().toStdString();
        if (detail.empty()) continue;
        const QString type = row.type_combo->currentData().toString();
        input.items.push_back(Map{{"type", type.isEmpty() ? std::string("cash") : type.toStdString()},
                                  {"detail", detail},
                                  {"amount", amount}});
    }
    Map result;
    try {
        // Stands inside the try block ahead of the calculation, so a refresh that throws ends the
        // attempt and nothing is calculated from the rates held before.
        host_.services.currency_manager._fetch_all_rates();
        result = calculator_.calculate_guest_zakat(input);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Misafir zekât hesabı başarısız: ") + e.what());
        app_prompter().critical(host_.shell.window(), "Hata", e.what());
        return;
    }
    // Numbers and fixed texts only; the currency code is escaped all the
    // same, as every stored text put into markup is.
    const QString currency = qs(result.get("currency").to_text()).toHtmlEscaped();
    // Takes the key of a result field and not an amount; a field that is not a number is shown as
    // zero through number().
    const auto money = [&](const char* key) {
        return qs(config::format_number(number(result.get(key)))) + " " + currency;
    };
    // Decides the heading, its colour and whether the box with the amount due is added at the end.
    const bool reached = result.get("is_reached").truthy();
    const QString colour = reached ? "#2E7D32" : "gray";
    const QString status = reached ? "ZEKAT FARZDIR" : "NiSAP ALTINDA (Gerekmez)";
    QString html = "<h2 align='center' style='color: " + colour + ";'>" + status + "</h2>";
    html += "<table border='0' cellpadding='5' width='100%' style='font-size: 14px;'>";
    // Appends to html directly, so the order of the calls is the order of the table rows.
    const auto plain = [&](const QString& label, const QString& value) {
        html += "<tr><td><b>" + label + "</b></td><td align='right'>" + value + "</td></tr>";
    };
    plain(QString::fromUtf8("Altın Değeri:"), money("val_gold"));
    plain(QString::fromUtf8("Gümüş Değeri:"), money("val_silver"));
    plain(QString::fromUtf8("Nakit Varlık:"), money("val_cash"));
    // The minus sign is part of the markup, so a val_debt of 50 is shown as -50.
    html += QString::fromUtf8("<tr><td style='color: red;'><b>Düşülen Borç:</b></td>"
                              "<td align='right' style='color: red;'>-") +
            money("val_debt") + "</td></tr>";
    html += "<tr><td colspan='2'><hr></td></tr>";
    html += "<tr><td><b>NET VARLIK:</b></td><td align='right'><b>" + money("net_assets") + "</b></td></tr>";
    // The 85g is fixed label text; the amount beside it is the nisap_val of the result and is not
    // worked out here.
    html += QString::fromUtf8("<tr><td><i>Nisap Sınırı (85g):</i></td><td align='right'><i>") + money("nisap_val") +
            "</i></td></tr>";
    html += "</table>";
    if (reached)
        html += QString::fromUtf8(
                    "<div align='center' style='background-color: #E8F5E9; padding: 10px; margin-top: 10px; "
                    "border-radius: 5px;'><span style='font-size: 16px;'>ödenmesi Gereken Miktar (%2.5):</span><br>"
                    "<span style='font-size: 24px; font-weight: bold; color: #D32F2F;'>") +
                money("zakat_due") + "</span></div>";
    // The text is replaced as a whole once it is complete, so old and new figures never mix.
    // Without the label the result is dropped.
    if (p->guest_result_label) p->guest_result_label->setText(html);
}

}  // namespace varnek::ui
