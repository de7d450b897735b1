// The frame of the settings page (sub-tabs, Save button, focus chain) and
// the sub-tabs that hold no fields of their own: Taxes, About and the
// pages of screens still to come.

#include "ui/settings/settings_screen.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/config/app_config.h"
#include "ui/host/page_set.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/tax_screen.h"

namespace varnek::ui {

namespace {

// Reads the bytes as UTF-8, the encoding in which the escaped Turkish letters of the literals are
// written.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A table of the Taxes tab: whole-width columns, no editing in place.
QTableWidget* tax_table(const std::vector<std::string>& headers) {
    // Starts with no rows and no parent; the layout that receives the table hands it to that
    // layout's widget, which then owns it.
    auto* table = new QTableWidget(0, int(headers.size()));
    QStringList labels;
    for (const std::string& h : headers) labels << q(h);
    table->setHorizontalHeaderLabels(labels);
    // Stretch divides the width evenly and also stops the user from resizing the columns by hand.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    return table;
}

}  // namespace

// The host, the tax screen and the references inside SettingsThemes are kept, not copied, so they
// must outlive this object. The controls' handlers capture `this`, so the screen must in turn
// outlive the page it builds.
SettingsScreen::SettingsScreen(ScreenHost& host, SettingsThemes themes, TaxScreen& taxes,
                               std::string current_lang_code)
    : host_(host), themes_(std::move(themes)), taxes_(taxes), current_lang_code_(std::move(current_lang_code)) {}

// Fetches the page from the shell on each call instead of caching it, and turns a missing page
// into an exception, so callers can use the reference without a null check.
SettingsPage& SettingsScreen::page() const {
    SettingsPage* p = host_.shell.pages().settings;
    if (!p) throw std::logic_error("the window has no settings page");
    return *p;
}

std::string SettingsScreen::text(const std::string& key, const std::string& fallback) const {
    return host_.shell.lang().text(key, fallback);
}

std::string SettingsScreen::key_text(const std::string& key) const { return host_.shell.lang()[key].to_text(); }

QIcon SettingsScreen::icon(const char* name) const { return host_.shell._get_icon(name); }

// The action runs before this returns, so a caller may pass a lambda that captures its locals by
// reference, as the tab change handler does with `index`.
void SettingsScreen::guarded(const std::string& what, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        config::logger().exception(what + ": " + e.what(), e);
        host_.shell.show_critical("Hata", e.what());
    }
}

