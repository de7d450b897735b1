/*
 * Fills long tables in batches driven by a timer, turns calculator keys into display text,
 * converts an amount between two currencies and shows the agenda note of the selected day. A table
 * fill outlives the call that starts it: its state sits in a shared BatchFill that one timer
 * callback passes to the next. The other methods look their widgets up again through held()
 * whenever they run, so none keeps a widget pointer between calls. The calculator has no state
 * beyond its display, whose text is the whole expression.
 */
#include "ui/tools/utility_manager.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "core/config/app_config.h"
#include "core/config/formats.h"
#include "modules/cash/currency_manager.h"
#include "modules/utils/calendar_manager.h"
#include "modules/utils/safe_calculator.h"
#include "ui/host/page_set.h"
#include "ui/prompter.h"

namespace varnek::ui {
namespace {

// Letters are not in this set, so the "e" of an exponent needs the separate check in
// calculator_expression.
constexpr const char* CALC_ALLOWED = "0123456789.+-*/() ";
constexpr const char* CALC_ERROR = "Error";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One running fill: it lives in the timer callbacks until its last batch.
struct BatchFill {
    // Turns null when the table is destroyed, which run_batch tests before it touches the table.
    QPointer<QTableWidget> table;
    int total = 0;
    // First row not filled yet; the fill is complete once it equals total.
    int next = 0;
    std::function<void(int)> fill_row;
};

// Screen updates off and signals blocked for one batch, restored however
// the batch ends.
class QuietTable {
public:
    // blockSignals returns the previous state; keeping it means a table whose signals were already
    // blocked by the caller stays blocked after the batch.
    explicit QuietTable(QTableWidget* t) : table_(t), was_blocked_(t->blockSignals(true)) {
        table_->setUpdatesEnabled(false);
    }
    ~QuietTable() {
        table_->blockSignals(was_blocked_);
        table_->setUpdatesEnabled(true);
    }

private:
    QTableWidget* table_;
    bool was_blocked_;
};

void run_batch(const std::shared_ptr<BatchFill>& fill) {
    QTableWidget* table = fill->table.data();
    // Another fill of this table, or rows added or removed since: stop.
    if (!table || table->rowCount() != fill->total) return;
    // With 250 rows the batches cover rows 0-99, 100-199 and 200-249; the last one is cut at
    // total.
    const int end = std::min(fill->next + UtilityManager::BATCH_SIZE, fill->total);
    {
        // The inner scope ends before the next timer is set, so updates are on again and the table
        // can repaint between two batches.
        QuietTable quiet(table);
        for (int row = fill->next; row < end; ++row) {
            // A row that throws is logged and passed over; the rows after it are still filled.
            try {
                fill->fill_row(row);
            } catch (const std::exception& e) {
                config::logger().warning("Tablo satır hatası (Index: " + std::to_string(row) + "): " + e.what());
            } catch (...) {
                config::logger().warning("Tablo satır hatası (Index: " + std::to_string(row) + "): bilinmeyen hata");
            }
        }
    }
    fill->next = end;
    // The lambda's copy of the shared pointer keeps the fill alive until the next batch. With the
    // table as context object the callback is dropped if the table is destroyed first, and the
    // zero delay lets waiting events run in between.
    if (fill->next < fill->total) QTimer::singleShot(0, table, [fill] { run_batch(fill); });
}

}  // namespace

// The members are references reached through screen_host, so the host must outlive this object.
UtilityManager::UtilityManager(ScreenHost& screen_host)
    : host(screen_host), main_app(screen_host.shell), currency_manager(screen_host.services.currency_manager) {}

void UtilityManager::_populate_table_in_batches(QTableWidget* table, int count,
                                                std::function<void(int)> row_filler_func) {
    if (!table) return;
    // Going through zero rows deletes the old items, so a row that has not had its batch yet is
    // blank instead of showing earlier content.
    table->setRowCount(0);
    // The full count is set at once because run_batch compares it with total to notice that the
    // table has changed.
    table->setRowCount(count);
    if (count <= 0) return;
    auto fill = std::make_shared<BatchFill>();
    fill->table = table;
    fill->total = count;
    fill->fill_row = std::move(row_filler_func);
    run_batch(fill);
}

std::string UtilityManager::calculator_expression(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::string_view(CALC_ALLOWED).find(c) != std::string_view::npos) {
            out += c;
            continue;
        }
        // The exponent of a number the calculator showed: digit or point,
        // e, an optional sign and a digit.
        if (c == 'e' && !out.empty() && (is_digit(out.back()) || out.back() == '.')) {
            // j only looks ahead. For "1e+16" it steps over the sign, finds the digit 1 and keeps
            // the "e"; the "+16" is then copied by later turns of the loop. In "2e" no digit
            // follows, so the "e" is dropped.
            std::size_t j = i + 1;
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            if (j < text.size() && is_digit(text[j])) out += c;
        }
    }
    return out;
}

