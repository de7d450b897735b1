// The tax choice of a stock entry and the invoice or receipt printed from
// the form: what the engine and the document service are handed, the
// refusals, the untaxed fallback, and a real PDF through the service.

#include <QDateEdit>
#include <QTest>

#include "modules/documents/document_service.h"
#include "modules/tax/tax_engine.h"
#include "modules/tax/tax_managers.h"
#include "quick_fixture.h"
#include "support/fake_file_opener.h"
#include "support/fake_save_dialog.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"
#include "ui/documents/window_document_dialogs.h"

namespace varnek::ui::quick::test {
namespace {

// Runs the quick transaction window against a document service and the standard tax engine, with
// prepared answers wherever a user would be asked. SetUp wraps the engine so that a call is
// recorded before it is passed on, and replaces the tax chooser with a queue. A test fills the
// form, queues a document kind in host->choices and a path in save.answers, then prints. The
// results are read from the recorded engine arguments, the text of the PDF and the numbers drawn
// in document_counters. Answers have to be queued before the action that uses them.
class QuickDocuments : public QuickWindowTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since host and data_ are used from here on.
        QuickWindowTest::SetUp();
        auto& settings = host->managers.settings;
        settings.set_setting("company_name", "Altın Sarayı");
        settings.set_setting("tax_office", "Kadıköy");
        settings.set_setting("tax_number", "1234567890");
        dialogs = std::make_unique<WindowDocumentDialogs>(host.get());
        service = std::make_unique<documents::DocumentService>(*data_, settings, *dialogs, &host->lang_);
        taxes = std::make_unique<tax::TaxDefinitionManager>(*data_);
        services = QuickServices::standard(service.get(), taxes.get());
        // The engine records what it is handed, then computes.
        const auto engine = services.tax_engine;
        // The wrapper holds its own copy of the standard engine. Calling services.tax_engine from
        // inside it would make it call itself without end.
        services.tax_engine = [this, engine](const List& items, const std::string& currency, const List& chosen,
                                             bool apply, const std::string& customer, const std::string& note) {
            // Recorded before the failure check, so a call that throws still counts in
            // engine_calls.
            engine_calls.push_back(Map{{"items", items}, {"currency", currency}, {"taxes", chosen},
                                       {"apply", apply}, {"customer", customer}, {"note", note}});
            if (engine_fails) throw std::runtime_error("motor kapalı");
            return engine(items, currency, chosen, apply, customer, note);
        };
        services.tax_choice = [this](const std::vector<db::Record>& available, const std::vector<std::string>& ids,
                                     QWidget*) -> std::optional<List> {
            offered_ids.push_back(ids);
            offered_count = available.size();
            // An empty queue acts as a cancelled chooser. That differs from a queued empty list,
            // which means the user confirmed with nothing ticked.
            if (choices.empty()) return std::nullopt;
            auto c = choices.front();
            choices.pop_front();
            return c;
        };
        folder = varnek::test::make_temp_dir("quick_docs");
    }
    std::string add_tax(const std::string& name, double rate) {
        db::Record r = db::records::TaxDefinition().make(
            {{"name", name}, {"rate", rate}, {"type", "percent"}, {"active", true}});
        taxes->add_item(r);
        return r.text("id");
    }
    // The map handed to the document service: read back from the PDF's
    // text, and the numbers drawn.
    std::string printed(const std::string& file) { return varnek::test::pdf_pages_text(file).at(0); }
    // Adds up the last number of each counter of this profile, so one counter at 2 and another at
    // 1 give 3. COALESCE turns the missing sum of an unused profile into 0, and -1 marks a value
    // that is not a number.
    int documents_drawn() {
        const auto row = db().fetch_one(
            "SELECT COALESCE(SUM(last_no), 0) AS n FROM document_counters WHERE profile_id = %s", {profile_});
        return static_cast<int>(row->get("n").to_number().value_or(-1));
    }

