// The older history view over its test widget: the refresh with its
// rows, balances, card and labels, the clearing, the wiring of its
// thirteen widgets, the button states, the line actions and the print.

#include <gtest/gtest.h>

#include <QDate>
#include <filesystem>

#include "core/json.h"
#include "modules/reports/report_generator.h"
#include "history_fixture.h"
#include "support/fake_save_dialog.h"
#include "support/pdf_tools.h"
#include "support/recording_report_writer.h"
#include "ui/crm/edit_history_event_dialog.h"

namespace varnek::crm::test {
namespace {

// Stands in for message boxes when reports are written. Information is dropped, while critical
// messages are collected so that a test can require that none came.
class NoNotices : public reports::ReportNotifier {
public:
    void information(const std::string&, const std::string&) override {}
    void critical(const std::string& title, const std::string& text) override { criticals.push_back(title + text); }
    std::vector<std::string> criticals;
};

const std::string kGoldOut = R"({"mode": "ProductPaidOut", "main_product": "Bilezik", "main_qty": 1, )"
                             R"("exchange_items": [{"type": "Bilezik", "amount": 1, "gram": 5, "karat": "22"}]})";

class HistoryScreenTest : public HistoryViewTest {
protected:
    // Ayşe's lines: one before the window, two at the same moment, one
    // without a date, a gold consideration line; and Veli's.
    void fill_ayse() {
        // Stores only Ayşe as a person. Veli has a line but no person record, so he can be chosen
        // by name without having a card.
        insert_person("Ayşe Kaya", "0532 111 22 33");
        undated = add_line("Ayşe Kaya", Value(), "Tarihsiz", "TRY", 5, 0);
        before = add_line("Ayşe Kaya", "2026-02-10 09:00:00", "Eski borç", "TRY", 100, 0);
        first = add_line("Ayşe Kaya", "2026-03-05 10:00:00", "Ödeme", "TRY", 0, 30, 30);
        // Has the same moment as the line before it but is created one second later, so it counts
        // as the newer of the two and stands above it.
        second = add_line("Ayşe Kaya", "2026-03-05 10:00:00", "Dolar", "USD", 20.5, 0, 20.5);
        gold = add_line("Ayşe Kaya", "2026-03-20 16:45:00", kGoldOut, "Karma", 0, 0);
        add_line("Veli Can", "2026-03-10 10:00:00", "Başkası", "TRY", 999, 0);
    }
    std::string undated, before, first, second, gold;
};

TEST_F(HistoryScreenTest, APersonsLinesShowNewestFirstWithTheBalancesAfterEach) {
    fill_ayse();
    build_view();
    choose("Ayşe Kaya");
    EXPECT_EQ(ids(), (std::vector<std::string>{gold, second, first}));
    // The gold line gets its label from the mode in its JSON. The other two show the stored event
    // type, which add_line sets to Satış by default, even for the payment.
    EXPECT_EQ(column(0), (std::vector<std::string>{"Bedelli Altın Çıkışı", "Satış", "Satış"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"20.03.2026 16:45", "05.03.2026 10:00", "05.03.2026 10:00"}));
    EXPECT_EQ(column(3), (std::vector<std::string>{"Bilezik", "USD", "TRY"}));
    // Goods show three decimals, broken money amounts two and whole money amounts none.
    EXPECT_EQ(column(4), (std::vector<std::string>{"1.000", "20.50", "30"}));
    // The line before the window and the undated one count in every row.
    EXPECT_EQ(column(5), (std::vector<std::string>{"1.000 Bilezik (5 gr 22) | 75 TRY | 20.50 USD",
                                                   "75 TRY | 20.50 USD", "75 TRY"}));
    EXPECT_EQ(table()->item(0, 5)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    ASSERT_TRUE(table()->cellWidget(0, 6));
    EXPECT_EQ(qobject_cast<QPushButton*>(table()->cellWidget(0, 6))->text(), "Detay");
    EXPECT_EQ(column(6), (std::vector<std::string>{"<none>", "-", "-"}));
    EXPECT_EQ(label("acc_tab_name_label"), "Ayşe Kaya");
    EXPECT_EQ(label("acc_tab_phone_label"), "0532 111 22 33");
    // The person was stored without an address, and a known person's missing detail is shown as
    // one dash.
    EXPECT_EQ(label("acc_tab_address_label"), "-");
    // The summary equals the balance of the newest row, and with nothing owed the other way the
    // second label reads 0.00.
    EXPECT_EQ(label("acc_tab_borclu_label"), "1.000 Bilezik (5 gr 22) | 75 TRY | 20.50 USD");
    EXPECT_EQ(label("acc_tab_alacakli_label"), "0.00");
    for (const char* b : {"acc_tab_nakit_giris_btn", "acc_tab_nakit_cikis_btn", "acc_tab_urun_giris_btn",
                          "acc_tab_urun_cikis_btn"})
        EXPECT_TRUE(button(b)->isEnabled()) << b;

    // Another person's plain first row loses the earlier row's button.
    choose("Veli Can");
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->cellWidget(0, 6), nullptr);
    EXPECT_EQ(column(6), (std::vector<std::string>{"-"}));
    choose("Ayşe Kaya");

    // A window that starts after it ends shows no rows, the full summary.
    dates("acc_tab_start_date")->setDate(QDate(2026, 4, 1));
    EXPECT_EQ(table()->rowCount(), 0);
    // The summary does not depend on the window: the rows are gone, but the three balances are the
    // same as before.
    EXPECT_EQ(label("acc_tab_borclu_label"), "1.000 Bilezik (5 gr 22) | 75 TRY | 20.50 USD");
}

TEST_F(HistoryScreenTest, ABlankPersonClearsTheViewAndAnUnknownNameKeepsTheCard) {
    fill_ayse();
    build_view();
    choose("Ayşe Kaya");
    // Spaces alone must count as no person. The refresh is called directly, so the check does not
    // depend on which signal an edited text sends.
    combo()->setEditText("   ");
    crm->_update_new_accounts_tab_view();
    // Five dashes mark a view without a person, unlike the single dash for a detail that a known
    // person lacks.
    for (const char* l : {"acc_tab_name_label", "acc_tab_phone_label", "acc_tab_address_label"})
        EXPECT_EQ(label(l), "-----") << l;
    EXPECT_EQ(label("acc_tab_borclu_label"), "0.00");
    EXPECT_EQ(label("acc_tab_alacakli_label"), "0.00");
    EXPECT_EQ(table()->rowCount(), 0);
    for (const char* b : {"acc_tab_nakit_giris_btn", "acc_tab_nakit_cikis_btn", "acc_tab_urun_giris_btn",
                          "acc_tab_urun_cikis_btn"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;

    // Lines under a name no person bears: rows and summary, the card stays.
    add_line("Eski Müşteri", "2026-03-12 10:00:00", "Avans", "EUR", 0, 40);
    // The card was cleared above and no person record replaces it, so the dashes remain. The 40
    // EUR was entered as credit and therefore shows under the second summary label.
    choose("Eski Müşteri");
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(label("acc_tab_name_label"), "-----");
    EXPECT_EQ(label("acc_tab_alacakli_label"), "40 EUR");
    EXPECT_EQ(label("acc_tab_borclu_label"), "0.00");
}

TEST_F(HistoryScreenTest, EveryWidgetReachesItsHandlerOnce) {
    fill_ayse();
    build_view();
    // At this point neither a person nor a line is chosen. The four payment and goods buttons wait
    // for a person, edit and delete for a selected line.
    for (const char* b : {"acc_tab_edit_btn", "acc_tab_delete_btn", "acc_tab_nakit_giris_btn", "acc_tab_nakit_cikis_btn",
                          "acc_tab_urun_giris_btn", "acc_tab_urun_cikis_btn"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;
    EXPECT_TRUE(button("acc_tab_filter_btn")->isEnabled());
    EXPECT_TRUE(button("acc_tab_print_pdf_btn")->isEnabled());

    // The person, the filter and both dates each refresh the view.
    choose("Ayşe Kaya");
    EXPECT_EQ(table()->rowCount(), 3);
    // Written behind the view's back, so the count can rise from 3 to 4 only through the click on
    // the filter button.
    add_line("Ayşe Kaya", "2026-03-21 10:00:00", "Yeni", "TRY", 1, 0);
    button("acc_tab_filter_btn")->click();
    EXPECT_EQ(table()->rowCount(), 4);
    // Moving the start to 1 February brings in the old debt of 10 February as the fifth row. The
    // undated line still gets no row.
    dates("acc_tab_start_date")->setDate(QDate(2026, 2, 1));
    EXPECT_EQ(table()->rowCount(), 5);
    // Ending on 6 March drops the gold line and the one of 21 March. The old debt and the two
    // lines of 5 March remain, which makes three.
    dates("acc_tab_end_date")->setDate(QDate(2026, 3, 6));
    EXPECT_EQ(table()->rowCount(), 3);

    // The selection switches edit and delete.
    select_line(first);
    EXPECT_TRUE(button("acc_tab_edit_btn")->isEnabled());
    EXPECT_TRUE(button("acc_tab_delete_btn")->isEnabled());

    std::vector<std::string> debt_dialogs;
    // Returning nothing acts as a cancelled dialog: the call is noted with its arguments, and no
    // debt is written that would alter the rows.
    crm->add_debt_dialog = [&](const std::string& type, const std::string& person) -> std::optional<Map> {
        debt_dialogs.push_back(type + " " + person);
        return std::nullopt;
    };
    varnek::test::FakeSaveDialog saves;
    // The order of the clicks fixes the order of the records compared below. Edit and delete come
    // last and need the line selected above, because Qt ignores a click on a disabled button.
    for (const char* b : {"acc_tab_nakit_giris_btn", "acc_tab_nakit_cikis_btn", "acc_tab_urun_giris_btn",
                          "acc_tab_urun_cikis_btn", "acc_tab_print_pdf_btn", "acc_tab_print_excel_btn",
                          "acc_tab_edit_btn", "acc_tab_delete_btn"})
        button(b)->click();
    // Goods coming in open a Payable and goods going out a Receivable. Exactly two entries also
    // show that neither button is connected twice.
    EXPECT_EQ(debt_dialogs, (std::vector<std::string>{"Payable Ayşe Kaya", "Receivable Ayşe Kaya"}));
    ASSERT_EQ(saves.asked.size(), 2u);
    EXPECT_EQ(saves.asked[0].caption, "PDF Kaydet");
    EXPECT_EQ(saves.asked[1].caption, "Excel Kaydet");
    std::vector<std::string> kinds;
    for (const auto& s : shown()) kinds.push_back(s.kind + " " + s.title);
    // The two money buttons ask for an amount first, then come the edit dialog and the delete
    // question. The print buttons appear only in the save dialog's record, so four entries are the
    // whole list.
    EXPECT_EQ(kinds, (std::vector<std::string>{"text_input İşlem Tutarı", "text_input İşlem Tutarı",
                                               "dialog İşlemi Düzenle", "question Silme Onayı"}));

    table()->clearSelection();
    EXPECT_FALSE(button("acc_tab_edit_btn")->isEnabled());
    EXPECT_FALSE(button("acc_tab_delete_btn")->isEnabled());
    // Refilling the person list refreshes nothing.
    insert_person("Zeki Er");
    const int rows = table()->rowCount();
    // Dated on the last day of the window and written without a refresh, so that an unwanted
    // refresh would be given away by a changed row count.
    add_line("Ayşe Kaya", "2026-03-06 10:00:00", "Sessiz", "TRY", 1, 0);
    dates("acc_tab_end_date")->blockSignals(true);
    crm->update_person_comboboxes(true);
    EXPECT_EQ(table()->rowCount(), rows);
}

TEST_F(HistoryScreenTest, TheWindowWithoutTheViewRefreshesNothingAndItsWiringFailsAtTheFirstWidget) {
    fill_ayse();
    // No view has been built, so there is nothing to fill, and the refresh returns without a
    // message.
    crm->_update_new_accounts_tab_view();
    EXPECT_TRUE(shown().empty());
    crm->_connect_accounts_tab_actions();
    // Exactly one box is expected although all the view's widgets are absent: the wiring stops at
    // the first name it cannot find and names it.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].kind, "critical");
    EXPECT_EQ(shown()[0].title, "Hata");
    EXPECT_EQ(shown()[0].text, "Bağlantı hatası: 'acc_tab_person_combo' bulunamadı");
}

TEST_F(HistoryScreenTest, EditingASelectedLineCorrectsItAndItsDebtRecord) {
    insert_person("Ayşe Kaya");
    const std::string d = new_id();
    // The debt behind the line. The line refers to it through its related id, and that link is
    // what carries the later correction over to this record.
    db().execute("INSERT INTO debt_records (id, profile_id, record_type, person_full_name, transaction_date, "
                 "debt_category, original_amount, currency, total_amount_base) "
                 "VALUES (%s, %s, 'Receivable', 'Ayşe Kaya', '2026-03-05', 'Cash', 1500, 'TRY', 1500)",
                 {d, profile_});
    const std::string l = add_line("Ayşe Kaya", "2026-03-05 14:30:00", "Kira", "TRY", 1500, 0, 0, d);
    // Has no related record and one day's later date, so it starts above the rent line and ends
    // below it once that line is moved.
    const std::string karma = add_line("Ayşe Kaya", "2026-03-06 14:30:00", "Karışık", "Karma", 2.5, 0);
    build_view();
    choose("Ayşe Kaya");

    // A mixed line opens with its own currency first and 3 decimals.
    select_line(karma);
    // The queued function runs in place of the user when the dialog opens, so it must be queued
    // before the edit is called. Casting to a reference throws if some other dialog appears.
    prompter.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ui::EditHistoryEventDialog&>(d);
        EXPECT_EQ(dialog.currency_combo->currentText(), "Karma");
        EXPECT_EQ(dialog.currency_combo->count(), 5);
        EXPECT_EQ(dialog.amount_entry->text(), "2.500");
        return int(QDialog::Accepted);
    });
    crm->_acc_tab_edit_record();
    // The dialog was accepted without changes, so the stored currency must still be the mixed one
    // and not one of the ordinary choices.
    EXPECT_EQ(db().fetch_one("SELECT currency FROM customer_history_events WHERE id = %s", {karma})
                  ->get("currency")
                  .to_text(),
              "Karma");

    select_line(l);
    prompter.dialogs.push_back([](QDialog& d) {
        auto& dialog = dynamic_cast<ui::EditHistoryEventDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), "İşlemi Düzenle");
        EXPECT_EQ(dialog.amount_entry->text(), "1500");
        EXPECT_EQ(dialog.date_entry->date(), QDate(2026, 3, 5));
        dialog.date_entry->setDate(QDate(2026, 3, 7));
        // The spaces around the text and the decimal comma below are deliberate: the stored values
        // are expected as Kira Mart and 1250.5.
        dialog.description_entry->setText("  Kira Mart  ");
        dialog.amount_entry->setText("1250,5");
        dialog.currency_combo->setCurrentText("USD");
        return int(QDialog::Accepted);
    });
    crm->_acc_tab_edit_record();
    EXPECT_EQ(app->statuses.back(), "Kayıt başarıyla güncellendi.");
    const Row line = *db().fetch_one("SELECT * FROM customer_history_events WHERE id = %s", {l});
    // The dialog changes only the day. The time 14:30:00 of the old entry is kept, so 5 March
    // 14:30 becomes 7 March 14:30. Taking 19 characters leaves out whatever follows the seconds.
    EXPECT_EQ(line.get("event_date").to_text().substr(0, 19), "2026-03-07 14:30:00");
    EXPECT_EQ(line.get("debt_original").to_number(), 1250.5);
    EXPECT_EQ(line.get("description").to_text(), "Kira Mart");
    // Amount, currency and date must follow the line into the debt record, or the account and the
    // open debts would disagree. The date is stored there without a time.
    const Row record = *db().fetch_one("SELECT * FROM debt_records WHERE id = %s", {d});
    EXPECT_EQ(record.get("total_amount_base").to_number(), 1250.5);
    EXPECT_EQ(record.get("currency").to_text(), "USD");
    EXPECT_EQ(record.get("transaction_date").to_text(), "2026-03-07");
    // The view was refreshed.
    EXPECT_EQ(column(2), (std::vector<std::string>{"Kira Mart", "Karışık"}));

    // In the all-branches view nothing is written.
    app->boss_mode = true;
    // The last edit refreshed the table and changed the order, so the line is selected again by
    // its id and not by its old row number.
    select_line(l);
    prompter.dialogs.push_back([](QDialog& d) {
        dynamic_cast<ui::EditHistoryEventDialog&>(d).amount_entry->setText("1");
        return int(QDialog::Accepted);
    });
    crm->_acc_tab_edit_record();
    EXPECT_EQ(shown().back().title, "Hata");
    // Only the beginning of the message is compared, since the text after it is the reason
    // reported by the failed write.
    EXPECT_EQ(shown().back().text.rfind("Güncelleme yapılamadı: ", 0), 0u);
    // The dialog offered 1 as the new amount, so finding 1250.5 shows that the stored line was
    // left alone.
    EXPECT_EQ(db().fetch_one("SELECT debt_original FROM customer_history_events WHERE id = %s", {l})
                  ->get("debt_original")
                  .to_number(),
              1250.5);
}

TEST_F(HistoryScreenTest, DeletingFollowsTheDeleteRuleThenAsksAndRefreshes) {
    insert_person("Ayşe Kaya");
    const std::string l = add_line("Ayşe Kaya", "2026-03-05 14:30:00", "{\"mode\": \"CashIn\"}", "TRY", 10, 0);
    build_view();
    choose("Ayşe Kaya");
    select_line(l);
    // This user may work with customers but lacks the right to delete. The single box that follows
    // shows that the refusal comes before the delete question is asked.
    app->user_ = Map{{"username", "kasa"}, {"role", "user"}, {"permissions", List{"customers"}}};
    crm->_acc_tab_delete_record();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Yetki Hatası");

    app->user_ = Map{{"username", "admin"}, {"role", "admin"}};
    select_line(l);
    // No answer is queued, which the prompter treats as a no, so the row must still be there
    // afterwards.
    crm->_acc_tab_delete_record();
    EXPECT_EQ(shown().back().kind, "question");
    EXPECT_EQ(shown().back().title, "Silme Onayı");
    // The question quotes the stored description as it is, even when that is JSON.
    EXPECT_EQ(shown().back().text, "'{\"mode\": \"CashIn\"}' işlemini silmek istiyor musunuz?\n\n"
                                   "BU İŞLEM İLİŞKİLİ ANA KAYITLARI DA SİLECEKTİR!");
    EXPECT_EQ(table()->rowCount(), 1);

    prompter.answers.push_back(true);
    select_line(l);
    // Cleared so that the comparison below sees only the refreshes caused by this deletion.
    app->calls.clear();
    crm->_acc_tab_delete_record();
    EXPECT_EQ(app->statuses.back(), "Kayıt ve ilişkili veriler başarıyla silindi.");
    EXPECT_EQ(table()->rowCount(), 0);
    // Compared as a whole list, so a refresh that is added, dropped or moved fails the test.
    // Deleting a line can also remove related records, hence the cash table and balances are among
    // them.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_current_account_table", "refresh_cash_table",
                                                    "refresh_account_balances", "refresh_dashboard_cards"}));
}

