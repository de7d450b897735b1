// The customer account page: its first state, the cash switch, the
// statement of the chosen person with its rows, texts and balances, the
// line buttons, the navigation, the page's keys and the details dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "statement_fixture.h"
#include "ui/crm/bedel_details_dialog.h"

namespace varnek::crm::test {
namespace {

// Tests the account page from the database up to what is on screen. The statement tests insert
// persons and history lines, build the page, choose a person and then read labels, cells and
// buttons. Persons have to be inserted before build_page() to be in the combo, while lines are
// read when the statement is refreshed. The two helpers below build the JSON descriptions from
// which row texts and balances are derived, and actions_run tells which recorded action a button
// or key reached. The details dialog is tried through its table button and also directly.
std::string js(const Map& m) { return json::dump(m); }

// A null gram or karat is left out of the map instead of being stored as null, so item("TRY",
// 5000) has only amount and type. The amount is a Value so that a test can also pass text.
Map item(const std::string& type, const Value& amount, const Value& gram = Value(), const Value& karat = Value()) {
    Map m{{"amount", amount}, {"type", type}};
    if (!gram.is_null()) m.set("gram", gram);
    if (!karat.is_null()) m.set("karat", karat);
    return m;
}

TEST_F(StatementScreenTest, ThePageStartsEmptyAndWritesNothing) {
    // Inserted against the alphabet, so that "Ali" at index 0 shows the combo sorts its names.
    for (const char* n : {"Veli", "Ali"}) insert_person(n);
    build_page();
    QComboBox* combo = app->combo("acc_search_combo");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Ali");
    // The combo has two entries but none is preselected, which is why the labels below still show
    // their placeholders.
    EXPECT_EQ(combo->currentText(), "");
    EXPECT_EQ(combo->completer()->filterMode(), Qt::MatchContains);
    EXPECT_EQ(combo->completer()->caseSensitivity(), Qt::CaseInsensitive);
    for (const char* l : {"lbl_ad_soyad", "lbl_telefon", "lbl_adres"}) EXPECT_EQ(label(l), "-") << l;
    EXPECT_EQ(label("lbl_borclu_val"), "0.00");
    EXPECT_EQ(label("lbl_alacakli_val"), "0.00");
    ASSERT_EQ(table()->columnCount(), 6);
    std::vector<std::string> headers;
    for (int c = 0; c < 6; ++c) headers.push_back(table()->horizontalHeaderItem(c)->text().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"İŞLEM", "TARİH", "AÇIKLAMA", "TÜR", "TUTAR", "DETAIL"}));
    EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(5), QHeaderView::ResizeToContents);
    EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::SingleSelection);
    // The host knows the same table under two names, and both must lead to one widget.
    EXPECT_EQ(app->widget("acc_tab_history_table"), table());
    EXPECT_FALSE(button("acc_excel_edit_btn")->isEnabled());
    EXPECT_FALSE(button("acc_excel_delete_btn")->isEnabled());
    EXPECT_EQ(button("acc_excel_delete_btn")->objectName(), "dangerButton");
    EXPECT_TRUE(app->w<QCheckBox>("affect_cash_checkbox")->isChecked());
    EXPECT_TRUE(crm->affect_cash());
    // The switch is on by default, yet building the page must not store that default: no settings
    // row exists until the user changes it.
    EXPECT_TRUE(db().fetch_all("SELECT 1 FROM app_settings WHERE profile_id = %s AND setting_key = %s",
                               {profile_, "affect_cash_in_accounts"})
                    .empty());
}

TEST_F(StatementScreenTest, TheCashSwitchKeepsItsStateInTheProfile) {
    build_page();
    auto* box = app->w<QCheckBox>("affect_cash_checkbox");
    box->setChecked(false);
    EXPECT_EQ(app->managers.settings.get_setting("affect_cash_in_accounts"), Value(false));
    EXPECT_FALSE(crm->affect_cash());
    box->setChecked(true);
    EXPECT_EQ(app->managers.settings.get_setting("affect_cash_in_accounts"), Value(true));
    // Left off on purpose. On is the default, so an unchecked box on the rebuilt page can only
    // come from the stored value.
    box->setChecked(false);

    // A page built again for the profile shows what was stored.
    db::SettingsManager reopened(*data_);
    // The old page goes first because `page` is about to be overwritten, and TearDown deletes only
    // what it points to then. The separate settings manager makes the new page read the database,
    // not values the first manager may still hold.
    delete page;
    page = ui::create_accounts_tab(*app, reopened, ui::accounts_tab_actions(*crm));
    EXPECT_FALSE(app->w<QCheckBox>("affect_cash_checkbox")->isChecked());
}

