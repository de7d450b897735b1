#pragma once
// The tools category: the global search, the calculator, the agenda, the currency converter and the
// reports.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QPointer>
#include <vector>

#include "ui/host/page_fields.h"

namespace varnek::ui {

// One asset row of the customer zakat page (made by its add-item handler).
struct GuestAssetRow {
    QPointer<QWidget> widget;
    QPointer<QComboBox> type_combo;
    QPointer<QComboBox> detail_combo;
    QPointer<QDoubleSpinBox> amount_spin;
    QPointer<QPushButton> remove_btn;
};

class ToolsPage : public QTabWidget {
    Q_OBJECT
public:
    explicit ToolsPage(QWidget* parent = nullptr);

    static const PageFields<ToolsPage>& fields();

    QPointer<QLineEdit> search_input;
    QPointer<QLineEdit> calc_display;
    QPointer<QLineEdit> amount_entry;
    QPointer<QTableWidget> search_results_table;
    QPointer<QCalendarWidget> calendar;
    QPointer<QTextEdit> notes_text;
    QPointer<QCheckBox> agenda_reminder_checkbox;
    QPointer<QFontComboBox> font_combo;
    QPointer<QComboBox> font_size_combo;
    QPointer<QComboBox> from_currency_combo;
    QPointer<QComboBox> to_currency_combo;
    QPointer<QComboBox> report_customer_combo;
    QPointer<QPushButton> bold_btn;
    QPointer<QLabel> result_label;

    // The report page.
    QPointer<QComboBox> report_type_combo;
    QPointer<QComboBox> report_depot_combo;
    QPointer<QWidget> report_date_filter_widget;
    QPointer<QDateEdit> report_start_date_entry;
    QPointer<QDateEdit> report_end_date_entry;
    QPointer<QGroupBox> report_results_group;
    QPointer<QWidget> report_summary_widget;
    // Summary cards: frames holding the labels "cardTitle" and "cardValue".
    QPointer<QFrame> card1, card2, card3;
    QPointer<QTableWidget> report_transactions_table;

    // The zakat pages; a sub-page the user may not see is not built.
    QPointer<QDateEdit> zakat_start_date;
    QPointer<QFrame> lbl_zakat_assets, lbl_zakat_debts, lbl_zakat_net, lbl_zakat_result;
    QPointer<QTableWidget> zakat_table;
    QPointer<QVBoxLayout> guest_asset_rows_layout;
    std::vector<GuestAssetRow> guest_asset_rows;
    QPointer<QDoubleSpinBox> guest_debt_spin;
    QPointer<QComboBox> guest_debt_currency;
    QPointer<QLabel> guest_result_label;
};

}  // namespace varnek::ui
