#pragma once
// The tools controller of the main window: the global search, batch
// filling of long tables, the calculator keys, the currency converter and
// the agenda note loader. It keeps nothing between calls but its two
// references.

#include <QPointer>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {

// One entry of the search's screen list: its display name, the numbers of
// the classic screen numbering, the category page (the window's page
// registry name) and the permission key of the sub-tab it lives on (none
// for a whole category). An entry is offered only when the user may see
// that page.
struct MenuEntry {
    std::string name;
    int main_idx;
    std::optional<int> sub_idx;
    std::string page;
    std::optional<std::string> sub_page;
    // Only admins see it (the settings).
    bool admin_only = false;
    // Not built in the all-branches view.
    bool writes_money = false;
};

class UtilityManager {
public:
    static constexpr int BATCH_SIZE = 100;

    explicit UtilityManager(ScreenHost& host);

    static const std::vector<MenuEntry>& menu_map();

    // --- global search ----------------------------------------------------
    void _perform_search();
    void _add_search_result(const std::string& result_type, const std::string& name, const std::string& details,
                            const Map& data);

    // --- batch filling ----------------------------------------------------
    // Sets the row count to `count` and fills it through `row_filler_func`
    // (row index), 100 rows at once: the first batch within the call, each
    // later one from a zero-delay timer. A later fill of the same table
    // with another row count, or the table's destruction, ends this one.
    void _populate_table_in_batches(QTableWidget* table, int count, std::function<void(int)> row_filler_func);
    // The same over a list; the fill keeps the list alive until it ends.
    template <typename T>
    void _populate_table_in_batches(QTableWidget* table, std::vector<T> data_list,
                                    std::function<void(int, const T&)> row_filler_func) {
        auto items = std::make_shared<const std::vector<T>>(std::move(data_list));
        const int count = static_cast<int>(items->size());
        _populate_table_in_batches(table, count, [items, row_filler_func](int row) {
            row_filler_func(row, (*items)[static_cast<std::size_t>(row)]);
        });
    }

    // --- calculator, converter, agenda --------------------------------------
    void _on_calc_button_click(const std::string& text);
    void convert_currency();
    void _load_calendar_note();

    // The expression the display holds for "=": the allowed characters, and
    // the exponent of a shown result ("1e+16") so that it reads back as the
    // number shown.
    static std::string calculator_expression(const std::string& display_text);

    ScreenHost& host;
    // The shell of the window the tools are in.
    Shell& main_app;
    cash::CurrencyManager& currency_manager;
};

}  // namespace varnek::ui