TEST_F(StatementScreenTest, ChoosingAPersonShowsTheLinesNewestFirstWithTheirBalances) {
    insert_person("Ayşe Kaya", "0532 111 22 33");
    // This update hits every person of the profile, so it has to run before Veli is inserted.
    db().execute("UPDATE persons SET address = 'Kadıköy' WHERE profile_id = %s", {profile_});
    insert_person("Veli");
    // Two pieces of 10.5 g are given out against 5,000 TRY and a 4.2 g bracelet. The balances
    // count these two items, not the 25,000 in the line's debt column.
    const std::string consideration =
        js(Map{{"main_desc", "2 Adet"},
               {"exchange_items", List{item("TRY", 5000), item("Bilezik", 4.2, 4.2, "22")}},
               {"mode", "ProductPaidOut"},
               {"main_product", "22"},
               {"main_qty", 2.0},
               {"main_depot", "Merkez"},
               {"main_total_gram", 10.5},
               {"main_karats", List{"22"}},
               {"barcodes", List{}}});
    // With an empty main_desc the row text starts from the line's currency, "Karma". In this mode
    // the source side, 100 USD, counts as credit and the dest side, 3,500 TRY, as debt.
    const std::string exchange =
        js(Map{{"main_desc", ""},
               {"exchange_items", List{Map{{"type", "USD"}, {"amount", 100.0}, {"account", Value()}, {"side", "source"}},
                                       Map{{"type", "TRY"}, {"amount", 3500.0}, {"account", Value()}, {"side", "dest"}}}},
               {"mode", "ExchangePayable"}});
    const std::string pos = js(Map{{"main_desc", "Bilezik (Satis) - Ayşe Kaya"},
                                   {"mode", "Product Sale (POS)"},
                                   {"main_product", "Bilezik"},
                                   {"main_qty", 1.0},
                                   {"main_depot", "Merkez"},
                                   {"details_json", List{Map{{"gram", 8.0}}}}});
    const std::string gold_transfer =
        js(Map{{"main_desc", "VİRMAN ÇIKIŞ -> Veli"}, {"mode", "VirmanPayable"}, {"asset_type", "Bilezik"},
               {"amount", 1.0}, {"gram", 10.0}, {"karat", "22"}, {"direction", "outgoing_virman"},
               {"source_person", "Ayşe Kaya"}, {"target_person", "Veli"}});
    // The lines are inserted out of date order, so the order on screen has to come from sorting.
    add_line("Ayşe Kaya", "2026-03-01 10:00:00", "NAKİT GİRİŞ (TAHSİLAT)", "Peşinat", "TRY", 0, 1000, 1000);
    add_line("Ayşe Kaya", "2026-03-05 09:00:00", "Bedelli Altın Çıkışı", consideration, "TRY", 25000, 0, 25000);
    add_line("Ayşe Kaya", "2026-03-03 12:00:00", "ÇEVİRİ İŞLEMİ (BORÇ)", exchange, "Karma", 0, 0);
    add_line("Ayşe Kaya", "2026-03-03 12:00:30", "Product Satis (POS)", pos, "TRY", 800, 0, 800);
    add_line("Ayşe Kaya", "2026-03-06 08:00:00", "VİRMAN (GÖNDERİLEN)", gold_transfer, "Bilezik", 0, 1);
    // The same name in lower case is another person. Were it matched too, its 9 TRY would show up
    // in the balance.
    add_line("ayşe kaya", "2026-03-07 08:00:00", "Başkası", "", "TRY", 9, 0);
    add_line("Veli", "2026-03-07 08:00:00", "Başkası", "", "TRY", 9, 0);
    build_page();

    choose("Ayşe Kaya");
    EXPECT_EQ(label("lbl_ad_soyad"), "Ayşe Kaya");
    EXPECT_EQ(label("lbl_telefon"), "0532 111 22 33");
    EXPECT_EQ(label("lbl_adres"), "Kadıköy");
    EXPECT_EQ(column(0), (std::vector<std::string>{"VİRMAN (GÖNDERİLEN)", "Bedelli Altın Çıkışı",
                                                   "ÇEVİRİ İŞLEMİ (BORÇ)", "Altın Satış",
                                                   "NAKİT GİRİŞ (TAHSİLAT)"}));
    // The two lines of 3 March differ by 30 seconds but are equal to the minute shown, and they
    // keep the order of insertion. Sorting by seconds would put the counter sale first.
    EXPECT_EQ(column(1), (std::vector<std::string>{"06.03.2026 08:00", "05.03.2026 09:00", "03.03.2026 12:00",
                                                   "03.03.2026 12:00", "01.03.2026 10:00"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{
                             "Bilezik",
                             "2 Adet (10.50 gr) 22 Ayar | Bedel: 5,000.000 TRY + 4.200 Bilezik (4.20 gr, 22)",
                             "Karma | Bedel: 100.000 USD + 3,500.000 TRY",
                             "1 Adet (8 gr) Bilezik",
                             "Peşinat"}));
    // The second row shows the main product of its JSON, "22", although the line's currency is
    // TRY.
    EXPECT_EQ(column(3), (std::vector<std::string>{"Bilezik", "22", "Karma", "TRY", "TRY"}));
    // Quantities from the JSON have three decimals, while the counter sale and the cash line show
    // their transaction amount as money, 800 and 1,000.
    EXPECT_EQ(column(4), (std::vector<std::string>{"1.000", "2.000", "0.000", "800", "1,000"}));
    EXPECT_EQ(column(5), (std::vector<std::string>{"[Detay]", "[Detay]", "[Detay]", "[Detay]", "-"}));
    // Money and gold on both sides, keys in the order first met newest
    // first: the transfer by its asset, the consideration items, the
    // exchange's two sides, the counter sale and the cash line plainly.
    EXPECT_EQ(label("lbl_borclu_val"), "8,300 TRY\n4.20 Bilezik (4.20 gr 22)");
    // TRY is netted over both sides: 5,000 from the consideration, 3,500 from the exchange and 800
    // from the sale make 9,300 of debt, less 1,000 paid in cash, so 8,300. The transferred
    // bracelet is not set off against the 4.20 g one, because the karat makes that a separate key.
    EXPECT_EQ(label("lbl_alacakli_val"), "1 Bilezik\n100 USD");
    // The first cell of a row carries the id of its line. 36 characters is the length of a UUID
    // written with hyphens.
    const QString first_id = table()->item(0, 0)->data(Qt::UserRole).toString();
    EXPECT_EQ(first_id.size(), 36);
}

TEST_F(StatementScreenTest, UndatedLinesComeLastAndEqualDatesKeepTheirOrder) {
    insert_person("Ali");
    add_line("Ali", "2026-03-03 12:00:10", "B", "", "TRY", 1, 0);
    // C is 40 seconds later than B but in the same minute, so it stays behind B in the order of
    // creation.
    add_line("Ali", "2026-03-03 12:00:50", "C", "", "TRY", 1, 0);
    add_line("Ali", "2026-03-04 00:00:00", "A", "", "TRY", 1, 0);
    // add_line() always sets a date, so the undated line needs its own insert. It is sorted last
    // but still counts, which makes the debt 4 times 1 TRY.
    db().execute("INSERT INTO customer_history_events (id, profile_id, person_full_name, event_type, description, "
                 "currency, debt_original) VALUES (%s, %s, 'Ali', 'Z', '', 'TRY', 1)",
                 {new_id(), profile_});
    build_page();
    choose("Ali");
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "B", "C", "Z"}));
    EXPECT_EQ(label("lbl_borclu_val"), "4 TRY");
    EXPECT_EQ(label("lbl_alacakli_val"), "0.00");
}

