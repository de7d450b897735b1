// The agenda page: a month calendar with the save and delete buttons and
// the reminder box on the left, a small formatting toolbar over the note
// editor on the right. The controls hand their work to the window's agenda
// handlers and to the tools controller's note loader.

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/main_window/interface_builder.h"
#include "ui/tools/tool_pages.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {

QWidget* InterfaceBuilder::create_agenda_tab() {
    VaridorAzazuZav& w = main_app;
    ToolsPage* tools = w.page_set.tools;
    const auto& lang = w.lang();
    const auto text = [&](const char* key) { return qs(lang[key].to_text()); };
    const auto load_note = run_guarded(w, "utility_manager._load_calendar_note", [&w] {
        if (w.utility_manager) w.utility_manager->_load_calendar_note();
    });

    auto* page = new QWidget();
    auto* layout = new QHBoxLayout(page);
    auto* left = new QWidget();
    auto* left_layout = new QVBoxLayout(left);
    auto* right = new QWidget();
    auto* right_layout = new QVBoxLayout(right);

    auto* calendar = new QCalendarWidget();
    // Month and day names come from Qt's own locale data, whatever locales
    // the system has installed.
    calendar->setLocale(w.current_lang_code == "TR" ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                    : QLocale(QLocale::English, QLocale::UnitedStates));
    tools->calendar = calendar;
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, page, load_note);
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, page, [&w](int year, int month) {
        w._safe_ui_call(Step::update_calendar_markers, List{year, month});
    });

    auto* buttons = new QHBoxLayout();
    auto* save = new QPushButton(w._get_icon("SP_DialogSaveButton"), text("save"));
    save->setObjectName("primaryButton");
    save->setAutoDefault(true);
    QObject::connect(save, &QPushButton::clicked, page, run_handler(w, Step::save_calendar_note));
    auto* remove = new QPushButton(w._get_icon("SP_TrashIcon"), text("delete"));
    remove->setObjectName("dangerButton");
    QObject::connect(remove, &QPushButton::clicked, page, run_handler(w, Step::delete_calendar_note));
    buttons->addWidget(save);
    buttons->addWidget(remove);

    tools->agenda_reminder_checkbox = new QCheckBox(text("set_as_reminder"));
    left_layout->addWidget(calendar);
    left_layout->addLayout(buttons);
    left_layout->addWidget(tools->agenda_reminder_checkbox);

    auto* notes = new QGroupBox(text("notes"));
    auto* notes_layout = new QVBoxLayout(notes);
    auto* toolbar = new QHBoxLayout();
    auto* font_combo = new QFontComboBox();
    tools->font_combo = font_combo;
    QObject::connect(font_combo, &QFontComboBox::currentFontChanged, page, run_handler(w, Step::apply_font_family));
    auto* sizes = new QComboBox();
    for (int size : QFontDatabase::standardSizes()) sizes->addItem(QString::number(size));
    sizes->setCurrentText("12");
    tools->font_size_combo = sizes;
    // Connected once "12" is current, so building the page changes no text.
    QObject::connect(sizes, &QComboBox::currentIndexChanged, page, run_handler(w, Step::apply_font_size));
    auto* colour = new QPushButton(text("color"));
    QObject::connect(colour, &QPushButton::clicked, page, run_handler(w, Step::apply_font_color));
    auto* bold = new QPushButton(text("bold"));
    bold->setCheckable(true);
    tools->bold_btn = bold;
    QObject::connect(bold, &QPushButton::clicked, page, run_handler(w, Step::apply_bold_style));
    toolbar->addWidget(font_combo, 2);
    toolbar->addWidget(sizes, 1);
    toolbar->addWidget(colour);
    toolbar->addWidget(bold);
    notes_layout->addLayout(toolbar);
    auto* editor = new QTextEdit();
    editor->setFontPointSize(12);
    tools->notes_text = editor;
    notes_layout->addWidget(editor);
    right_layout->addWidget(notes);

    layout->addWidget(left, 1);
    layout->addWidget(right, 2);
    // Shows the note of the day the calendar selects at start (today).
    QTimer::singleShot(100, page, load_note);
    return page;
}

}  // namespace varnek::ui
