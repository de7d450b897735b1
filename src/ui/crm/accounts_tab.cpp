/*
 * Builds the customer account page from top to bottom and connects its controls to callbacks
 * supplied by the caller. Clicks, a new person and a new table selection pass through slot, which
 * drops the signal's arguments and runs the callback inside finance::guarded; the cash switch
 * writes its setting directly instead. Start values are set before the signals are connected, so
 * building the page triggers no callback. The widgets that other code looks up are registered in
 * the shell by name as the last step. The handlers keep references to the shell and the settings,
 * so both must outlive the page.
 */
#include "ui/crm/accounts_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/db/settings_manager.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/host/screen_host.h"
#include "ui/shortcuts/shortcut_manager.h"

namespace varnek::ui {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Runs an action with no argument, whatever the signal carries.
std::function<void()> slot(Shell& shell, const char* what, std::function<void()> action) {
    // The callback is copied into the closure, but the shell is kept by reference and the label as
    // a bare pointer. The label must therefore be a string that lives as long as the connection,
    // such as a literal. An empty callback leaves the control without effect.
    return [&shell, what, action = std::move(action)] {
        if (action) finance::guarded(shell, what, action);
    };
}

// A scroll area showing one balance label at its top, five lines high.
QScrollArea* value_area(QLabel* label, int height, QWidget* parent) {
    // The label sits in a content widget above a stretch, so a short balance stays at the top and
    // a long one scrolls within the fixed height. Side scrolling is off, which works because the
    // labels passed in wrap their words.
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addStretch();
    area->setWidget(content);
    area->setFixedHeight(height);
    return area;
}

}  // namespace

// The callbacks keep a reference to the controller and use it when a signal fires, so the
// controller must still exist then.
AccountsTabActions accounts_tab_actions(crm::CRMManager& crm) {
    AccountsTabActions a;
    a.update_view = [&crm] { crm._update_excel_account_view(); };
    a.previous_person = [&crm] { crm._select_previous_person(); };
    a.next_person = [&crm] { crm._select_next_person(); };
    a.export_pdf = [&crm] { crm._export_account_pdf(); };
    a.export_excel = [&crm] { crm._export_account_excel(); };
    a.cash = [&crm] { crm._open_cash_transactions_dialog(); };
    a.product = [&crm] { crm._open_product_transactions_dialog(); };
    a.ziynet = [&crm] { crm._open_ziynet_transactions_dialog(); };
    a.scrap = [&crm] { crm._open_scrap_transactions_dialog(); };
    a.exchange = [&crm] { crm._excel_action_exchange(); };
    a.virman = [&crm] { crm._excel_action_virman(); };
    a.update_buttons = [&crm] { crm._acc_excel_update_buttons(); };
    a.edit_line = [&crm] { crm._acc_excel_edit_transaction(); };
    a.delete_line = [&crm] { crm._acc_excel_delete_transaction(); };
    return a;
}

