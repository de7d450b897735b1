#include "ui/tools/zakat_actions.h"

#include <QLabel>
#include <stdexcept>

#include "core/config/formats.h"
#include "core/db/settings_manager.h"
#include "modules/zakat/zakat_calculator.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"
#include "ui/tools/tools_page.h"

namespace varnek::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

double number(const Value& v) { return v.to_number().value_or(0.0); }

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
    std::string cells[6];
    bool negative = false;
};

}  // namespace

ZakatActions::ZakatActions(ScreenHost& host, zakat::ZakatCalculator& calculator)
    : host_(host), calculator_(calculator) {}

void ZakatActions::register_steps(PageSet& pages) {
    pages.provide(Step::calculate_zakat, [this](const List&) { _calculate_zakat(); });
}

void ZakatActions::save_date() {
    ToolsPage* p = host_.shell.pages().tools;
    if (!p || !p->zakat_start_date) throw std::runtime_error("zakat start date missing");
    host_.services.settings_manager.set_setting("zakat_nisap_date",
                                                p->zakat_start_date->date().toString("dd.MM.yyyy").toStdString());
}

void ZakatActions::_calculate_zakat() {
    save_date();
    ToolsPage* p = host_.shell.pages().tools;
    const std::string date = p->zakat_start_date->date().toString("dd.MM.yyyy").toStdString();
    Map report;
    std::vector<DetailRow> rows;
    std::string currency;
    try {
        report = calculator_.calculate_report(date);
        currency = report.get("currency").to_text();
        const auto money = [&](double amount) { return config::format_number(amount) + " " + currency; };
        for (const Value& entry : report.get("details").is_list() ? report.get("details").as_list() : List{}) {
            if (!entry.is_map()) continue;
            const Map& d = entry.as_map();
            const std::string group = d.get("group").to_text(), karat = d.get("karat").to_text();
            DetailRow row;
            row.cells[0] = group;
            row.cells[1] = d.get("name").to_text();
            row.cells[2] = karat;
            row.cells[3] = config::format_number(number(d.get("gross")), 2) +
                           (group == "Nakit" ? " " + karat : group == "Ziynet" ? std::string() : std::string(" gr"));
            const double pure = number(d.get("pure"));
            row.cells[4] = pure > 0 ? config::format_number(pure, 3) + " gr" : "-";
            const double value = number(d.get("value"));
            row.cells[5] = money(value);
            row.negative = value < 0;
            rows.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        app_prompter().critical(host_.shell.window(), "Hata", e.what());
        return;
    }
    const auto money = [&](double amount) { return config::format_number(amount) + " " + currency; };
    const double net = number(report.get("net_asset_value")), debts = number(report.get("total_debts"));
    const bool reached = report.get("is_reached").truthy();
    const Value& hawl = report.get("hawl_status");
    set_card(p->lbl_zakat_assets, "Brüt Varlık", money(net + debts), "#388E3C");
    set_card(p->lbl_zakat_debts, "Düşülecek Borçlar", "-" + money(debts), "#D32F2F");
    set_card(p->lbl_zakat_net, "Net Zekât Matrahı", money(net), "#1976D2");
    set_card(p->lbl_zakat_result, "Ödenecek (" + (hawl.is_null() ? std::string("-") : hawl.to_text()) + ")",
             reached ? money(number(report.get("zakat_due"))) : "NİSAP ALTI", reached ? "#D32F2F" : "gray");

    if (QTableWidget* table = p->zakat_table) {
        table->setRowCount(0);
        table->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const DetailRow& row = rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < 6; ++c) {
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

}  // namespace varnek::ui
