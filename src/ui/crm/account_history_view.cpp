/*
 * Lays out the account history page: a person and date filter, a card with contact details and
 * balances, a row of action buttons and the history table. It connects no signals and loads no
 * entries; instead the constructor hands the widgets to the shell under fixed names, through which
 * other code can find, fill and connect them. The widgets belong to the page through Qt's parent
 * chain and are destroyed with it.
 */
#include "ui/crm/account_history_view.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/host/screen_host.h"

namespace varnek::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The shell is used only during construction and is not kept. Its language table must be ready by
// then, because the captions are read once and do not follow a later change of language.
AccountHistoryView::AccountHistoryView(Shell& shell, QWidget* parent) : QWidget(parent) {
    const auto& lang = shell.lang();
    // Takes the caption from the language table, with the Turkish text as the fallback. It holds
    // lang by reference, which is enough because it is not used beyond the constructor.
    const auto text = [&lang](const char* key, const char* fallback) { return q(lang.text(key, fallback)); };
    auto* layout = new QVBoxLayout(this);

    auto* filters = new QHBoxLayout();
    auto* person = new QComboBox(this);
    // Editable, so the current text can be something typed that matches no item in the list; code
    // that reads it has to allow for that.
    person->setEditable(true);
    person->setMinimumWidth(220);
    // Read once, so both dates start from the same day even if midnight passes in between. Opened
    // on 17 March, the range is 01.03 to 17.03.
    const QDate today = QDate::currentDate();
    auto* start = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    auto* end = new QDateEdit(today, this);
    for (QDateEdit* d : {start, end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd.MM.yyyy");
    }
    auto* filter = new QPushButton(text("acc_tab_filter", "Filtrele"), this);
    filters->addWidget(new QLabel(text("acc_tab_person", "Kişi:"), this));
    filters->addWidget(person, 1);
    filters->addWidget(new QLabel(text("acc_tab_start", "Başlangıç:"), this));
    filters->addWidget(start);
    filters->addWidget(new QLabel(text("acc_tab_end", "Bitiş:"), this));
    filters->addWidget(end);
    filters->addWidget(filter);
    layout->addLayout(filters);

    auto* card_row = new QHBoxLayout();
    auto* card = new QGroupBox(text("acc_tab_person_card", "Kişi Bilgileri"), this);
    auto* card_form = new QFormLayout(card);
    // The dashes and the zero balances below are placeholders that stay until other code sets the
    // labels.
    auto* name = new QLabel("-----", card);
    auto* phone = new QLabel("-----", card);
    auto* address = new QLabel("-----", card);
    address->setWordWrap(true);
    card_form->addRow(text("acc_tab_name", "Ad Soyad:"), name);
    card_form->addRow(text("acc_tab_phone", "Telefon:"), phone);
    card_form->addRow(text("acc_tab_address", "Adres:"), address);
    auto* balances = new QGroupBox(text("acc_tab_balances", "Bakiye"), this);
    auto* balance_form = new QFormLayout(balances);
    auto* owes = new QLabel("0.00", balances);
    auto* owed = new QLabel("0.00", balances);
    for (QLabel* l : {owes, owed}) {
        l->setWordWrap(true);
        // Lets the user mark a balance with the mouse and copy it.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    owes->setStyleSheet("color: #c0392b; font-weight: bold;");
    owed->setStyleSheet("color: #1e8449; font-weight: bold;");
    balance_form->addRow(text("acc_tab_debtor", "Borçlu:"), owes);
    balance_form->addRow(text("acc_tab_creditor", "Alacaklı:"), owed);
    card_row->addWidget(card, 1);
    card_row->addWidget(balances, 1);
    layout->addLayout(card_row);

    auto* actions = new QHBoxLayout();
    auto* collect = new QPushButton(text("acc_tab_collect", "Tahsilat"), this);
    auto* pay = new QPushButton(text("acc_tab_pay", "Ödeme"), this);
    auto* payable = new QPushButton(text("acc_tab_new_payable", "Borç Kaydı (Giriş)"), this);
    auto* receivable = new QPushButton(text("acc_tab_new_receivable", "Alacak Kaydı (Çıkış)"), this);
    auto* pdf = new QPushButton(text("acc_tab_print_pdf", "PDF Ekstre"), this);
    auto* excel = new QPushButton(text("acc_tab_print_excel", "Excel Ekstre"), this);
    auto* edit = new QPushButton(text("acc_tab_edit", "Düzenle"), this);
    auto* remove = new QPushButton(text("acc_tab_delete", "Sil"), this);
    remove->setObjectName("dangerButton");
    // The stretch between the two loops pushes the first four buttons to the left edge and the
    // last four to the right.
    for (QPushButton* b : {collect, pay, payable, receivable}) actions->addWidget(b);
    actions->addStretch(1);
    for (QPushButton* b : {pdf, excel, edit, remove}) actions->addWidget(b);
    layout->addLayout(actions);

    // The column count has to match the seven labels below, and their order fixes the column
    // indexes: 0 is the transaction, 2 the description and 6 the detail. Code that fills the table
    // depends on these positions.
    auto* table = new QTableWidget(0, 7, this);
    table->setHorizontalHeaderLabels({text("acc_tab_col_transaction", "İŞLEM"), text("acc_tab_col_date", "TARİH"),
                                      text("acc_tab_col_description", "AÇIKLAMA"), text("acc_tab_col_kind", "TÜR"),
                                      text("acc_tab_col_amount", "TUTAR"), text("acc_tab_col_balance", "BAKİYE"),
                                      text("acc_tab_col_detail", "DETAY")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with whole-row selection this means that a selection names at most one entry.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    // Long consideration texts wrap; their rows grow to show them whole.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise set this one back to its content
    // width. The description then takes whatever width the other columns leave.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    // These keys are what other code looks widgets up by, so renaming one breaks its users without
    // a compile error. They differ from the local names and captions: the collect button, for
    // example, is registered as acc_tab_nakit_giris_btn. A new widget that others must reach needs
    // an entry here.
    const std::pair<const char*, QWidget*> named[] = {
        {"acc_tab_person_combo", person},      {"acc_tab_filter_btn", filter},
        {"acc_tab_start_date", start},         {"acc_tab_end_date", end},
        {"acc_tab_nakit_giris_btn", collect},  {"acc_tab_nakit_cikis_btn", pay},
        {"acc_tab_urun_giris_btn", payable},   {"acc_tab_urun_cikis_btn", receivable},
        {"acc_tab_print_pdf_btn", pdf},        {"acc_tab_print_excel_btn", excel},
        {"acc_tab_edit_btn", edit},            {"acc_tab_delete_btn", remove},
        {"acc_tab_history_table", table},      {"acc_tab_name_label", name},
        {"acc_tab_phone_label", phone},        {"acc_tab_address_label", address},
        {"acc_tab_borclu_label", owes},        {"acc_tab_alacakli_label", owed},
    };
    // Runs last, so the page is completely laid out before the shell learns of any widget in it.
    for (const auto& [key, w] : named) shell.set_widget(key, w);
}

}  // namespace varnek::ui
