// Page shortcuts: each page reaches its own callback, a second binding of
// a key on one page is refused and logged, and a page's bindings go with it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/config/app_config.h"
#include "support/log_capture.h"
#include "ui/shortcuts/shortcut_manager.h"

namespace varnek::ui::test {
namespace {

// A window with two pages, each holding a line edit that can take focus.
class Shortcuts : public ::testing::Test {
protected:
    // Builds a shown, active window before each test; the bindings themselves are added by the
    // tests.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The loop runs over the addresses of the two members, so assigning through `*page` fills
        // page_a and page_b themselves.
        for (QWidget** page : {&page_a, &page_b}) {
            *page = new QWidget(window.get());
            new QVBoxLayout(*page);
            (*page)->layout()->addWidget(new QLineEdit(*page));
            layout->addWidget(*page);
        }
        // Only page_a gets an object name. page_b stays unnamed so that the collision message can
        // be checked for both.
        page_a->setObjectName("definitions_page");
        window->show();
        window->activateWindow();
        // Keyboard focus takes effect only in an active window, and the bindings depend on focus.
        // A failed wait ends the test here, before key presses that could not reach a page.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Presses the keys with the focus inside `page`.
    void press(QWidget* page, const QKeySequence& keys) {
        // The line edit takes the focus, not the page, so a binding fires only if it also covers
        // the page's children. Events are processed once so the focus change lands before the
        // keys, and again so that anything the keys queued has run before the caller looks at
        // `fired`.
        QWidget* edit = page->findChild<QLineEdit*>();
        edit->setFocus();
        QApplication::processEvents();
        QTest::keySequence(edit, keys);
        QApplication::processEvents();
    }
    // Keeps warnings of the "core.config" logger, the one handed to the manager below, so warnings
    // from other loggers do not disturb the counts.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const LogRecord& r : logs.records())
            if (r.level == LogLevel::Warning && r.logger == "core.config") out.push_back(r.message);
        return out;
    }

    // Members are destroyed in reverse order: the window and its pages go first, then the manager,
    // then the capture. The manager thus outlives the pages it has bindings on, and the capture
    // spans the manager's whole life.
    varnek::test::LogCapture logs;
    ShortcutManager manager{config::logger()};
    std::unique_ptr<QWidget> window;
    // Both pages are children of `window`, which deletes them; these pointers own nothing.
    QWidget* page_a = nullptr;
    QWidget* page_b = nullptr;
    std::vector<std::string> fired;
};

TEST_F(Shortcuts, TheSameKeyOnTwoPagesFiresOnlyWhereTheFocusIs) {
    QAction* a = manager.add(page_a, "Ctrl+L", [this] { fired.push_back("a"); }, "Kategori ekle");
    // Bound without a description, so the action's text falls back to the key in the platform's
    // own spelling, as checked below.
    QAction* b = manager.add(page_b, "Ctrl+L", [this] { fired.push_back("b"); });
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parent(), page_a);
    EXPECT_TRUE(page_a->actions().contains(a));
    // This context limits the key to focus inside the page or its children. With a window-wide
    // context the two equal keys would be ambiguous and neither would fire normally.
    EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_EQ(a->text(), "Kategori ekle");
    EXPECT_EQ(b->text(), QKeySequence("Ctrl+L").toString(QKeySequence::NativeText));

    press(page_a, QKeySequence("Ctrl+L"));
    press(page_b, QKeySequence("Ctrl+L"));
    press(page_a, QKeySequence("Ctrl+L"));
    // Going back to page_a shows that using the key on page_b did not take it away from the first
    // page.
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(Shortcuts, ASecondBindingOnOnePageIsRefusedAndLogged) {
    const QString native = QKeySequence("Ctrl+Shift+E").toString(QKeySequence::NativeText);
    // The second row covers both fallbacks of the message: a widget without an object name is
    // logged by its class name, and a binding without a description by its key. Its "shift+ctrl+e"
    // parses to the same sequence as "Ctrl+Shift+E", so the comparison cannot be one of raw text.
    const struct {
        const char* what;
        QWidget* page;
        const char* first_description;
        const char* second_key;
        std::string widget_name;
        std::string existing;
    } cases[] = {
        {"same spelling, named page", page_a, "Stok ekle", "Ctrl+Shift+E", "definitions_page", "Stok ekle"},
        {"another spelling, unnamed page", page_b, "", "shift+ctrl+e", "QWidget", native.toStdString()},
    };
    // The cases use different pages, so the binding left by the first does not collide in the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        varnek::test::LogCapture local;
        ASSERT_TRUE(manager.add(c.page, "Ctrl+Shift+E", [this] { fired.push_back("first"); }, c.first_description));
        EXPECT_EQ(manager.add(c.page, c.second_key, [this] { fired.push_back("second"); }, "ikinci"), nullptr);
        std::vector<std::string> logged;
        for (const LogRecord& r : local.records())
            if (r.level == LogLevel::Warning) logged.push_back(r.message);
        EXPECT_EQ(logged, std::vector<std::string>{"Shortcut collision (skipped): widget=" + c.widget_name +
                                                   " key=" + native.toStdString() + " existing=" + c.existing});
        // The refused binding must not leave an action behind on the page.
        EXPECT_EQ(c.page->actions().size(), 1);
        press(c.page, QKeySequence("Ctrl+Shift+E"));
        EXPECT_EQ(fired, std::vector<std::string>{"first"});
    }
}

TEST_F(Shortcuts, WithoutAWidgetNothingIsBoundOrLogged) {
    EXPECT_EQ(manager.add(nullptr, "Ctrl+L", [] {}), nullptr);
    EXPECT_TRUE(logs.records().empty());
}

TEST_F(Shortcuts, ADestroyedPagesBindingsAreGone) {
    auto* page = new QWidget(window.get());
    ASSERT_TRUE(manager.add(page, "Ctrl+K", [] {}));
    EXPECT_EQ(manager.bindings(page).size(), 1u);
    // Kept for the lookup after the delete. From then on the address may serve as a key but must
    // not be dereferenced.
    const QWidget* address = page;
    delete page;
    EXPECT_TRUE(manager.bindings(address).empty());
    // A page made later starts without bindings, wherever it lies.
    auto* later = new QWidget(window.get());
    // The allocator may hand out the old address again. A leftover entry would then refuse Ctrl+K
    // as a duplicate and log a warning.
    EXPECT_TRUE(manager.add(later, "Ctrl+K", [] {}));
    EXPECT_TRUE(warnings().empty());
}

}  // namespace
}  // namespace varnek::ui::test