TEST_F(StatementScreenTest, AnEmptyChoiceChangesNothingAndANameWithoutRecordStillShowsItsLines) {
    build_page();
    // A marker text: it survives only if a refresh with no person chosen returns before touching
    // the labels.
    app->w<QLabel>("lbl_ad_soyad")->setText("önceki");
    crm->_update_excel_account_view();
    EXPECT_EQ(label("lbl_ad_soyad"), "önceki");

    add_line("Silinmiş Kişi", "2026-03-01 10:00:00", "Eski", "", "EUR", 0, 40);
    // The name has no person record and so no combo entry to select. It is typed in, and the view
    // is refreshed by an explicit call.
    app->combo("acc_search_combo")->setEditText("Silinmiş Kişi");
    crm->_update_excel_account_view();
    // The person labels are written only when a record is found, whereas the lines and balances
    // are looked up by name alone.
    EXPECT_EQ(label("lbl_ad_soyad"), "önceki");
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(label("lbl_alacakli_val"), "40 EUR");
    EXPECT_EQ(label("lbl_borclu_val"), "0.00");
}

TEST_F(StatementScreenTest, TheLineButtonsFollowTheSelection) {
    insert_person("Ali");
    add_line("Ali", "2026-03-01 10:00:00", "X", "", "TRY", 5, 0);
    add_line("Ali", "2026-03-02 10:00:00", "Y", "", "TRY", 5, 0);
    build_page();
    choose("Ali");
    table()->selectRow(1);
    EXPECT_TRUE(button("acc_excel_edit_btn")->isEnabled());
    EXPECT_TRUE(button("acc_excel_delete_btn")->isEnabled());
    button("acc_excel_edit_btn")->click();
    button("acc_excel_delete_btn")->click();
    EXPECT_EQ(actions_run, (std::vector<std::string>{"edit", "delete"}));
    // A refresh refills the table and drops the selection, so the buttons must go off again;
    // otherwise they would act on a line no longer selected.
    crm->_update_excel_account_view();
    EXPECT_FALSE(button("acc_excel_edit_btn")->isEnabled());
    table()->selectRow(0);
    table()->clearSelection();
    EXPECT_FALSE(button("acc_excel_delete_btn")->isEnabled());
}

