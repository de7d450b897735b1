// The invoice and receipt service against the real server: a taxed gold
// sale printed as an invoice and as a receipt, every refusal with its box
// and its effect on the counter, stored snapshots and the tax profile name.

#include "modules/documents/document_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/config/app_config.h"
#include "core/db/aggregate_data_manager.h"
#include "core/errors.h"
#include "documents_fixture.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"

namespace varnek::documents::test {
namespace {

using varnek::test::pdf_info_field;
using varnek::test::pdf_pages_text;

// Drives DocumentService from a request map to a finished PDF, with fake dialogs standing in for
// the user and a recording opener for the viewer. A test queues save paths in dialogs.paths, calls
// create_document_from_transaction and then checks the returned path, the boxes, the PDF text and
// the counter. The tests pin an order of steps: kind, company fields and snapshot are checked
// before a number is drawn, while missing lines, a cancelled save and a failed layout come after
// it and leave the number spent.
class DocumentServiceTest : public DocumentsDbTest {
protected:
    void SetUp() override {
        DocumentsDbTest::SetUp();
        // Complete company details let a test reach the later steps; tests about missing fields
        // blank them again.
        fill_company();
        folder = varnek::test::make_temp_dir("documents");
        service = std::make_unique<DocumentService>(*data_, *settings_, dialogs, &lang);
    }
    std::string path(const std::string& name) { return folder + "/" + name; }
    std::string year() { return std::to_string(Date::today().year); }
    // One box was shown, with this icon, title and text.
    void expect_one_box(MessageIcon icon, const std::string& title, const std::string& text) {
        // A failed ASSERT leaves this helper but not the calling test. The message guards against
        // an empty list because back() on one is undefined.
        ASSERT_EQ(dialogs.shown.size(), 1u) << (dialogs.shown.empty() ? "" : dialogs.shown.back().text);
        EXPECT_EQ(int(dialogs.shown[0].icon), int(icon));
        EXPECT_EQ(dialogs.shown[0].title, title);
        EXPECT_EQ(dialogs.shown[0].text, text);
        // Clearing lets a test call this again after its next document; the loops over several
        // cases depend on it.
        dialogs.shown.clear();
    }
    // A tax application row written directly, as the booking stores one.
    std::string store_application(const std::string& source_table, const std::string& source_id,
                                  const Value& snapshot_json, const std::string& created_at) {
        // The snapshot goes in as given, so a test can store broken JSON, and created_at is a
        // parameter so that the newest row is decided without waiting.
        const std::string id = new_id();
        db().execute(
            "INSERT INTO tax_applications (id, source_table, source_id, profile_id, currency, snapshot_json, "
            "created_at) VALUES (%s, %s, %s, %s, 'TRY', %s, %s)",
            {id, source_table, source_id, profile_, snapshot_json, created_at});
        return id;
    }

