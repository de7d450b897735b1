// The sidebar: its entries and its themed buttons. The window places it,
// wires the buttons by their `tab_index` and keeps their checked marks.

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config/constants.h"
#include "core/db/settings_manager.h"
#include "ui/main_window/interface_builder.h"
#include "ui/main_window/main_window.h"

namespace varnek::ui {

// Turns the window's mode, language and token into numbered entries, then draws such a list as
// checkable buttons. Numbers are fixed per category, so hiding some leaves gaps: boss mode gives
// 2, 3 and 6, plus 7 when an API token is set. The window's current state is read on each call, so
// a change of language, theme or user shows only in a sidebar built afterwards.
std::vector<std::pair<int, std::string>> InterfaceBuilder::get_main_tabs_config() const {
    const auto& lang = main_app.lang();
    const bool boss = main_app.is_boss_mode();
    struct Entry {
        int index;
        const char* key;
        const char* fallback;
        bool in_boss;
    };
    static const Entry entries[] = {{1, "cat_shopping", "Alışveriş", false},
                                    {2, "cat_money", "Para İşlemleri", true},
                                    {3, "cat_stocks", "Stok İşlemleri", true},
                                    {4, "cat_customers", "Müşteri İşlemleri", false},
                                    {5, "cat_services", "Hizmetler", false},
                                    {6, "cat_tools", "Araçlar", true}};
    std::vector<std::pair<int, std::string>> out;
    for (const Entry& e : entries)
        if (!boss || e.in_boss) out.emplace_back(e.index, lang.text(e.key, e.fallback));
    if (!main_app.api_token().empty()) out.emplace_back(7, "AI Asistan");
    return out;
}

// The returned area has no parent, so the caller must place or delete it; the buttons belong to
// the content widget and go with it.
QScrollArea* InterfaceBuilder::create_sidebar_widget(const std::vector<std::pair<int, std::string>>& buttons_config) {
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const config::ColourMap colours = theme_colours_or_first(main_app);
    const std::string primary = colour_or(colours, "primary", "#285430");
    const std::string secondary = colour_or(colours, "secondary", "#5F8D4E");
    const std::string background = colour_or(colours, "background", "#F1F8E9");
    const std::string text_light = colour_or(colours, "text_light", "#FFFFFF");

    // Without a selector these declarations reach the child widgets too; the buttons' own sheet
    // overrides them with its background and "border: none".
    area->setStyleSheet(QString::fromStdString("background-color: " + primary + "; border-right: 1px solid " +
                                               secondary + ";"));
    auto* content = new QWidget();
    content->setStyleSheet(QString::fromStdString("background-color: " + primary + ";"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(5, 10, 5, 10);
    layout->setSpacing(8);

    // The checked rule comes after the hover rule and so wins when both apply: the current page's
    // button keeps its look under the mouse.
    const QString style = QString::fromStdString(
        "QPushButton { background-color: " + secondary + "; color: " + text_light +
        "; font-size: 14px; font-weight: bold; border: none; border-radius: 4px; text-align: left; padding: 10px; }"
        "QPushButton:hover { background-color: " +
        text_light + "; color: " + primary +
        "; }"
        "QPushButton:checked { background-color: " +
        background + "; color: " + primary + "; border-left: 4px solid " + text_light + "; }");
    const auto make_button = [&](const std::string& label) {
        auto* b = new QPushButton(QString::fromStdString(label), content);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(style);
        b->setCheckable(true);
        b->setMinimumHeight(50);
        return b;
    };
    const auto add_entry = [&](const std::string& label, int index) {
        QPushButton* b = make_button(label);
        b->setAttribute(Qt::WA_Hover);
        // The button carries its number as a property, so the wiring never has to parse the label.
        b->setProperty("tab_index", index);
        layout->addWidget(b);
    };

    const auto& lang = main_app.lang();
    add_entry(lang.text("dashboard_tab", "Dashboard"), 0);
    for (const auto& [index, label] : buttons_config) add_entry(std::to_string(index) + ". " + label, index);
    // The stretch takes the spare height, which pushes a settings button added after it to the
    // bottom.
    layout->addStretch();

    if (main_app.current_user().get("role").to_text() == "admin") {
        QPushButton* b = make_button(lang.text("settings_tab", "Ayarlar"));
        int index = -1;
        QWidget* settings = main_app.page_set.settings.data();
        // Both pointers may still be null while the window is being built, and indexOf gives -1
        // for a page that is not a tab; either way the fallback below decides.
        if (main_app.tabs && settings) index = main_app.tabs->indexOf(settings);
        if (index < 0) {
            // Not among the main tabs: the place after the last entry.
            int largest = 0;
            // Entries 2, 3, 6 give 7, with the assistant's 7 it is 8, and an empty list gives 1.
            for (const auto& entry : buttons_config) largest = std::max(largest, entry.first);
            index = largest + 1;
        }
        b->setProperty("tab_index", index);
        layout->addWidget(b);
    }
    // Set last, since a scroll area needs the content's layout to exist by then; the area takes
    // ownership.
    area->setWidget(content);
    return area;
}

}  // namespace varnek::ui
