#pragma once
// The tools category: the global search, the calculator, the agenda, the currency converter and the
// reports.
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QPointer>

#include "ui/host/page_fields.h"

namespace varnek::ui {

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
};

}  // namespace varnek::ui
