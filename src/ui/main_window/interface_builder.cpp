#include "ui/main_window/interface_builder.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/main_window/main_window.h"
#include "ui/sales/counter_sale.h"
#include "ui/services/services_widget.h"

namespace varnek::ui {

void InterfaceBuilder::build_pages(bool with_settings) {
    main_app.page_set.build(with_settings);
    if (main_app.screen_host) add_services_widget(*main_app.screen_host);
}

QWidget* InterfaceBuilder::create_ai_tab() { return new QWidget(); }

QWidget* InterfaceBuilder::create_pos_style_tab(const std::string& stock_type, const std::string& transaction_type) {
    return main_app.counter_sale->create_pos_style_tab(stock_type, transaction_type);
}

void InterfaceBuilder::_maybe_prompt_empty_pos_setup(QWidget* widget) {
    main_app.counter_sale->_maybe_prompt_empty_pos_setup(widget);
}

std::vector<std::pair<int, std::string>> InterfaceBuilder::get_main_tabs_config() const {
    const auto& lang = main_app.lang();
    std::vector<std::pair<int, std::string>> out;
    const std::pair<int, std::pair<const char*, const char*>> entries[] = {
        {1, {"cat_shopping", "Alışveriş"}},         {2, {"cat_money", "Para İşlemleri"}},
        {3, {"cat_stocks", "Stok İşlemleri"}},      {4, {"cat_customers", "Müşteri İşlemleri"}},
        {5, {"cat_services", "Hizmetler"}},         {6, {"cat_tools", "Araçlar"}}};
    for (const auto& [index, label] : entries) {
        if (main_app.is_boss_mode() && (index == 1 || index == 4 || index == 5)) continue;
        out.emplace_back(index, lang.text(label.first, label.second));
    }
    if (main_app.tabs && main_app.tabs->count() > 7 && main_app.tabs->tabText(7).startsWith("AI Asistan"))
        out.emplace_back(7, "AI Asistan");
    return out;
}

QScrollArea* InterfaceBuilder::create_sidebar_widget(const std::vector<std::pair<int, std::string>>& buttons_config) {
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(5, 10, 5, 10);
    layout->setSpacing(8);
    const auto add = [&](const std::string& label, int index) {
        auto* b = new QPushButton(QString::fromStdString(label), content);
        b->setCheckable(true);
        b->setMinimumHeight(50);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("tab_index", index);
        layout->addWidget(b);
    };
    const auto& lang = main_app.lang();
    add(lang.text("dashboard_tab", "Dashboard"), 0);
    int largest = 0;
    for (const auto& [index, label] : buttons_config) {
        add(std::to_string(index) + ". " + label, index);
        largest = std::max(largest, index);
    }
    layout->addStretch();
    if (main_app.current_user().get("role").to_text() == "admin") {
        QWidget* settings = main_app.page_set.settings.data();
        const int at = settings && main_app.tabs ? main_app.tabs->indexOf(settings) : -1;
        add(lang.text("settings_tab", "Ayarlar"), at >= 0 ? at : buttons_config.empty() ? 7 : std::max(largest + 1, 1));
    }
    area->setWidget(content);
    return area;
}

}  // namespace varnek::ui