TEST_F(StatementScreenTest, PreviousAndNextWrapAndRefreshTheStatement) {
    for (const char* n : {"Ali", "Burak", "Cem"}) insert_person(n);
    add_line("Cem", "2026-03-01 10:00:00", "X", "", "TRY", 5, 0);
    build_page();
    QComboBox* combo = app->combo("acc_search_combo");
    // The arrow buttons are told apart by their tooltips.
    const auto arrows = page->findChildren<QPushButton*>();
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    for (QPushButton* b : arrows) {
        if (b->toolTip() == "Previous Customer") previous = b;
        if (b->toolTip() == "Next Customer") next = b;
    }
    ASSERT_TRUE(previous && next);
    previous->click();  // from no entry to the last
    EXPECT_EQ(combo->currentText(), "Cem");
    EXPECT_EQ(label("lbl_borclu_val"), "5 TRY");
    // From the last name the step wraps to the first. Ali has no lines, so the row count of 0 also
    // shows that Cem's statement was replaced.
    next->click();
    EXPECT_EQ(combo->currentText(), "Ali");
    EXPECT_EQ(table()->rowCount(), 0);
    previous->click();
    EXPECT_EQ(combo->currentText(), "Cem");
}

TEST_F(StatementScreenTest, TheQuickActionsAndTheirKeysWorkOnlyInsideThePage) {
    build_page();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The page shares a window with a line edit outside it, so focus can leave the page while the
    // window stays active. That separates keys bound to the page from keys bound to the whole
    // window.
    page->setParent(&window);
    layout->addWidget(page);
    auto* elsewhere = new QLineEdit(&window);
    layout->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const std::pair<const char*, const char*> keys[] = {{"Ctrl+Shift+N", "cash"},     {"Ctrl+Shift+A", "product"},
                                                        {"Ctrl+Shift+Z", "ziynet"},   {"Ctrl+Shift+H", "scrap"},
                                                        {"Ctrl+Shift+C", "exchange"}, {"Ctrl+Shift+V", "virman"}};
    // The table, not the person box, whose line editor keeps Ctrl+Shift+Z
    // for its own redo.
    QWidget* inside = table();
    for (const auto& [key, action] : keys) {
        actions_run.clear();
        elsewhere->setFocus();
        // Lets the focus change take effect before the key is sent.
        QApplication::processEvents();
        QTest::keySequence(elsewhere, QKeySequence(key));
        // The same key pressed next to the page must reach no action.
        EXPECT_TRUE(actions_run.empty()) << key;
        inside->setFocus();
        QApplication::processEvents();
        QTest::keySequence(inside, QKeySequence(key));
        // Comparing the whole list also catches a key that fires twice or reaches a second action.
        EXPECT_EQ(actions_run, std::vector<std::string>{action}) << key;
    }
    actions_run.clear();
    std::vector<std::string> texts;
    // The six action buttons are picked out by their height of 40, which leaves out the arrows and
    // the line buttons. A change of that height in the page would empty both lists here.
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->height() == 40 || b->minimumHeight() == 40) {
            texts.push_back(b->text().toStdString());
            b->click();
        }
    EXPECT_EQ(texts, (std::vector<std::string>{"NAKİT", "Altın", "Ziynet", "Hurda", "ÇEVİRİ", "VİRMAN"}));
    EXPECT_EQ(actions_run, (std::vector<std::string>{"cash", "product", "ziynet", "scrap", "exchange", "virman"}));
    // The window is destroyed with its children at the end of the scope, before TearDown deletes
    // page, so page must not be its child by then.
    page->setParent(app.get());
}