    // Only the button text is set, so a box that looks up another key shows the service's fallback
    // text, such as "Error".
    config::SafeLangDict lang{Map{{"ok", "Tamam"}}};
    FakeDocumentDialogs dialogs;
    RecordingOpener opener;
    std::string folder;
    // Declared after the dialogs, so it is destroyed before them; members go in reverse order of
    // declaration.
    std::unique_ptr<DocumentService> service;
};

TEST_F(DocumentServiceTest, ATaxedGoldSalePrintsAsInvoiceAndAsReceipt) {
    // The line break in the address has to give two printed lines, which are looked for separately
    // below.
    set_setting("company_address", "Kapalıçarşı Kalpakçılar Cad. No 12\nFatih / İstanbul");
    set_setting("company_phone", "0212 555 01 02");
    set_setting("company_email", "satis@altinsarayi.example");
    const Map request = gold_sale_request(taxed_gold_sale_snapshot());

    // One path for each of the two save dialogs, taken in order: the invoice first, then the
    // receipt.
    dialogs.paths = {path("fatura.pdf"), path("fis.pdf")};
    const auto invoice = service->create_document_from_transaction(request, DocType::INVOICE);
    ASSERT_EQ(invoice, path("fatura.pdf"));
    // The message reads shown[0] only when the check fails, and then there is a box to read.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, "Belge Kaydet");
    EXPECT_EQ(dialogs.asked[0].filter, "PDF Files (*.pdf)");
    // The name ends in the date and time of the call, so the digits are matched by pattern while
    // kind and number are exact.
    EXPECT_TRUE(std::regex_match(dialogs.asked[0].suggested,
                                 std::regex("invoice_DOC-" + year() + "-1_[0-9]{8}_[0-9]{6}\\.pdf")))
        << dialogs.asked[0].suggested;
    EXPECT_EQ(opener.opened, std::vector<std::string>{path("fatura.pdf")});

    EXPECT_NE(pdf_info_field(path("fatura.pdf"), "Page size").find("(A4)"), std::string::npos);
    const auto pages = pdf_pages_text(path("fatura.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(in_order(pages[0], {"Altın Sarayı Kuyumculuk", "Kapalıçarşı Kalpakçılar Cad. No 12",
                                    "Fatih / İstanbul", "Tax Office: Kadıköy - Tax Number: 1234567890",
                                    "Tel: 0212 555 01 02 | satis@altinsarayi.example", "Invoice",
                                    "Document No: DOC-" + year() + "-1", "Date/Time: ", "Customer: Ayşe Yılmaz",
                                    "Note: Product Satış"}));
    // Line taxes were charged, so the table has its six columns.
    EXPECT_TRUE(in_order(pages[0], {"Product", "Quantity", "Unit", "Net", "Tax", "Total"}));
    // 2 x 12500,50 gives 25001,00 net; the 20% tax is 5000,20 and the line total 30001,20.
    EXPECT_TRUE(in_order(pages[0], {"22 Ayar Bilezik", "2", "12500,50", "25001,00", "5000,20", "30001,20"}));
    EXPECT_TRUE(in_order(pages[0], {"Çeyrek Altın", "1", "4300,00", "4300,00", "860,00", "5160,00"}));
    // Taxes without priority by name, then the totals with the currency.
    EXPECT_TRUE(in_order(pages[0], {"Subtotal", "29301,00 TRY", "Damga Vergisi", "50,00 TRY", "KDV %20",
                                    "5860,20 TRY", "Total Tax", "5910,20 TRY", "Grand Total", "35211,20 TRY"}));
    EXPECT_EQ(pages[0].find("Retail Sales Receipt"), std::string::npos);
    EXPECT_EQ(pages[0].find("Total35211"), std::string::npos) << "a large total keeps clear of its label";

    // The receipt is numbered by its own counter and differs only in the title.
    const auto receipt = service->create_document_from_transaction(request, DocType::RECEIPT);
    ASSERT_EQ(receipt, path("fis.pdf"));
    const std::string receipt_text = pdf_pages_text(path("fis.pdf")).at(0);
    EXPECT_TRUE(in_order(receipt_text, {"Altın Sarayı Kuyumculuk", "Retail Sales Receipt",
                                        "Document No: DOC-" + year() + "-1", "Grand Total", "35211,20 TRY"}));
    EXPECT_EQ(receipt_text.find("Invoice"), std::string::npos);
    EXPECT_EQ(last_no(DocType::INVOICE), 1);
    EXPECT_EQ(last_no(DocType::RECEIPT), 1);
    const Rows queued = events("document_counters");
    ASSERT_EQ(queued.size(), 2u);
    // The second event is the receipt's, since the two documents were made in that order.
    EXPECT_EQ(payload(queued[1]).get("after").as_map().get("doc_type"), Value("receipt"));
}

TEST_F(DocumentServiceTest, AnUnknownKindIsRefusedBeforeAnythingElse) {
    // The request is otherwise complete, so the kind alone causes the refusal.
    EXPECT_FALSE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()), "legacy"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // Read before expect_one_box, which clears the list.
    EXPECT_EQ(dialogs.shown[0].ok_text, "Tamam") << "the box's one button is the text of ok";
    expect_one_box(MessageIcon::Critical, "Error", "Invalid document type: legacy");
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(last_no(DocType::INVOICE), -1);
}

TEST_F(DocumentServiceTest, MissingCompanyFieldsAreListedInTheirOrderAndNothingIsNumbered) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string listed;
    };
    // The name counts as missing here with both company_name and shop_name blank. The list follows
    // a fixed order: name, office, number.
    const std::vector<Case> cases = {
        {"no tax number", {{"tax_number", ""}}, "- Tax Number"},
        {"spaces only count as missing", {{"tax_office", "   "}}, "- Tax Office"},
        {"all three",
         {{"company_name", ""}, {"shop_name", ""}, {"tax_office", ""}, {"tax_number", ""}},
         "- Company Name\n- Tax Office\n- Tax Number"},
    };
    for (const Case& c : cases) {
        // Settings stay in the database between the cases. Without this refill the tax number
        // blanked by the first case would also be listed in the second.
        fill_company();
        set_setting("shop_name", "Altın Sarayı");
        for (const auto& [key, value] : c.settings) set_setting(key, value);
        EXPECT_FALSE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                               DocType::INVOICE))
            << c.name;
        expect_one_box(MessageIcon::Warning, "Missing Info",
                       "Before printing, fill these fields in Settings > Shop Information:\n" + c.listed);
    }
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(last_no(DocType::INVOICE), -1);
}