// The page is returned without a parent, so the caller has to place it in a window or delete it.
// The connections made here end with the page, as it is their context object.
QWidget* create_accounts_tab(Shell& shell, db::SettingsManager& settings, const AccountsTabActions& actions) {
    const config::SafeLangDict& lang = shell.lang();
    const auto t = [&lang](const char* key, const char* fallback) { return qs(lang.text(key, fallback)); };
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    // Search row.
    auto* search_box = new QGroupBox(t("customer_transactions", "Müşteri İşlemleri"), page);
    auto* search = new QHBoxLayout(search_box);
    auto* select_label = new QLabel(t("select_person", "Kişi Seç:"), search_box);
    select_label->setStyleSheet("font-weight: bold;");
    search->addWidget(select_label);
    auto* combo = new QComboBox(search_box);
    combo->setEditable(true);
    combo->setMinimumWidth(300);
    QStringList names;
    for (const std::string& name : shell.host().services.person_manager.get_person_names()) names << qs(name);
    combo->addItems(names);
    // Filling an empty combo box selects its first entry, so this clears the choice again. It
    // comes before the connection below, otherwise the page would ask for a statement while its
    // other widgets do not exist yet.
    combo->setCurrentIndex(-1);
    combo->setStyleSheet(
        "QComboBox::drop-down { border: 0px; width: 0px; } "
        "QComboBox::down-arrow { image: none; border: none; } "
        "QComboBox { padding-right: 0px; }");
    // The completer has its own copy of the names, so code that refills the combo box later must
    // renew this list too. Matching ignores case and position: typing "ar" offers "Mark" as well
    // as "Arda".
    auto* completer = new QCompleter(names, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    combo->setCompleter(completer);
    // Fires when the chosen index changes, not for each typed letter; choosing the current person
    // again does not refresh the statement.
    QObject::connect(combo, &QComboBox::currentIndexChanged, page, slot(shell, "Ekstre yenileme", actions.update_view));
    search->addWidget(combo);
    QStyle* style = shell.window() ? shell.window()->style() : page->style();
    const auto arrow = [&](QStyle::StandardPixmap icon, const char* key, const char* fallback,
                           const std::function<void()>& action, const char* what) {
        auto* b = new QPushButton(search_box);
        b->setIcon(style->standardIcon(icon));
        b->setFixedSize(40, 30);
        b->setToolTip(t(key, fallback));
        QObject::connect(b, &QPushButton::clicked, page, slot(shell, what, action));
        search->addWidget(b);
    };
    arrow(QStyle::SP_ArrowLeft, "prev_customer", "Previous Customer", actions.previous_person, "Önceki kişi");
    arrow(QStyle::SP_ArrowRight, "next_customer", "Next Customer", actions.next_person, "Sonraki kişi");
    const auto text_button = [&](QWidget* parent, const char* key, const char* fallback, const char* icon) {
        auto* b = new QPushButton(t(key, fallback), parent);
        b->setIcon(shell._get_icon(icon));
        return b;
    };
    auto* pdf = text_button(search_box, "export_pdf", "PDF Aktar", "SP_FilePrint");
    QObject::connect(pdf, &QPushButton::clicked, page, slot(shell, "Ekstre PDF", actions.export_pdf));
    search->addWidget(pdf);
    auto* excel = text_button(search_box, "export_excel", "Excel Aktar", "SP_DialogSaveButton");
    QObject::connect(excel, &QPushButton::clicked, page, slot(shell, "Ekstre Excel", actions.export_excel));
    search->addWidget(excel);
    search->addStretch();
    layout->addWidget(search_box);

    // Option row: the cash switch at the right edge.
    auto* options = new QHBoxLayout();
    options->addStretch();
    auto* affect = new QCheckBox(t("affect_cash", "Kasayı Etkilesin"), page);
    affect->setToolTip(t("affect_cash_desc", "İşaretliyse, işlemler kasayı da etkiler"));
    // Restored before the handler is connected, since checking the box would otherwise write the
    // stored value straight back.
    affect->setChecked(settings.get_setting("affect_cash_in_accounts", Value(true)).truthy());
    QObject::connect(affect, &QCheckBox::stateChanged, page, [&shell, &settings](int state) {
        finance::guarded(shell, "Kasa ayarı", [&] {
            settings.set_setting("affect_cash_in_accounts", state == Qt::Checked);
        });
    });
    options->addWidget(affect);
    layout->addLayout(options);

    // Quick actions with their keys, which work anywhere inside the page.
    struct Quick {
        // The text fields point at string literals, which live for the whole run; the handlers
        // rely on that, as they keep fallback after this array is gone.
        const char* key;
        const char* fallback;
        std::function<void()> action;
        const char* icon;
        const char* shortcut;
        const char* description_key;
        const char* description;
    };
    const Quick quick[] = {
        {"cash", "NAKİT", actions.cash, "SP_ArrowDown", "Ctrl+Shift+N", "quick_cash", "Quick Cash"},
        {"product", "Altın", actions.product, "SP_FileDialogNewFolder", "Ctrl+Shift+A", "quick_gold", "Quick Gold"},
        {"ziynet", "Ziynet", actions.ziynet, "SP_FileDialogBack", "Ctrl+Shift+Z", "quick_ziynet", "Quick Ziynet"},
        {"scrap", "Hurda", actions.scrap, "SP_FileDialogBack", "Ctrl+Shift+H", "quick_scrap", "Quick Scrap"},
        {"exchange_transaction", "ÇEVİRİ", actions.exchange, "SP_BrowserReload", "Ctrl+Shift+C", "quick_exchange",
         "Quick Exchange"},
        {"transfer_transaction", "VİRMAN", actions.virman, "SP_DirLinkIcon", "Ctrl+Shift+V", "quick_transfer",
         "Quick Transfer"},
    };
    auto* quick_row = new QHBoxLayout();
    for (const Quick& q : quick) {
        auto* b = text_button(page, q.key, q.fallback, q.icon);
        b->setFixedHeight(40);
        // One handler serves both the button and the key, so both run under the same guard. Its
        // label is the fallback text, which stays the same whatever language is active.
        const auto handler = slot(shell, q.fallback, q.action);
        QObject::connect(b, &QPushButton::clicked, page, handler);
        quick_row->addWidget(b);
        if (ShortcutManager* shortcuts = shell.shortcut_manager())
            shortcuts->add(page, q.shortcut, handler, lang.text(q.description_key, q.description));
    }
    layout->addLayout(quick_row);

    // Person info and balances.
    auto* info_row = new QHBoxLayout();
    auto* info_box = new QGroupBox(t("person_info", "Kişi Bilgileri"), page);
    auto* form = new QFormLayout(info_box);
    auto* name_label = new QLabel("-", info_box);
    auto* phone_label = new QLabel("-", info_box);
    auto* address_label = new QLabel("-", info_box);
    form->addRow(t("full_name", "Ad Soyad:"), name_label);
    // The contacts page shares the phone key and adds its own colon, so
    // the shipped text has none; the caption here gets one like its
    // neighbours.
    QString phone_caption = t("phone", "Telefon:");
    if (!phone_caption.endsWith(':')) phone_caption += ':';
    form->addRow(phone_caption, phone_label);
    form->addRow(t("address", "Adres:"), address_label);
    info_row->addWidget(info_box, 1);

    auto* balance_box = new QGroupBox(t("balance_status", "Bakiye Durumu"), page);
    auto* grid = new QGridLayout(balance_box);
    grid->addWidget(new QLabel("<b>" + t("debtor", "BORÇLU") + "</b>", balance_box), 0, 0);
    grid->addWidget(new QLabel("<b>" + t("creditor", "ALACAKLI") + "</b>", balance_box), 0, 1);
    auto* debtor = new QLabel("0.00");
    debtor->setStyleSheet("color: #D32F2F; font-size: 14px; font-weight: bold;");
    auto* creditor = new QLabel("0.00");
    creditor->setStyleSheet("color: #388E3C; font-size: 14px; font-weight: bold;");
    for (QLabel* l : {debtor, creditor}) {
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        l->setWordWrap(true);
    }
    // The font metrics after the style sheet's size is applied.
    debtor->ensurePolished();
    // Room for five text lines plus 8 pixels: with a line spacing of 17 the area is 5 * 17 + 8 =
    // 93 pixels high. The debtor label is measured for both, as the two share the same font size
    // and weight.
    const int height = 5 * debtor->fontMetrics().lineSpacing() + 8;
    grid->addWidget(value_area(debtor, height, balance_box), 1, 0);
    grid->addWidget(value_area(creditor, height, balance_box), 1, 1);
    grid->setRowStretch(1, 1);
    info_row->addWidget(balance_box, 2);
    layout->addLayout(info_row);

    // The statement table.
    const QStringList headers{t("transaction_col", "İŞLEM"), t("date_col", "TARİH"),
                              t("description_col", "AÇIKLAMA"), t("type_col", "TÜR"),
                              t("amount_col", "TUTAR"), t("detail_col", "DETAIL")};
    // The column count comes from the captions, so a new caption adds its column by itself. Code
    // that fills the table must follow the same order.
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), page);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The call without an index sets every column, so the exception for the last one has to follow
    // it. With six captions that is column 5, which takes the width of its content while the
    // others share the rest.
    table->horizontalHeader()->setSectionResizeMode(static_cast<int>(headers.size()) - 1,
                                                    QHeaderView::ResizeToContents);
    // Long one-line texts wrap in their column; each row grows to show all.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The edit and delete actions work on one record, found from the row of the first selected
    // cell; whole-row, single selection keeps that row unambiguous.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(table, &QTableWidget::itemSelectionChanged, page,
                     slot(shell, "Ekstre seçimi", actions.update_buttons));
    layout->addWidget(table, 1);

    // The line buttons at the right edge.
    auto* line_row = new QHBoxLayout();
    line_row->addStretch();
    auto* edit = text_button(page, "edit_selected_transaction", "Seçili İşlemi Düzenle", "SP_DialogResetButton");
    // Starts disabled, like the delete button, because an empty table has no selected line. The
    // page does not enable them itself; that is left to the update_buttons callback, run on each
    // selection change.
    edit->setEnabled(false);
    QObject::connect(edit, &QPushButton::clicked, page, slot(shell, "Ekstre düzenleme", actions.edit_line));
    auto* remove = text_button(page, "delete_selected_transaction", "Seçili İşlemi Sil", "SP_TrashIcon");
    remove->setObjectName("dangerButton");
    remove->setEnabled(false);
    QObject::connect(remove, &QPushButton::clicked, page, slot(shell, "Ekstre silme", actions.delete_line));
    line_row->addWidget(edit);
    line_row->addWidget(remove);
    layout->addLayout(line_row);

    // These strings are the contract with the code that looks widgets up: the edit and delete
    // actions find the table as "excel_table", and when that lookup fails they quietly do nothing.
    // Change a name here only together with its readers.
    const std::pair<const char*, QWidget*> named[] = {
        {"acc_search_combo", combo},       {"affect_cash_checkbox", affect},  {"lbl_ad_soyad", name_label},
        {"lbl_telefon", phone_label},      {"lbl_adres", address_label},      {"lbl_borclu_val", debtor},
        {"lbl_alacakli_val", creditor},    {"excel_table", table},            {"acc_excel_edit_btn", edit},
        {"acc_excel_delete_btn", remove}};
    for (const auto& [name, widget] : named) shell.set_widget(name, widget);
    return page;
}

}  // namespace varnek::ui
