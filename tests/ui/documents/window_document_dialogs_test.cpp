// The document service's boxes and save dialog over a window go through
// the application's prompter and save dialog.

#include "ui/documents/window_document_dialogs.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "support/fake_prompter.h"
#include "support/fake_save_dialog.h"

namespace varnek::ui {
namespace {

using documents::MessageIcon;

// Drives a window's dialogs object while a fake prompter and a fake save dialog are alive, then
// reads back what each recorded: boxes by kind, title and text, save requests by parent, caption,
// suggested name and filter.
TEST(WindowDocumentDialogs, BoxesAndTheSaveDialogGoThroughTheApplicationsOwn) {
    test::FakePrompter prompter;
    test::FakeSaveDialog save;
    QWidget window;
    WindowDocumentDialogs dialogs(&window);

    dialogs.message(MessageIcon::Critical, "Error", "Invalid document type: legacy", std::string("Tamam"));
    dialogs.message(MessageIcon::Warning, "Uyarı", "Belge oluşturmak için en az 1 kalem gereklidir.");
    dialogs.message(MessageIcon::Information, "Bilgi", "x", std::string("OK"));
    // The assert ends the test on a wrong count, because the indexing below would run past the
    // end.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Error");
    EXPECT_EQ(prompter.shown[0].text, "Invalid document type: legacy");
    EXPECT_EQ(prompter.shown[1].kind, "warning");
    EXPECT_EQ(prompter.shown[2].kind, "information");

    // One answer is queued for two requests. The first call returns that path and the second, with
    // none left, returns an empty string.
    save.answers = {"/tmp/belge.pdf"};
    EXPECT_EQ(dialogs.save_file_path("Belge Kaydet", "invoice_DOC-2026-1.pdf", "PDF Files (*.pdf)"),
              "/tmp/belge.pdf");
    EXPECT_EQ(dialogs.save_file_path("Belge Kaydet", "x.pdf", "PDF Files (*.pdf)"), "") << "cancelled";
    ASSERT_EQ(save.asked.size(), 2u);
    EXPECT_EQ(save.asked[0].parent, &window);
    EXPECT_EQ(save.asked[0].caption, "Belge Kaydet");
    EXPECT_EQ(save.asked[0].suggested, "invoice_DOC-2026-1.pdf");
    EXPECT_EQ(save.asked[0].filter, "PDF Files (*.pdf)");
}

}  // namespace
}  // namespace varnek::ui