TEST_F(DocumentServiceTest, ACompanyDetailSavedElsewhereCountsOnTheNextDocument) {
    set_setting("tax_number", "");
    // Another window of the same profile fills it in.
    db::SettingsManager other(*data_);
    other.set_setting("tax_number", "9876543210");
    dialogs.paths = {path("a.pdf")};
    ASSERT_TRUE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                          DocType::INVOICE));
    EXPECT_NE(pdf_pages_text(path("a.pdf")).at(0).find("Tax Number: 9876543210"), std::string::npos);
}

TEST_F(DocumentServiceTest, WithoutASnapshotNothingIsNumbered) {
    const char* missing =
        "Belge oluşturmak için vergi özeti (snapshot) bulunamadı.\nLütfen işlemi kaydedip tekrar deneyin.";
    // Each case ends at the same warning by another route. In the second the empty map counts as a
    // given snapshot, so the source pair beside it is not tried; in the third the text "{}" is not
    // parsed into a map.
    const std::vector<std::pair<const char*, Map>> cases = {
        {"no snapshot and nothing to look up", Map{{"customer", Map{}}, {"note", "x"}}},
        {"an empty snapshot map is not looked up", Map{{"tax_snapshot", Map{}}, {"source_table", "sales"},
                                                       {"source_id", "s-1"}}},
        {"a snapshot that is not a map", Map{{"tax_snapshot", "{}"}}},
        {"an unknown application id", Map{{"tax_application_id", new_id()}}},
        {"a source pair without a stored application", Map{{"source", "sales"}, {"source_id", new_id()}}},
    };
    for (const auto& [name, request] : cases) {
        EXPECT_FALSE(service->create_document_from_transaction(request, DocType::INVOICE)) << name;
        expect_one_box(MessageIcon::Warning, "Uyarı", missing);
    }
    // Still -1 after all five cases, so the snapshot is settled before a number is drawn.
    EXPECT_EQ(last_no(DocType::INVOICE), -1);
}

TEST_F(DocumentServiceTest, StoredSnapshotsAreFoundByIdOrByTheirNewestSource) {
    Map older = taxed_gold_sale_snapshot();
    // One line here against two in the standard snapshot, so the number of lines tells which row
    // was loaded.
    older.set("lines", List{Map{{"name", "Eski Kalem"}, {"qty", 1}, {"unit_price", 10}, {"line_total", 10}}});
    const std::string sale = new_id();
    // Both rows share one source and lie a day apart; created_at decides which is the newer.
    const std::string old_id = store_application("sales", sale, json::dump(older), "2026-01-01 10:00:00");
    const std::string new_id_ = store_application("sales", sale, json::dump(taxed_gold_sale_snapshot()),
                                                  "2026-01-02 10:00:00");
    const std::string other_sale = new_id();
    // This text cannot be parsed at all, while the list stored below parses but is not a map. Both
    // have to load as nothing.
    store_application("sales", other_sale, "{not json", "2026-01-03 10:00:00");
    const std::string list_sale = new_id();
    store_application("sales", list_sale, "[1, 2]", "2026-01-03 10:00:00");

    // An id picks its own row, even though a newer one exists for the same sale.
    EXPECT_EQ(service->_load_tax_snapshot(old_id)->get("lines").as_list().size(), 1u);
    EXPECT_EQ(service->_load_tax_snapshot("", "sales", sale)->get("lines").as_list().size(), 2u)
        << "the newer of two applications of one source";
    // Blanks around the id are trimmed before the lookup.
    EXPECT_EQ(service->_load_tax_snapshot(" " + new_id_ + " ")->get("lines").as_list().size(), 2u);
    EXPECT_FALSE(service->_load_tax_snapshot(new_id(), "sales", sale))
        << "an id that finds nothing does not fall back to the source pair";
    EXPECT_FALSE(service->_load_tax_snapshot("", "sales", other_sale)) << "not JSON";
    EXPECT_FALSE(service->_load_tax_snapshot("", "sales", list_sale)) << "a JSON list";
    EXPECT_FALSE(service->_load_tax_snapshot("", "sales", "")) << "half a source pair";

    // "source" stands in for an empty source table.
    dialogs.paths = {path("stored.pdf")};
    ASSERT_TRUE(service->create_document_from_transaction(
        Map{{"source_table", ""}, {"source", "sales"}, {"source_id", sale}, {"customer", Map{}}}, DocType::RECEIPT));
    // This item is in the newer snapshot and not in the older one, whose single line was replaced
    // above.
    EXPECT_NE(pdf_pages_text(path("stored.pdf")).at(0).find("Çeyrek Altın"), std::string::npos);
}