void UtilityManager::_on_calc_button_click(const std::string& text) {
    auto* display = held(main_app.pages().tools, &ToolsPage::calc_display);
    if (!display) return;
    std::string current = display->text().toStdString();
    // After an error every key starts a new expression.
    if (current == CALC_ERROR) current.clear();

    std::string shown;
    if (text == "=") {
        // An expression that cannot be evaluated puts CALC_ERROR in the display, which the next
        // key press clears.
        try {
            shown = repr_float(utils::_safe_calculate_expression(calculator_expression(current)));
        } catch (const std::exception&) {
            shown = CALC_ERROR;
        }
    } else if (text == "C") {
        shown.clear();
    } else if (text == "<-") {
        // Chopping the QString removes one UTF-16 unit instead of one byte of the UTF-8 text, and
        // does nothing on an empty display.
        QString q = QString::fromStdString(current);
        q.chop(1);
        shown = q.toStdString();
    } else {
        shown = current + text;
    }
    display->setText(QString::fromStdString(shown));
}

void UtilityManager::convert_currency() {
    auto* amount_entry = held(main_app.pages().tools, &ToolsPage::amount_entry);
    auto* from_combo = held(main_app.pages().tools, &ToolsPage::from_currency_combo);
    auto* to_combo = held(main_app.pages().tools, &ToolsPage::to_currency_combo);
    auto* result_label = held(main_app.pages().tools, &ToolsPage::result_label);
    if (!amount_entry || !from_combo || !to_combo || !result_label) return;

    const config::SafeLangDict& lang = main_app.lang();
    const std::optional<double> amount = main_app.get_float_from_entry(amount_entry, lang["amount"].to_text());
    // Without an amount the earlier result stays in the label.
    if (!amount) return;

    const std::string source = from_combo->currentText().toStdString();
    const std::string target = to_combo->currentText().toStdString();
    if (source.empty() || target.empty()) {
        app_prompter().warning(main_app.window(), lang["warning"].to_text(), lang["select_currencies"].to_text());
        return;
    }
    // The rate counts target units for one source unit: at a rate of 40, an amount of 2.5 becomes
    // 100.
    const double converted = *amount * currency_manager.get_exchange_rate(source, target);
    result_label->setText(QString::fromStdString(currency_manager.format_currency(converted, target)));
    main_app._show_status_message(config::format_number(*amount) + " " + source + " = " +
                                      config::format_number(converted) + " " + target,
                                  5000);
}

void UtilityManager::_load_calendar_note() {
    auto* calendar = held(main_app.pages().tools, &ToolsPage::calendar);
    if (!calendar) return;
    try {
        const std::string date_key = calendar->selectedDate().toString("dd.MM.yyyy").toStdString();
        utils::CalendarManager* store = host.services.calendar_manager;
        // Without a store an empty map goes through the same steps, so the editor and the reminder
        // are still overwritten and do not stay on the note of the day before.
        const Map note = store ? store->get_note_data(date_key) : Map{};

        auto* editor = held(main_app.pages().tools, &ToolsPage::notes_text);
        // Caught at the end of this method, so a missing editor ends in the log and does not reach
        // the caller.
        if (!editor) throw std::runtime_error("notes_text yok");
        editor->setHtml(QString::fromStdString(note.get("html").to_text()));
        if (auto* reminder = held(main_app.pages().tools, &ToolsPage::agenda_reminder_checkbox))
            reminder->setChecked(note.get("is_reminder").truthy());

        // The format controls follow the editor at its cursor.
        if (auto* font_combo = held(main_app.pages().tools, &ToolsPage::font_combo))
            font_combo->setCurrentFont(editor->currentFont());
        // fontPointSize is 0 when the text has no size of its own; the size of the current font is
        // used then. The cast cuts the fraction, so 10.5 is shown as 10.
        if (auto* size_combo = held(main_app.pages().tools, &ToolsPage::font_size_combo))
            size_combo->setCurrentText(QString::number(static_cast<int>(editor->fontPointSize() > 0
                                                                            ? editor->fontPointSize()
                                                                            : editor->currentFont().pointSizeF())));
        // Only a weight of exactly QFont::Bold checks the button.
        if (auto* bold = held(main_app.pages().tools, &ToolsPage::bold_btn))
            bold->setChecked(editor->fontWeight() == QFont::Bold);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Ajanda notu yüklenirken hata: ") + e.what());
    }
}

}  // namespace varnek::ui