TEST_F(StatementScreenTest, TheDetailButtonListsTheConsiderationItems) {
    insert_person("Ali");
    add_line("Ali", "2026-03-01 10:00:00", "Bedelli",
             js(Map{{"mode", "ZiynetPaidIn"},
                    {"exchange_items", List{item("TRY", 1500), item("Çeyrek", 2, 3.5, " 22 "), item("USD", "1.500,5")}}}),
             "TRY", 0, 1500);
    build_page();
    choose("Ali");
    std::vector<std::vector<std::string>> rows;
    std::string title;
    // The handler runs during the click below and writes to the locals by reference, so it has to
    // be queued before that click.
    prompter.dialogs.push_back([&](QDialog& d) {
        title = d.windowTitle().toStdString();
        auto* dialog = qobject_cast<BedelDetailsDialog*>(&d);
        for (int r = 0; r < dialog->table->rowCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < 4; ++c) cells.push_back(dialog->table->item(r, c)->text().toStdString());
            rows.push_back(cells);
        }
        return QDialog::Accepted;
    });
    qobject_cast<QPushButton*>(table()->cellWidget(0, 5))->click();
    EXPECT_EQ(title, "İşlem Bedelleri / Karşılıkları");
    // A missing gram or karat shows as "-", 3.5 becomes "3.50 gr" and " 22 " is trimmed. The
    // amount "1.500,5" becomes 0, but its row is kept.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1,500", "TRY", "-", "-"},
                                                           {"2", "Çeyrek", "3.50 gr", "22"},
                                                           {"0", "USD", "-", "-"}}));
}

// The dialog works from the description text alone, so no page or database is set up.
TEST(BedelDetails, OneRowMessagesForLinesWithoutItemsOrUnreadable) {
    // The first two are readable JSON with an empty or absent item list, which means there is no
    // consideration. The other four cannot be listed: empty text, plain text, broken JSON, and an
    // item that is a string instead of a map.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"mode": "CashPaidIn", "exchange_items": []})", "Bu işlem bedelsizdir (Nakit/Cari işlem)."},
        {R"({"mode": "VirmanPayable"})", "Bu işlem bedelsizdir (Nakit/Cari işlem)."},
        {"", "Bu işlem detaylandırılamadı."},
        {"Nakit", "Bu işlem detaylandırılamadı."},
        {"{bozuk", "Bu işlem detaylandırılamadı."},
        {R"({"exchange_items": ["kırık"]})", "Bu işlem detaylandırılamadı."},
    };
    for (const auto& [description, message] : cases) {
        BedelDetailsDialog d(description);
        // Stops before the cells are read, since item() returns null for a row that does not
        // exist.
        ASSERT_EQ(d.table->rowCount(), 1) << description;
        EXPECT_EQ(d.table->item(0, 0)->text(), "-");
        EXPECT_EQ(d.table->item(0, 1)->text().toStdString(), message) << description;
        EXPECT_EQ(d.table->item(0, 3)->text(), "-");
    }
}

}  // namespace
}  // namespace varnek::crm::test