    varnek::test::FakeSaveDialog save;
    varnek::test::RecordingOpener opener;
    // Members are destroyed in reverse order: services, built from the raw pointers of service and
    // taxes, goes before both, and the service goes before the dialogs it was built with.
    std::unique_ptr<WindowDocumentDialogs> dialogs;
    std::unique_ptr<documents::DocumentService> service;
    std::unique_ptr<tax::TaxDefinitionManager> taxes;
    QuickServices services;
    std::vector<Map> engine_calls;
    bool engine_fails = false;
    std::vector<std::vector<std::string>> offered_ids;
    std::size_t offered_count = 0;
    std::deque<std::optional<List>> choices;
    std::string folder;
};

// Follows the shortcut all the way to the file. The form's texts reach the engine as numbers, "2"
// as 2.0 and "4300,50" as 4300.5, and the note joins person and title, depot, date and description
// with bars.
TEST_F(QuickDocuments, CtrlPOnAStockEntryPrintsAnInvoiceWithItsLineAndNote) {
    auto w = window("ZiynetOut", services);
    w->date_edit->setDate(QDate(2026, 3, 5));
    w->product_combo->setCurrentText("Çeyrek");
    w->depot_combo->setCurrentText("Vitrin");
    w->quantity_edit->setText("2");
    w->price_edit->setText("4300,50");
    w->desc_edit->setText("Düğün");
    host->choices.push_back("Fatura (A4)");
    save.answers = {folder + "/fatura.pdf"};
    w->show();
    // A QShortcut fires only in an active window, so the window is shown and activated before the
    // keys are sent. Tests that call _print_document directly do not need this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    QTest::keySequence(w.get(), QKeySequence("Ctrl+P"));

    EXPECT_EQ(host->offered.back(), (std::vector<std::string>{"Fatura (A4)", "Perakende Fişi (A4)"}));
    ASSERT_EQ(engine_calls.size(), 1u);
    const std::string note = "Ayşe Kaya - ZİYNET ÇIKIŞI (BORÇ) | Depo: Vitrin | 05.03.2026 | Düğün";
    EXPECT_EQ(engine_calls[0], (Map{{"items", List{Map{{"name", "Çeyrek"}, {"qty", 2.0}, {"unit_price", 4300.5}}}},
                                    {"currency", "TRY"},
                                    {"taxes", List{}},
                                    {"apply", false},
                                    {"customer", "Ayşe Kaya"},
                                    {"note", note}}));
    EXPECT_EQ(opener.opened, std::vector<std::string>{folder + "/fatura.pdf"});
    const std::string text = printed(folder + "/fatura.pdf");
    EXPECT_NE(text.find("Çeyrek"), std::string::npos) << text;
    EXPECT_NE(text.find("Düğün"), std::string::npos) << text;
    EXPECT_NE(text.find("Ayşe Kaya"), std::string::npos) << text;
    EXPECT_EQ(documents_drawn(), 1);
    // Printing neither saves nor closes.
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), QDialog::Accepted);
}

// A cash form has no product, so the mode's own name becomes the one item, with quantity 1 and the
// amount as its unit price: "1500,5" gives 1 at 1500.5. The name stays that of the mode although
// another payment type is selected.
TEST_F(QuickDocuments, ACashReceiptIsUntaxedAndNamedByItsMode) {
    auto w = window("CashOut", services);
    w->date_edit->setDate(QDate(2026, 3, 5));
    w->amount_edit->setText("1500,5");
    w->type_combo->setCurrentIndex(2);
    host->choices.push_back("Perakende Fişi (A4)");
    save.answers = {folder + "/fis.pdf"};
    w->_print_document();
    ASSERT_EQ(engine_calls.size(), 1u);
    EXPECT_EQ(engine_calls[0].get("items"),
              Value(List{Map{{"name", "Nakit Çıkış (Ödeme)"}, {"qty", 1}, {"unit_price", 1500.5}}}));
    // Unlike the stock note, this one has neither person nor depot, and the empty description
    // leaves no trailing bar.
    EXPECT_EQ(engine_calls[0].get("note"), Value("Nakit Çıkış (Ödeme) | 05.03.2026"));
    EXPECT_EQ(engine_calls[0].get("apply"), Value(false));
    const std::string text = printed(folder + "/fis.pdf");
    EXPECT_NE(text.find("Retail Sales Receipt"), std::string::npos) << text;
    EXPECT_NE(text.find("Nakit"), std::string::npos) << text;
}