// Meant to run once for a page, since Qt refuses a second layout on a widget that already has one.
// The order is contents, tabs, signals, Save button, focus chain; each stage uses what the earlier
// ones stored on the page.
QWidget* SettingsScreen::create_settings_tab() {
    SettingsPage& p = page();
    auto* page_layout = new QVBoxLayout(&p);
    auto* tabs = new QTabWidget(&p);
    tabs->setIconSize(QSize(24, 24));
    p.settings_tabs_widget = tabs;

    // The content pages, in the order their values are read.
    QVBoxLayout* general_layout = nullptr;
    // The General page is built in two halves with the shop page between them. The first half must
    // set general_layout, because build_appearance_group dereferences it to add its controls to
    // the same page.
    QWidget* general = build_general_first_half(general_layout);
    QWidget* shop = build_shop_information_tab();
    build_appearance_group(*general_layout);
    build_security_tab();
    build_personnel_tab();
    build_user_tab();
    QWidget* devices = build_device_tab();
    QWidget* backup = build_backup_page();
    QWidget* about = build_about_tab();

    // The content is a function because two pages, Taxes and Data Transfer, are built only when
    // the loop reaches their row; the other rows hand over pages built above. The lambdas capture
    // locals by reference and must not be kept after this method returns.
    struct SubTab {
        std::function<QWidget*()> content;
        const char* icon;
        const char* key;
        const char* fallback;
    };
    // The row order is the tab order, and so the index given to on_settings_tabs_changed: Taxes is
    // 1 and Personnel is 7. Inserting a row shifts the index of those after it.
    const SubTab sub_tabs[] = {
        {[&] { return general; }, "SP_ComputerIcon", "general_settings", "General Settings"},
        {[&] { return create_taxes_tab(); }, "SP_DialogApplyButton", "taxes", "Taxes"},
        {[&] { return p.security_settings_tab.data(); }, "SP_DriveHDIcon", "security", "Security"},
        {[&] { return p.user_settings_tab.data(); }, "SP_FileIcon", "user", "User"},
        {[&] { return devices; }, "SP_ComputerIcon", "device_management", "Device Management"},
        {[&] { return backup; }, "SP_DriveHDIcon", "backup", "Backup"},
        {[&] { return create_data_transfer_tab(); }, "SP_DirLinkIcon", "data_transfer", "Data Transfer"},
        {[&] { return p.staff_settings_tab.data(); }, "SP_DirHomeIcon", "personnel", "Personnel"},
        {[&] { return shop; }, "SP_DirOpenIcon", "shop_information", "Shop Information"},
        {[&] { return about; }, "SP_MessageBoxInformation", "about", "About"},
    };
    for (const SubTab& t : sub_tabs) {
        QWidget* content = t.content();
        const QIcon tab_icon = icon(t.icon);
        // addTab moves the content under the tab widget, which owns it from here on.
        tabs->addTab(content, tab_icon, q(text(t.key, t.fallback)));
    }
    page_layout->addWidget(tabs);

    // Connected once every sub-tab is in place, so building calls neither.
    PageSet& pages = host_.shell.pages();
    // The step is optional: without a provider no connection is made. The first addTab moves the
    // current index from -1 to 0 and emits currentChanged, which an earlier connection would have
    // passed on to the step.
    if (pages.provides(Step::on_settings_tabs_changed)) {
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int index) {
            guarded("Settings tab change failed",
                    [&] { host_.shell.pages().run(Step::on_settings_tabs_changed, List{Value(index)}); });
        });
    }
    // Runs outside guarded, so an error here ends the building of the page. The Personnel page
    // must already be built, as the guard reads its staff list.
    if (pages.provides(Step::apply_staff_creation_guard))
        pages.run(Step::apply_staff_creation_guard, List{Value(false)});

    auto* save = new QPushButton(icon("SP_DialogSaveButton"), q(key_text("save_settings")), &p);
    save->setObjectName("primaryButton");
    // With autoDefault set, Return or Enter presses the button while it has the focus, even
    // outside a dialog, so the keyboard path through the fields can end in a save.
    save->setAutoDefault(true);
    QObject::connect(save, &QPushButton::clicked, save, [this] {
        guarded("Settings save failed", [&] { host_.shell.pages().run(Step::save_and_apply_settings); });
    });
    p.save_settings_btn = save;
    page_layout->addWidget(save);

    // Comes last because setTabOrder needs both widgets in the same window: the fields get there
    // through addTab, and Save has to be stored on the page to be found.
    set_focus_chain();
    return &p;
}