TEST_F(DocumentServiceTest, RefusalsAfterTheDrawLeaveTheNumberSpent) {
    // The lines are checked after the draw, so this refusal uses up number 1 although no save
    // dialog is reached.
    Map no_lines = taxed_gold_sale_snapshot();
    no_lines.set("lines", List{});
    EXPECT_FALSE(service->create_document_from_transaction(gold_sale_request(no_lines), DocType::INVOICE));
    expect_one_box(MessageIcon::Warning, "Uyarı", "Belge oluşturmak için en az 1 kalem gereklidir.");
    EXPECT_EQ(last_no(DocType::INVOICE), 1);
    EXPECT_TRUE(dialogs.asked.empty());

    // A cancelled save dialog says nothing and writes nothing.
    EXPECT_FALSE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                           DocType::INVOICE));
    // No path was queued, which the fake dialog answers as a cancel. That is the user's own
    // choice, so no box appears.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(last_no(DocType::INVOICE), 2);
    EXPECT_TRUE(opener.opened.empty());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // The suggested name already carries number 2, so the draw has to come before the dialog.
    EXPECT_NE(dialogs.asked[0].suggested.find("DOC-" + year() + "-2_"), std::string::npos);

    // A layout that fails (a customer that is not a map) writes no file.
    Map bad = gold_sale_request(taxed_gold_sale_snapshot());
    // The customer is plain text where the layout needs a map. A path is queued, so a cancelled
    // dialog cannot be what ends this call.
    bad.set("customer", "Ayşe Yılmaz");
    dialogs.paths = {path("bad.pdf")};
    // The capture has to be in place before the call whose log line is checked.
    varnek::test::LogCapture log;
    EXPECT_FALSE(service->create_document_from_transaction(bad, DocType::INVOICE));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Hata");
    // rfind from position 0 tests the start of the text; what follows is the error's own message
    // and is left open.
    EXPECT_EQ(dialogs.shown[0].text.rfind("Belge oluşturulamadı: ", 0), 0u) << dialogs.shown[0].text;
    EXPECT_TRUE(log.any_contains("Document create failed: "));
    EXPECT_FALSE(std::filesystem::exists(path("bad.pdf")));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(last_no(DocType::INVOICE), 3);
    // Cleared by hand because expect_one_box, which normally does it, needs the full text.
    dialogs.shown.clear();

    // The next document takes the following number.
    dialogs.paths = {path("next.pdf")};
    ASSERT_TRUE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                          DocType::INVOICE));
    // The empty lines, the cancel and the failed layout spent 1, 2 and 3, so this document prints
    // 4.
    EXPECT_NE(pdf_pages_text(path("next.pdf")).at(0).find("DOC-" + year() + "-4"), std::string::npos);
}