TEST_F(HistoryScreenTest, ThePrintHandsOverWhatTheViewShowsAndWritesARealFile) {
    fill_ayse();
    build_view();
    // Declared before the two writers that are given it by reference, so it outlives them.
    NoNotices notices;
    varnek::test::RecordingReportWriter recorder(notices);
    app->excel_writer = &recorder;
    varnek::test::FakeSaveDialog saves;
    // No person is chosen yet, so the user is asked to pick one and the writer is not called. That
    // is why exactly one call is expected further down.
    crm->_acc_tab_print_excel();
    EXPECT_EQ(shown().back().text, "Lütfen bir kişi seçin.");

    choose("Ayşe Kaya");
    saves.answers = {"/tmp/x.xlsx"};
    crm->_acc_tab_print_excel();
    ASSERT_EQ(recorder.calls.size(), 1u);
    const auto& call = recorder.calls[0];
    EXPECT_EQ(call.title, "CARİ EKSTRE - Ayşe Kaya");
    EXPECT_EQ(call.headers,
              (std::vector<std::string>{"İŞLEM", "TARİH", "AÇIKLAMA", "TÜR", "TUTAR", "BAKİYE", "DETAY"}));
    ASSERT_EQ(call.rows.size(), 3u);
    EXPECT_EQ(call.rows[0].size(), 7u);
    // The newest row is the gold line, whose last column holds a button and no text item, so the
    // export hands over an empty text there.
    EXPECT_EQ(call.rows[0][6].to_text(), "");
    EXPECT_EQ(call.rows[2][2].to_text(), "Ödeme");
    // The summary repeats the texts of the two balance labels and adds the date window, so the
    // sheet agrees with what the screen shows.
    EXPECT_EQ(call.summary, (Map{{"Müşteri", "Ayşe Kaya"},
                                 {"Borçlu", "1.000 Bilezik (5 gr 22) | 75 TRY | 20.50 USD"},
                                 {"Alacaklı", "0.00"},
                                 {"Tarih Aralığı", "01.03.2026 - 31.03.2026"}}));
    EXPECT_EQ(call.path, "/tmp/x.xlsx");
    // The suggested name is built from the person and today's date, with the extension of the
    // chosen format.
    EXPECT_EQ(saves.asked.back().suggested,
              "cari_ekstre_Ayşe Kaya_" + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".xlsx");
    EXPECT_EQ(saves.asked.back().filter, "Excel Files (*.xlsx)");

    // A name with a path separator stays one file name.
    add_line("A/B", "2026-03-05 10:00:00", "x", "TRY", 1, 0);
    choose("A/B");
    crm->_acc_tab_print_excel();
    // The slash in the name becomes an underscore. Left in, it would make A a folder in the
    // suggested path.
    EXPECT_EQ(saves.asked.back().suggested.rfind("cari_ekstre_A_B_", 0), 0u);

    // A fresh id in the folder name keeps runs that share the temporary folder apart.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("history_" + new_id());
    std::filesystem::create_directories(dir);
    // Here the real generator takes the place of a recorder, and problems it reports as critical
    // end up in the notices checked below.
    reports::PdfReportGenerator pdf(nullptr, nullptr, config::SafeLangDict(), notices);
    app->pdf_writer = &pdf;
    choose("Ayşe Kaya");
    saves.answers = {(dir / "ekstre.pdf").string()};
    crm->_acc_tab_print_pdf();
    EXPECT_TRUE(notices.criticals.empty());
    std::string text;
    // The text of all pages is joined first, so the expected words are found on whichever page
    // they land.
    for (const std::string& page : varnek::test::pdf_pages_text((dir / "ekstre.pdf").string())) text += page;
    for (const char* expected : {"CARİ EKSTRE - Ayşe Kaya", "BAKİYE", "20.50 USD", "Tarih Aralığı"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    std::filesystem::remove_all(dir);
}

// Adds a cash account to the history screen, for tests where debts and payments also move money.
// The account starts without any movements.
class HistoryDebtsTest : public HistoryScreenTest {
protected:
    void SetUp() override {
        HistoryScreenTest::SetUp();
        insert_person("Ayşe Kaya");
        cash_id = new_id();
        db().execute("INSERT INTO financial_accounts (id, profile_id, name, type) VALUES (%s, %s, 'Kasa', 'cash')",
                     {cash_id, profile_});
        // The account row was inserted directly, so its ledger has to be registered by hand.
        // Payments look the account up among the managers and refuse one that is not there.
        app->managers.add_ledger("cash", cash_id);
        build_view();
        choose("Ayşe Kaya");
    }
    // What the debt dialog would return: 250 in cash against the fixture's cash account, with
    // affect_cash set, so that saving it books a money movement as well as the debt.
    Map entry(const std::string& currency = "TRY") {
        return Map{{"transaction_date", "05.03.2026"}, {"due_date", ""},       {"description", "Avans"},
                   {"debt_type", "Cash"},              {"amount", 250.0},      {"currency", currency},
                   {"source_type", "cash"},            {"source_id", cash_id}, {"affect_cash", true}};
    }
    std::string cash_id;
};

TEST_F(HistoryDebtsTest, ADebtRecordFromTheViewIsShownRefusedOrReportedFailed) {
    crm->add_debt_dialog = [this](const std::string&, const std::string&) -> std::optional<Map> { return entry(); };
    // The cash box holds nothing to hand over.
    button("acc_tab_urun_cikis_btn")->click();
    EXPECT_EQ(shown().back().kind, "warning");
    EXPECT_EQ(shown().back().text, "'Kasa' - Yetersiz Bakiye! Kasa işlemi yapılamadı.");
    EXPECT_EQ(table()->rowCount(), 0);

    app->calls.clear();
    // The Payable path brings the same 250 into the cash account, so an empty balance is no
    // obstacle, and the person ends up with a credit of 250 TRY.
    button("acc_tab_urun_giris_btn")->click();
    EXPECT_EQ(app->statuses.back(), "Kayıt başarıyla eklendi: Ayşe Kaya");
    EXPECT_EQ(app->calls, (std::vector<std::string>{"refresh_current_account_table", "refresh_cash_table",
                                                    "refresh_dashboard_cards"}));
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(label("acc_tab_alacakli_label"), "250 TRY");

    // While this object lives, inserts into debt_records fail. It is created after the successful
    // entry, so only the next click is affected.
    FailingWrites fail("debt_records", "INSERT");
    button("acc_tab_urun_giris_btn")->click();
    EXPECT_EQ(shown().back().title, "Hata");
    EXPECT_EQ(shown().back().text.rfind("İşlem başarısız: ", 0), 0u);
    // The one movement is that of the earlier success. The failed entry must leave no money booked
    // without its debt.
    EXPECT_EQ(db().fetch_all("SELECT id FROM financial_transactions WHERE profile_id = %s", {profile_}).size(), 1u);
}

TEST_F(HistoryDebtsTest, ACollectionAsksTheTotalThenSettlesTheDialogsParts) {
    const std::string debt = new_id();
    db().execute("INSERT INTO debt_records (id, profile_id, record_type, person_full_name, transaction_date, "
                 "debt_category, original_amount, currency, total_amount_base) "
                 "VALUES (%s, %s, 'Receivable', 'Ayşe Kaya', '2026-03-01', 'Cash', 300, 'TRY', 300)",
                 {debt, profile_});
    std::vector<double> totals;
    // Replaces the dialog that splits a payment into parts. It notes the total it was given and
    // returns a single cash part that covers all of it.
    crm->payment_dialog = [&](const std::string& type, const std::string&, double total) -> std::optional<List> {
        EXPECT_EQ(type, "Receivable");
        totals.push_back(total);
        return List{Map{{"method_type", "cash"}, {"account_id", cash_id}, {"account_name", "Kasa"},
                        {"amount", total}, {"total_val", total}, {"currency", "TRY"}, {"amount_base", total},
                        {"base_amount", total}}};
    };
    // Letters, a number with both marks, and zero are all refused. The amount prompt is thus
    // stricter than _safe_to_float, which reads 1.234,56 as a number.
    for (const char* typed : {"abc", "1.234,5", "0"}) {
        prompter.inputs.push_back(std::string(typed));
        button("acc_tab_nakit_giris_btn")->click();
        EXPECT_EQ(shown().back().text, "Geçersiz tutar.") << typed;
    }
    prompter.inputs.push_back(std::string("120,5"));
    button("acc_tab_nakit_giris_btn")->click();
    // A single entry shows that the three refused inputs never reached the payment dialog and that
    // 120,5 was read with a decimal comma.
    EXPECT_EQ(totals, (std::vector<double>{120.5}));
    EXPECT_EQ(app->statuses.back(), "İşlem (Nakit/Ürün) başarıyla cariye işlendi ve bakiyeler güncellendi.");
    // Of the 300 owed, 120.5 is now paid and 179.5 stays open. The calls below depend on that
    // remainder.
    EXPECT_EQ(db().fetch_one("SELECT paid_amount_base FROM debt_records WHERE id = %s", {debt})
                  ->get("paid_amount_base")
                  .to_number(),
              120.5);
    EXPECT_EQ(label("acc_tab_alacakli_label"), "120.50 TRY");

    // One money movement closing open debts, and its refusals.
    EXPECT_FALSE(crm->_process_generic_payment("Receivable", "Ayşe Kaya", 10, "TRY", "", {"cash", "gone"}));
    EXPECT_EQ(shown().back().text, "Hesap yöneticisi bulunamadı.");
    // The account is valid here, but the person has no open payable, so there is nothing to close.
    EXPECT_FALSE(crm->_process_generic_payment("Payable", "Ayşe Kaya", 10, "TRY", "", {"cash", cash_id}));
    EXPECT_EQ(shown().back().text, "Kapatılacak kayıt bulunamadı.");
    // Two hundredths more than the open 179.5 is already too much.
    EXPECT_FALSE(crm->_process_generic_payment("Receivable", "Ayşe Kaya", 179.52, "TRY", "", {"cash", cash_id}));
    EXPECT_EQ(shown().back().text, "Tutar toplam borcu aşıyor.");
    // Exactly the open remainder is accepted and settles the debt. It would not pass if one of the
    // refused calls had already paid part of it.
    EXPECT_TRUE(crm->_process_generic_payment("Receivable", "Ayşe Kaya", 179.5, "TRY", "", {"cash", cash_id}));
    EXPECT_EQ(app->statuses.back(), "İşlem başarıyla kaydedildi.");
    // The amount picks out this movement from the earlier one of 120.5. The call gave an empty
    // description, so the stored text is made from the person and the record type.
    const Row money = *db().fetch_one(
        "SELECT description FROM financial_transactions WHERE profile_id = %s AND amount = 179.5", {profile_});
    EXPECT_EQ(money.get("description").to_text(), "Ayşe Kaya - Receivable");
    EXPECT_TRUE(db().fetch_one("SELECT is_paid FROM debt_records WHERE id = %s", {debt})->get("is_paid").truthy());
}

}  // namespace
}  // namespace varnek::crm::test