// Links the fields in pairs, from first to last; Qt needs that order because each call moves the
// second widget to just behind the first.
void SettingsScreen::set_focus_chain() {
    SettingsPage& p = page();
    // The profile password joins the chain once the Security tab builds
    // it; until then the chain runs from the display currency to Save.
    QWidget* const chain[] = {p.shop_name_edit,       p.shop_phone_edit,  p.company_name_edit,
                              p.company_address_edit, p.tax_office_edit,  p.tax_number_edit,
                              p.company_phone_edit,   p.company_email_edit, p.document_prefix_edit,
                              p.theme_combo,          p.language_combo,   p.display_currency_combo,
                              p.password_edit,        p.save_settings_btn};
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        // A missing field leaves `previous` unchanged, so its neighbours are joined directly:
        // without theme_combo, document_prefix_edit is followed by language_combo.
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Builds both tables empty and stores them on the page before the delayed fill can run. The timer
// has root as its context, so the fill is dropped if the tab is destroyed within the 100 ms.
QWidget* SettingsScreen::create_taxes_tab() {
    SettingsPage& p = page();
    auto* root = new QWidget(&p);
    auto* layout = new QVBoxLayout(root);
    layout->setSpacing(15);
    layout->setContentsMargins(15, 15, 15, 15);

    auto* definitions_group = new QGroupBox(q(text("tax_definitions", "Tax Definitions")));
    auto* definitions_layout = new QVBoxLayout(definitions_group);
    QTableWidget* definitions = tax_table({text("tax_name", "Tax Name"), text("type", "Type"),
                                           text("tax_value", "Value (Rate/Amount)")});
    // Edit and delete read the id from the first selected item: whole rows,
    // one at a time, keep that item the row's name cell.
    definitions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, picking another row replaces the former one, so edit and delete have
    // at most one row to act on.
    definitions->setSelectionMode(QAbstractItemView::SingleSelection);
    p.tax_definitions_table = definitions;
    definitions_layout->addWidget(definitions);
    auto* buttons = new QHBoxLayout();
    auto* add = new QPushButton(icon("SP_DialogApplyButton"), q(text("add_tax", "Add Tax")));
    auto* edit = new QPushButton(icon("SP_FileDialogDetailedView"), q(text("edit", "Edit")));
    auto* remove = new QPushButton(icon("SP_TrashIcon"), q(text("delete", "Delete")));
    remove->setObjectName("dangerButton");
    // Each button is also the context object of its connection, so the handler is disconnected
    // when the button is destroyed.
    QObject::connect(add, &QPushButton::clicked, add, [this] { taxes_._add_tax_definition(); });
    QObject::connect(edit, &QPushButton::clicked, edit, [this] { taxes_._edit_tax_definition(); });
    QObject::connect(remove, &QPushButton::clicked, remove, [this] { taxes_._delete_tax_definition(); });
    for (QPushButton* b : {add, edit, remove}) buttons->addWidget(b);
    definitions_layout->addLayout(buttons);
    layout->addWidget(definitions_group, 1);

    auto* ledger_group = new QGroupBox(q(text("tax_ledger", "Tax Ledger (Recent Transactions)")));
    auto* ledger_layout = new QVBoxLayout(ledger_group);
    QTableWidget* ledger = tax_table({text("date", "Date"), text("transaction_source", "Source"),
                                      text("customer", "Customer"), text("applied_taxes", "Applied Taxes"),
                                      text("tax_base_amount", "Base Amount"), text("tax_amount_col", "Tax Amount"),
                                      text("grand_total", "Grand Total")});
    p.tax_ledger_table = ledger;
    ledger_layout->addWidget(ledger);
    auto* refresh_row = new QHBoxLayout();
    refresh_row->addStretch();
    auto* refresh = new QPushButton(icon("SP_BrowserReload"), q(text("refresh_table", "Refresh Table")));
    QObject::connect(refresh, &QPushButton::clicked, refresh, [this] { taxes_._refresh_taxes_ui(); });
    refresh_row->addWidget(refresh);
    ledger_layout->addLayout(refresh_row);
    // The stretch factors 1 and 2 give the ledger about twice the height of the definitions: of
    // 600 pixels to share, roughly 200 and 400, as far as the minimum sizes allow.
    layout->addWidget(ledger_group, 2);

    // The first fill comes from the event loop, once the window stands.
    QTimer::singleShot(100, root, [this] { guarded("Tax tables refresh failed", [&] { taxes_._refresh_taxes_ui(); }); });
    return root;
}

// Static text only, so nothing is stored on the settings page; the caller gets the root widget and
// places it in the tabs.
QWidget* SettingsScreen::build_about_tab() {
    auto* root = new QWidget(&page());
    auto* layout = new QVBoxLayout(root);
    auto* group = new QGroupBox(q(text("about", "About")));
    auto* group_layout = new QVBoxLayout(group);
    auto* title = new QLabel(q(key_text("app_title")));
    title->setStyleSheet("font-weight: bold; font-size: 12px;");
    group_layout->addWidget(title);
    group_layout->addWidget(new QLabel(q(text("copyright_text", "Varnek Kuyumcu Muhasebe Program\xC4\xB1"))));
    layout->addWidget(group);
    // Takes up the spare height, which keeps the group at the top instead of stretching it over
    // the tab.
    layout->addStretch();
    return root;
}

}  // namespace varnek::ui