TEST_F(DocumentServiceTest, AViewerThatCannotOpenTheFileDoesNotUndoTheDocument) {
    // The opener fails but still records the attempt, so opened holds one entry. The file is
    // already written by then, and its path is returned without a box.
    opener.fail = true;
    dialogs.paths = {path("a.pdf")};
    EXPECT_EQ(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                        DocType::RECEIPT),
              path("a.pdf"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(DocumentServiceTest, APrefixWithBlanksOrPathCharactersMakesASafeFileName) {
    // Trimming leaves "../FT R/x". For the file name the two slashes and the blank become
    // underscores and the dots stay, which gives ".._FT_R_x".
    set_setting("document_prefix", "  ../FT R/x  ");
    dialogs.paths = {path("a.pdf")};
    ASSERT_TRUE(service->create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                          DocType::INVOICE));
    const std::string suggested = dialogs.asked.at(0).suggested;
    EXPECT_EQ(suggested.rfind("invoice_.._FT_R_x-" + year() + "-1_", 0), 0u) << suggested;
    // A slash left in the name would turn part of it into a folder.
    EXPECT_EQ(suggested.find('/'), std::string::npos);
    EXPECT_NE(pdf_pages_text(path("a.pdf")).at(0).find("Document No: ../FT R/x-" + year() + "-1"),
              std::string::npos)
        << "the printed number keeps the prefix as it is";

    struct Case {
        const char* doc_no;
        const char* file;
    };
    // A fixed time makes the whole name exact: 16 December 2026, 21:45:00 becomes 20261216_214500.
    const DateTime at = *DateTime::from_parts(2026, 12, 16, 21, 45, 0);
    // Each unwanted character gives its own underscore and runs are not merged: the colon and
    // backslash after C give two, and the five signs after y give five. A tab is replaced as well,
    // while the letter Ş stays.
    const Case cases[] = {{"DOC-2026-17", "invoice_DOC-2026-17_20261216_214500.pdf"},
                          {"A B-2026-3", "invoice_A_B-2026-3_20261216_214500.pdf"},
                          {"C:\\x|y?*<>\"-1", "invoice_C__x_y_____-1_20261216_214500.pdf"},
                          {"Şube\t1-2026-1", "invoice_Şube_1-2026-1_20261216_214500.pdf"}};
    for (const Case& c : cases) EXPECT_EQ(document_file_name(DocType::INVOICE, c.doc_no, at), c.file);
}

TEST_F(DocumentServiceTest, TheAllBranchesViewShowsTheReadOnlyRefusal) {
    db::AggregateDataManager all({profile_}, {{profile_, "Şube"}}, &db());
    // The settings are read through the same view, so the company check passes there and the call
    // gets as far as drawing a number.
    db::SettingsManager all_settings(all);
    DocumentService in_all(all, all_settings, dialogs, &lang);
    EXPECT_FALSE(in_all.create_document_from_transaction(gold_sale_request(taxed_gold_sale_snapshot()),
                                                         DocType::INVOICE));
    // The text after the prefix is the error thrown by the numbering, which the service catches
    // and shows in its general failure box.
    expect_one_box(MessageIcon::Critical, "Hata", std::string("Belge oluşturulamadı: ") + db::READ_ONLY_ADD_MESSAGE);
    EXPECT_EQ(last_no(DocType::INVOICE), -1);

}

TEST_F(DocumentServiceTest, TaxProfileNamesOfThisProfileOnly) {
    const std::string own = new_id(), foreign = new_id();
    const std::string other_profile = new_profile();
    // Both rows exist, so the empty result for the foreign id below comes from the profile it
    // belongs to and not from a missing row.
    db().execute("INSERT INTO tax_profiles (id, profile_id, name) VALUES (%s, %s, %s), (%s, %s, %s)",
                 {own, profile_, "  Perakende  ", foreign, other_profile, "Toptan"});
    EXPECT_EQ(service->_get_tax_profile_name(Value(own)), "Perakende");
    EXPECT_EQ(service->_get_tax_profile_name(Value(" " + own + " ")), "Perakende");
    EXPECT_EQ(service->_get_tax_profile_name(Value(foreign)), "");
    // A blank id, a null and an id without a row all give an empty name, not an error.
    EXPECT_EQ(service->_get_tax_profile_name(Value("   ")), "");
    EXPECT_EQ(service->_get_tax_profile_name(Value()), "");
    EXPECT_EQ(service->_get_tax_profile_name(Value(new_id())), "");
}

TEST_F(DocumentServiceTest, TheLanguageTableIsTheWindowsOrTheActiveLanguagesOwn) {
    const std::string file = config::paths().lang_dir + "/TR.json";
    varnek::test::write_file(file, R"({"invalid_document_type": "Geçersiz belge türü", "error": "Hata!"})");
    // The language file lies in the shared folder, so it is removed even when an assertion ends
    // the test early; otherwise later tests could load it.
    struct Remove {
        std::string f;
        ~Remove() { std::filesystem::remove(f); }
    } remove{file};

    // A table without entries is treated like no table, so the service loads the active language
    // from the file.
    const config::SafeLangDict empty;
    DocumentService loads(*data_, *settings_, dialogs, &empty);
    EXPECT_EQ(loads.lang.text("error", ""), "Hata!");
    // An empty request is enough, since the kind is refused before the request matters.
    loads.create_document_from_transaction({}, "legacy");
    expect_one_box(MessageIcon::Critical, "Hata!", "Geçersiz belge türü: legacy");
    DocumentService without(*data_, *settings_, dialogs);
    EXPECT_EQ(without.lang.text("error", ""), "Hata!");

    // A table with entries is used by itself. The key it lacks falls back to the English text and
    // is not filled from TR.json, so the box mixes "Fehler" with "Invalid document type".
    const config::SafeLangDict window{Map{{"error", "Fehler"}}};
    DocumentService shares(*data_, *settings_, dialogs, &window);
    shares.create_document_from_transaction({}, "legacy");
    expect_one_box(MessageIcon::Critical, "Fehler", "Invalid document type: legacy");
}

}  // namespace
}  // namespace varnek::documents::test