// Each window is printed twice. The first call finds no queued kind, which counts as a cancel and
// must stay silent; the second has a kind and must warn. Together they pin the order: the form is
// checked after the kind is chosen.
TEST_F(QuickDocuments, RefusalsComeAfterTheKindIsChosenAndPrintNothing) {
    struct Case {
        const char* mode;
        const char* product;
        const char* quantity;
        const char* amount;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{"CashIn", "", "", "", "Uyarı: Tutar 0'dan büyük olmalıdır."},
                                           {"CashIn", "", "", "0", "Uyarı: Tutar 0'dan büyük olmalıdır."},
                                           {"ScrapIn", "", "2", "", "Uyarı: Lütfen ürün seçin."},
                                           {"ScrapIn", "Hurda 22", "", "", "Uyarı: Miktar 0'dan büyük olmalıdır."}}) {
        SCOPED_TRACE(c.message);
        prompter.shown.clear();
        auto w = window(c.mode, services);
        // Cash windows have no product field and stock windows no amount field, so a case fills
        // just what its window has.
        if (w->amount_edit) w->amount_edit->setText(c.amount);
        if (w->product_combo) {
            w->product_combo->setCurrentText(c.product);
            w->quantity_edit->setText(c.quantity);
        }
        // Cancelled chooser: no message at all.
        w->_print_document();
        EXPECT_TRUE(prompter.shown.empty());
        host->choices.push_back("Fatura (A4)");
        w->_print_document();
        EXPECT_EQ(shown_texts("warning"), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(engine_calls.empty());

    prompter.shown.clear();
    // No kind is queued for these two windows, so their messages must come without an answer from
    // the chooser. The second window is opened without the services, hence the critical message.
    window("ExchangePayable", services)->_print_document();
    window("ProductIn")->_print_document();
    EXPECT_EQ(shown_texts("information"),
              std::vector<std::string>{"Bilgi: Bu işlem türü için belge yazdırma desteklenmiyor."});
    EXPECT_EQ(shown_texts("critical"), std::vector<std::string>{"Hata: Belge servisi bulunamadı."});
    // A refused print uses up no document number.
    EXPECT_EQ(documents_drawn(), 0);
}

TEST_F(QuickDocuments, ChosenTaxesReachTheEngineUntilTheBoxIsCleared) {
    const std::string kdv = add_tax("KDV", 20), otv = add_tax("ÖTV", 5);
    auto w = window("ProductOut", services);
    w->product_combo->setCurrentText("Bilezik 22");
    w->quantity_edit->setText("1");
    w->price_edit->setText("1000");
    // The select button is disabled until this box is ticked, and click() on a disabled button
    // does nothing, so ticking has to come first.
    w->apply_taxes_checkbox->setChecked(true);
    const List chosen{Map{{"id", kdv}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}},
                      Map{{"id", otv}, {"name", "ÖTV"}, {"rate", 5.0}, {"type", "percent"}}};
    choices.push_back(chosen);
    w->select_tax_btn->click();
    EXPECT_EQ(offered_count, 2u);
    EXPECT_EQ(w->tax_info_label->text(), "Seçili: KDV, ÖTV");
    // Opened again: the earlier choice is ticked; a cancel changes nothing.
    w->select_tax_btn->click();
    // The ids offered on reopening come from the list kept in the window, in the order it was
    // chosen. The queue was empty at this click, so the chooser gave no value and the list had to
    // survive.
    EXPECT_EQ(offered_ids.back(), (std::vector<std::string>{kdv, otv}));
    EXPECT_EQ(*w->selected_taxes, chosen);

    host->choices.push_back("Fatura (A4)");
    save.answers = {folder + "/vergili.pdf"};
    w->_print_document();
    ASSERT_EQ(engine_calls.size(), 1u);
    EXPECT_EQ(engine_calls[0].get("taxes"), Value(chosen));
    EXPECT_EQ(engine_calls[0].get("apply"), Value(true));
    const std::string text = printed(folder + "/vergili.pdf");
    EXPECT_NE(text.find("KDV"), std::string::npos) << text;
    EXPECT_EQ(w->get_data()->get("selected_taxes"), Value(chosen));

    // Nothing ticked: an empty list.
    choices.push_back(List{});
    w->select_tax_btn->click();
    EXPECT_EQ(w->tax_info_label->text(), "Seçili: Yok");
    // Taxes are chosen once more so that clearing the box has something to empty. The print that
    // follows shows that the engine gets the emptied list and not the earlier choice.
    choices.push_back(chosen);
    w->select_tax_btn->click();
    w->apply_taxes_checkbox->setChecked(false);
    EXPECT_TRUE(w->selected_taxes->empty());
    host->choices.push_back("Fatura (A4)");
    save.answers = {folder + "/vergisiz.pdf"};
    w->_print_document();
    EXPECT_EQ(engine_calls.back().get("taxes"), Value(List{}));
    EXPECT_EQ(engine_calls.back().get("apply"), Value(false));
}

