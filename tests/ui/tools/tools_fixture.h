#pragma once
// A small fixture window for the tools controller: it holds the tools
// widgets under their attribute names, a language table, a user with a
// permission list, fixed records per manager, a currency manager over a
// rates file, and records what the controller asks of the window.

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

#include <map>
#include <memory>
#include <set>

#include "core/datetime.h"
#include "core/json.h"
#include "modules/cash/currency_manager.h"
#include "support/test_env.h"
#include "ui/tools/tools_host.h"
#include "ui/tools/utility_manager.h"

namespace varnek::test {

class ToolsFixtureWindow : public ui::ToolsHost {
public:
    ToolsFixtureWindow() {
        const std::string dir = make_temp_dir("rates");
        cm_ = std::make_unique<cash::CurrencyManager>();
        cm_->cache_file = dir + "/rates_cache.json";
        set_rates(Map{{"USD", Map{{"buy", 40.0}, {"sell", 40.0}}}, {"EUR", Map{{"buy", 50.0}, {"sell", 50.0}}}});

        add<QLineEdit>("search_input");
        auto* results = add<QTableWidget>("search_results_table");
        results->setColumnCount(4);
        auto* display = add<QLineEdit>("calc_display");
        display->setReadOnly(true);
        display->setMaxLength(20);
        add<QCalendarWidget>("calendar");
        add<QTextEdit>("notes_text");
        add<QCheckBox>("agenda_reminder_checkbox");
        add<QFontComboBox>("font_combo");
        auto* sizes = add<QComboBox>("font_size_combo");
        for (int s : QFontDatabase::standardSizes()) sizes->addItem(QString::number(s));
        sizes->setCurrentText("12");
        add<QPushButton>("bold_btn")->setCheckable(true);
        add<QLineEdit>("amount_entry");
        auto* from = add<QComboBox>("from_currency_combo");
        auto* to = add<QComboBox>("to_currency_combo");
        for (auto* c : {from, to}) c->addItems({"", "TRY", "USD", "EUR"});
        add<QLabel>("result_label");
    }

    void set_rates(const Map& rates) {
        write_file(cm_->cache_file, json::dump(Value(rates)));
        cm_->_load_rates_from_disk();
        cm_->last_fetch_time = DateTime::now();  // fresh: no network fetch
    }

    template <typename W>
    W* add(const std::string& name) {
        auto* w = new W(&root);
        widgets[name] = w;
        return w;
    }
    template <typename W>
    W* get(const std::string& name) const {
        return qobject_cast<W*>(widget(name));
    }
    void remove(const std::string& name) { delete widgets[name].data(); }

    // --- ToolsHost -----------------------------------------------------------
    const config::SafeLangDict& lang() const override { return lang_table; }
    QWidget* widget(const std::string& name) const override {
        auto it = widgets.find(name);
        return it == widgets.end() ? nullptr : it->second.data();
    }
    QWidget* window() override { return &root; }
    const Map& current_user() const override { return user; }
    bool has_permission(const std::string& perm) const override {
        return user.get("role").to_text() == "admin" || permissions.count(perm) > 0;
    }
    bool is_boss_mode() const override { return boss_mode; }
    cash::CurrencyManager& currency_manager() override { return *cm_; }
    utils::CalendarManager* calendar_manager() override { return calendar; }
    std::vector<db::Record> get_all(const std::string& manager_name) override {
        asked_managers.push_back(manager_name);
        return records[manager_name];
    }
    void navigate_to_item(const Map& data) override { navigated.push_back(data); }
    QIcon _get_icon(const std::string&) override { return QIcon(); }
    void _show_status_message(const std::string& message, int timeout_ms) override {
        status.emplace_back(message, timeout_ms);
    }
    std::optional<double> get_float_from_entry(QLineEdit* entry, const std::string& field_name, bool,
                                               std::optional<int>) override {
        float_fields.push_back(field_name);
        bool ok = false;
        const double d = entry->text().replace(',', '.').toDouble(&ok);
        if (!ok) return std::nullopt;
        return d;
    }

    QWidget root;
    std::map<std::string, QPointer<QWidget>> widgets;
    config::SafeLangDict lang_table;
    Map user{{"role", "admin"}, {"permissions", "ALL"}};
    std::set<std::string> permissions;
    bool boss_mode = false;
    utils::CalendarManager* calendar = nullptr;
    std::map<std::string, std::vector<db::Record>> records;
    std::vector<std::string> asked_managers;
    std::vector<Map> navigated;
    std::vector<std::pair<std::string, int>> status;
    std::vector<std::string> float_fields;

private:
    std::unique_ptr<cash::CurrencyManager> cm_;
};

}  // namespace varnek::test
