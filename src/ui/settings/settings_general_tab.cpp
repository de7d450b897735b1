// The General sub-tab (logo, document prefix, appearance and language) and
// the Shop Information sub-tab. Each field shows the value stored when the
// page is built; only the theme selector acts at once.

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/config/language.h"
#include "core/db/settings_manager.h"
#include "ui/host/page_set.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_screen.h"

namespace varnek::ui {

namespace {

// Builds two sub-tabs whose fields are filled from the settings store, the language list and the
// shell's current state. The first tab is put together in two steps: build_general_first_half
// creates the tab and passes out its layout, and build_appearance_group appends to that layout and
// closes it with a stretch, so they must run in that order. build_shop_information_tab stands
// alone. Editable fields are registered in the SettingsPage, which is how saving finds them.
// Buttons and the theme selector hand their work to other methods through guarded.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The layout is returned through the parameter so that further groups can go below these two. No
// stretch is added here, because anything appended after it would be pushed to the bottom.
QWidget* SettingsScreen::build_general_first_half(QVBoxLayout*& general_layout) {
    SettingsPage& p = page();
    auto* general_tab = new QWidget(&p);
    general_layout = new QVBoxLayout(general_tab);

    auto* logo_group = new QGroupBox(q(text("company_logo", "Company Logo")));
    auto* logo_layout = new QHBoxLayout(logo_group);
    auto* preview = new QLabel();
    p.logo_preview_label = preview;
    preview->setFixedSize(100, 100);
    // The image is stretched to fill the square without keeping its proportions: a picture of 400
    // by 200 is squeezed to half its width relative to its height.
    preview->setScaledContents(true);
    preview->setStyleSheet("border: 1px solid gray; background-color: #eee;");
    const QString logo_path =
        q((std::filesystem::path(config::paths().resources_dir) / "varnek.png").string());
    if (QFileInfo::exists(logo_path)) {
        // A file that holds no readable image leaves the box empty.
        preview->setPixmap(QPixmap(logo_path));
    } else {
        // The text stands in for the picture just when the file is absent.
        preview->setText("Logo Yok");
        preview->setAlignment(Qt::AlignCenter);
    }
    auto* btn_layout_logo = new QVBoxLayout();
    auto* select_logo_btn = new QPushButton(q(text("select_logo", "Select Logo")));
    select_logo_btn->setIcon(icon("SP_FileDialogListView"));
    // The work is a step run by the shell's page set; the handler itself does not touch the
    // preview. The restore button below works the same way.
    QObject::connect(select_logo_btn, &QPushButton::clicked, select_logo_btn, [this] {
        guarded("Logo change failed", [&] { host_.shell.pages().run(Step::select_and_update_logo); });
    });
    auto* restore_logo_btn = new QPushButton(q(text("restore_default_logo", "Restore Default / Backup")));
    restore_logo_btn->setIcon(icon("SP_BrowserReload"));
    QObject::connect(restore_logo_btn, &QPushButton::clicked, restore_logo_btn, [this] {
        guarded("Logo restore failed", [&] { host_.shell.pages().run(Step::restore_backup_logo); });
    });
    btn_layout_logo->addWidget(select_logo_btn);
    btn_layout_logo->addWidget(restore_logo_btn);
    btn_layout_logo->addStretch();
    logo_layout->addWidget(preview);
    logo_layout->addLayout(btn_layout_logo);
    logo_layout->addStretch();
    general_layout->addWidget(logo_group);

    auto* document_group = new QGroupBox(q(text("document_settings", "Document Settings")));
    auto* document_layout = new QFormLayout(document_group);
    // Converted with to_text, so a prefix stored as a number, such as 2024, still shows as "2024".
    // "DOC" is the default handed to the settings store.
    auto* prefix = new QLineEdit(q(host_.services.settings_manager.get_setting("document_prefix", "DOC").to_text()));
    p.document_prefix_edit = prefix;
    prefix->setPlaceholderText("\xC3\x96rn: INV");
    document_layout->addRow(q(text("document_prefix", "Document Prefix:")), prefix);
    general_layout->addWidget(document_group);
    return general_tab;
}

// The theme selector and its two buttons must exist, be stored in the page and be connected before
// _populate_theme_combo runs, because filling already triggers the button update. The other
// selectors have no handlers here, so they can be filled at once.
void SettingsScreen::build_appearance_group(QVBoxLayout& general_layout) {
    SettingsPage& p = page();
    auto* appearance_group = new QGroupBox(q(text("appearance_and_language", "Appearance and Language")));
    auto* appearance_layout = new QFormLayout(appearance_group);
    auto* theme_layout = new QHBoxLayout();

    auto* theme_combo = new QComboBox();
    p.theme_combo = theme_combo;
    // This signal follows each change of the text, whether made by the user or by code, which
    // keeps the buttons in step with the selector.
    QObject::connect(theme_combo, &QComboBox::currentTextChanged, theme_combo,
                     [this] { guarded("Theme buttons update failed", [&] { _update_theme_buttons_state(); }); });
    // Unlike the signal above, activated comes just from the user's choice, even if the same entry
    // is picked again. Using the index change here instead would apply a theme while the list is
    // being filled.
    QObject::connect(theme_combo, &QComboBox::activated, theme_combo,
                     [this](int index) { guarded("Theme choice failed", [&] { _on_theme_selected(index); }); });
    auto* edit_theme_btn = new QPushButton(icon("SP_DialogResetButton"), q(key_text("edit_theme")));
    p.edit_theme_btn = edit_theme_btn;
    QObject::connect(edit_theme_btn, &QPushButton::clicked, edit_theme_btn,
                     [this] { guarded("Theme edit failed", [&] { _edit_selected_theme(); }); });
    auto* delete_theme_btn = new QPushButton(icon("SP_TrashIcon"), q(key_text("delete_theme")));
    p.delete_theme_btn = delete_theme_btn;
    delete_theme_btn->setObjectName("dangerButton");
    QObject::connect(delete_theme_btn, &QPushButton::clicked, delete_theme_btn,
                     [this] { guarded("Theme deletion failed", [&] { _delete_selected_theme(); }); });
    theme_layout->addWidget(theme_combo, 1);
    theme_layout->addWidget(edit_theme_btn);
    theme_layout->addWidget(delete_theme_btn);
    appearance_layout->addRow(new QLabel(q(key_text("theme") + ":")), theme_layout);
    // The selector's text changes as it fills, which sets the buttons;
    // filling is no user choice and applies no theme.
    _populate_theme_combo();

    auto* language_combo = new QComboBox();
    p.language_combo = language_combo;
    for (const std::string& code : config::get_available_languages()) language_combo->addItem(q(code));
    // A code that is not in the list gives -1 and leaves the first entry selected. The match is
    // case-sensitive, so "tr" would not find "TR".
    if (const int i = language_combo->findText(q(current_lang_code_), Qt::MatchExactly | Qt::MatchCaseSensitive);
        i >= 0)
        language_combo->setCurrentIndex(i);
    appearance_layout->addRow(new QLabel(q(text("language", "Dil") + ":")), language_combo);

    auto* display_currency_combo = new QComboBox();
    p.display_currency_combo = display_currency_combo;
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) display_currency_combo->addItem(q(code));
    // The starting value is the currency the shell displays now, not one read from the settings
    // here. An unlisted currency leaves the first entry selected.
    if (const int i = display_currency_combo->findText(q(host_.shell.display_currency()),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
        i >= 0)
        display_currency_combo->setCurrentIndex(i);
    appearance_layout->addRow(new QLabel(q(key_text("display_currency") + ":")), display_currency_combo);

    auto* tab_position_combo = new QComboBox();
    p.tab_position_combo = tab_position_combo;
    // The columns are the language key, the fallback text and the value kept as item data. The
    // third is compared with the stored setting, so it must stay the same in every interface
    // language; changing one would leave settings already stored without a match.
    const char* const positions[][3] = {{"tab_top", "Top", "\xC3\x9Cst"},
                                        {"tab_left", "Left", "Sol"},
                                        {"tab_right", "Right", "Sa\xC4\x9F"},
                                        {"tab_bottom", "Bottom", "Alt"}};
    for (const auto& pos : positions) tab_position_combo->addItem(q(text(pos[0], pos[1])), QString::fromUtf8(pos[2]));
    const Value stored = host_.services.settings_manager.get_setting("tab_position", "\xC3\x9Cst");
    // The search goes by item data and not by the translated text: a stored "Sol" finds index 1
    // and shows as "Left" in English. An unknown value gives -1 and leaves the first entry, top.
    if (const int i = tab_position_combo->findData(q(stored.to_text())); i >= 0) tab_position_combo->setCurrentIndex(i);
    appearance_layout->addRow(new QLabel(q(text("tab_position", "Tab Position:"))), tab_position_combo);

    general_layout.addWidget(appearance_group);
    // The stretch takes the spare height and holds the groups at the top, so new groups belong
    // above this line.
    general_layout.addStretch();
}

QWidget* SettingsScreen::build_shop_information_tab() {
    SettingsPage& p = page();
    const db::SettingsManager& settings = host_.services.settings_manager;
    // Reads a setting as text whatever its stored type; without an explicit default an empty text
    // is passed, which the company fallbacks further down rely on.
    const auto stored = [&](const char* key, const char* fallback = "") {
        return settings.get_setting(key, fallback).to_text();
    };
    // Creates a field and registers it in the page in one step. The member is taken by reference
    // because the assignment must reach the page, and as a QPointer it turns null when the field
    // is destroyed. The field has no parent until addRow places it in a form.
    const auto line = [](QPointer<QLineEdit>& member, const std::string& value, const std::string& placeholder) {
        auto* edit = new QLineEdit(q(value));
        member = edit;
        edit->setPlaceholderText(q(placeholder));
        return edit;
    };

    auto* root = new QWidget(&p);
    auto* layout = new QVBoxLayout(root);

    auto* shop_group = new QGroupBox(q(text("shop_info_title", "Shop Information (For Receipt and Tag)")));
    auto* shop_layout = new QFormLayout(shop_group);
    // The default name given here also reaches the company title below if that is empty.
    const std::string shop_name = stored("shop_name", "VARNEK KUYUMCU MUHASEBE PROGRAMI");
    const std::string shop_phone = stored("shop_phone");
    QLineEdit* name_edit = line(p.shop_name_edit, shop_name, text("ph_shop_name", "e.g., VARNEK JEWELER"));
    QLineEdit* phone_edit = line(p.shop_phone_edit, shop_phone, text("ph_phone", "e.g., +1 234..."));
    shop_layout->addRow(q(text("shop_name_label", "Shop Name:")), name_edit);
    shop_layout->addRow(q(text("phone_no_label", "Phone No:")), phone_edit);
    layout->addWidget(shop_group);

    auto* company_group = new QGroupBox(q(text("company_invoice_info", "Company / Invoice Information")));
    auto* company_layout = new QFormLayout(company_group);
    // This and the company phone are not const, because they may be replaced by the shop's values
    // below.
    std::string company_name = stored("company_name");
    const std::string company_address = stored("company_address");
    const std::string tax_office = stored("tax_office");
    const std::string tax_number = stored("tax_number");
    std::string company_phone = stored("company_phone");
    const std::string company_email = stored("company_email");
    // Invoices carry the shop's name and phone until the company's own are
    // entered; saving then stores what the fields show.
    if (company_name.empty()) company_name = shop_name;
    // Name and phone fall back independently: with shop phone "555" and no company phone, the
    // field shows "555" even if a company name is stored. After a save the copy is a value of its
    // own, so a later change of the shop's phone no longer reaches it. If both are empty, the
    // placeholder shows.
    if (company_phone.empty()) company_phone = shop_phone;

    QLineEdit* title_edit = line(p.company_name_edit, company_name, text("ph_company_title", "e.g., VARNEK JEWELRY"));
    // The address may span lines, so it needs a text edit and cannot go through the helper for
    // single-line fields.
    auto* address_edit = new QTextEdit();
    p.company_address_edit = address_edit;
    address_edit->setPlaceholderText(q(text("ph_address", "Address")));
    address_edit->setFixedHeight(60);
    // Set as plain text, so characters such as < in a stored address appear as typed and are not
    // taken as markup.
    address_edit->setPlainText(q(company_address));
    QLineEdit* office_edit = line(p.tax_office_edit, tax_office, text("ph_tax_office", "e.g., Central"));
    QLineEdit* number_edit = line(p.tax_number_edit, tax_number, text("ph_tax_number", "Tax Number"));
    QLineEdit* company_phone_edit = line(p.company_phone_edit, company_phone, text("ph_phone_simple", "Phone"));
    QLineEdit* email_edit = line(p.company_email_edit, company_email, text("ph_email", "E-mail"));
    company_layout->addRow(q(text("company_title_label", "Company Title*:")), title_edit);
    company_layout->addRow(q(text("company_address_label", "Company Address:")), address_edit);
    company_layout->addRow(q(text("tax_office_label", "Tax Office*:")), office_edit);
    company_layout->addRow(q(text("tax_number_label", "Tax No*:")), number_edit);
    company_layout->addRow(q(text("company_phone_label", "Company Phone:")), company_phone_edit);
    company_layout->addRow(q(text("company_email_label", "Company E-mail:")), email_edit);
    layout->addWidget(company_group);
    layout->addStretch();
    return root;
}

}  // namespace varnek::ui