// The handler is called directly because the button is disabled while the tax box is unticked. One
// window has no manager, the other a manager without definitions, and neither may get as far as
// the chooser.
TEST_F(QuickDocuments, TheTaxChoiceNeedsItsManagerAndDefinitions) {
    QuickServices none = services;
    none.tax_definition_manager = nullptr;
    window("ScrapOut", none)->_on_select_tax_clicked();
    window("ScrapOut", services)->_on_select_tax_clicked();
    EXPECT_EQ(shown_texts("warning"), (std::vector<std::string>{"Hata: Vergi yöneticisi bulunamadı.",
                                                                "Uyarı: Tanımlı vergi yok. Ayarlar > Vergiler menüsünden ekleyin."}));
    EXPECT_TRUE(offered_ids.empty());
}

// The same window prints twice with a failing engine. Without taxes the failure is just logged and
// the document still comes out; with taxes chosen the user gets an error and no document.
TEST_F(QuickDocuments, AFailingEngineGivesAnUntaxedDocumentUnlessTaxesWereChosen) {
    engine_fails = true;
    varnek::test::LogCapture log;
    auto w = window("ScrapOut", services);
    w->product_combo->setCurrentText("Hurda 22");
    w->quantity_edit->setText("2");
    host->choices.push_back("Fatura (A4)");
    save.answers = {folder + "/yedek.pdf"};
    w->_print_document();
    EXPECT_TRUE(log.any_contains("[TAX] Belge yazdırma hatası: motor kapalı"));
    EXPECT_EQ(opener.opened, std::vector<std::string>{folder + "/yedek.pdf"});
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_NE(printed(folder + "/yedek.pdf").find("Hurda 22"), std::string::npos);

    // With taxes chosen an untaxed invoice would be wrong: nothing printed.
    add_tax("KDV", 20);
    w->apply_taxes_checkbox->setChecked(true);
    // The list is written straight into the window, past the chooser. A ticked box with a
    // non-empty list is the state in which the untaxed fallback is not allowed.
    w->selected_taxes = List{Map{{"id", "x"}, {"name", "KDV"}, {"rate", 20.0}, {"type", "percent"}}};
    host->choices.push_back("Fatura (A4)");
    w->_print_document();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Vergi Hatası");
    // Both counts are still the 1 of the first print, so the refusal opened no file and drew no
    // number.
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(documents_drawn(), 1);
}

}  // namespace
}  // namespace varnek::ui::quick::test
