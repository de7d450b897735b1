#pragma once
// The tools controller over the fake host: the tools widgets built into
// the tools page under their attribute names, the real managers of a
// fresh profile and a currency manager over a rates file.

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <memory>

#include "core/datetime.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "support/fake_host.h"
#include "support/profile_db.h"
#include "support/test_env.h"
#include "ui/tools/utility_manager.h"

namespace varnek::test {

// The rates the host's currency manager reads from its cache file, fresh
// (no network fetch).
inline void set_rates(FakeHost& host, const Map& rates) {
    cash::CurrencyManager& cm = host.managers.currency;
    write_file(cm.cache_file, json::dump(Value(rates)));
    cm._load_rates_from_disk();
    cm.last_fetch_time = DateTime::now();
}

// A fake host with the tools page's widgets; USD at 40 and EUR at 50.
inline std::unique_ptr<FakeHost> make_tools_host(db::DataManager& dm) {
    auto host = std::make_unique<FakeHost>(dm);
    host->user_ = Map{{"role", "admin"}, {"permissions", "ALL"}};
    host->managers.currency.cache_file = make_temp_dir("rates") + "/rates_cache.json";
    set_rates(*host, Map{{"USD", Map{{"buy", 40.0}, {"sell", 40.0}}}, {"EUR", Map{{"buy", 50.0}, {"sell", 50.0}}}});
    host->add<QLineEdit>("search_input");
    host->add<QTableWidget>("search_results_table")->setColumnCount(4);
    auto* display = host->add<QLineEdit>("calc_display");
    display->setReadOnly(true);
    display->setMaxLength(20);
    host->add<QCalendarWidget>("calendar");
    host->add<QTextEdit>("notes_text");
    host->add<QCheckBox>("agenda_reminder_checkbox");
    host->add<QFontComboBox>("font_combo");
    auto* sizes = host->add<QComboBox>("font_size_combo");
    for (int s : QFontDatabase::standardSizes()) sizes->addItem(QString::number(s));
    sizes->setCurrentText("12");
    host->add<QPushButton>("bold_btn")->setCheckable(true);
    host->add<QLineEdit>("amount_entry");
    auto* from = host->add<QComboBox>("from_currency_combo");
    auto* to = host->add<QComboBox>("to_currency_combo");
    for (auto* c : {from, to}) c->addItems({"", "TRY", "USD", "EUR"});
    host->add<QLabel>("result_label");
    return host;
}

// A fresh profile, the tools host over it and the controller.
class ToolsTest : public ProfileDbTest {
protected:
    void SetUp() override {
        ProfileDbTest::SetUp();
        win = make_tools_host(*data_);
        tools = std::make_unique<ui::UtilityManager>(win->screen);
    }
    void TearDown() override {
        tools.reset();
        win.reset();
        ProfileDbTest::TearDown();
    }

    std::unique_ptr<FakeHost> win;
    std::unique_ptr<ui::UtilityManager> tools;
};

}  // namespace varnek::test
