// With the shipped Turkish texts, no page of the window shows a text key
// where its text belongs: a key read without a default text that the
// translation file lacks shows as the key itself ("add_depot" on a
// button). Every category and every sub-tab is opened, so pages built on
// first show are looked at too.

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "main_window_fixture.h"

namespace varnek::ui::test {
namespace {

class ShippedTexts : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        installed_here = !std::filesystem::exists(std::filesystem::path(config::paths().lang_dir) / "TR.json");
        config::install_default_translations();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // The other tests of this binary read the translation files only
        // when the run installed them (screenshots).
        if (!installed_here) return;
        std::filesystem::remove_all(config::paths().lang_dir);
        std::filesystem::create_directories(config::paths().lang_dir);
    }
    bool installed_here = false;
};

// Opens every tab of every tab set until no new tab set appears; `shown`
// runs while each tab is in front.
void open_every_tab(QWidget& root, const std::function<void()>& shown = [] {}) {
    std::set<QTabWidget*> seen;
    for (bool grew = true; grew;) {
        grew = false;
        for (QTabWidget* set : root.findChildren<QTabWidget*>()) {
            if (!seen.insert(set).second) continue;
            grew = true;
            for (int i = 0; i < set->count(); ++i) {
                set->setCurrentIndex(i);
                QCoreApplication::processEvents();
                shown();
            }
        }
    }
}

// A shown text reduced to what a key would look like: markup, mnemonics
// and the captions' colon and star removed.
QString bare(QString text) {
    static const QRegularExpression tags("<[^>]*>");
    text.remove(tags).remove('&');
    text = text.trimmed();
    while (text.endsWith(':') || text.endsWith('*')) text.chop(1);
    return text.trimmed();
}

// Turkish texts start with a capital, hold spaces or letters outside
// ASCII; a key is lower-case ASCII words joined by "_".
bool looks_like_key(const QString& text) {
    static const QRegularExpression key("^[a-z][a-z0-9]*(_[a-z0-9]+)*$");
    return key.match(bare(text)).hasMatch();
}

std::string where(const QWidget* w) {
    std::string path;
    for (const QObject* o = w; o; o = o->parent()) {
        const std::string name = o->objectName().isEmpty() ? o->metaObject()->className() : o->objectName().toStdString();
        path = path.empty() ? name : name + " > " + path;
    }
    return path;
}

std::vector<QString> shown_texts(const QWidget* w) {
    std::vector<QString> texts{w->toolTip(), w->windowTitle()};
    if (auto* l = qobject_cast<const QLabel*>(w)) texts.push_back(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) texts.push_back(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w)) texts.push_back(g->title());
    if (auto* e = qobject_cast<const QLineEdit*>(w)) texts.push_back(e->placeholderText());
    if (auto* c = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) texts.push_back(c->itemText(i));
    if (auto* t = qobject_cast<const QTabWidget*>(w))
        for (int i = 0; i < t->count(); ++i) texts.push_back(t->tabText(i));
    if (auto* t = qobject_cast<const QTableWidget*>(w))
        for (int i = 0; i < t->columnCount(); ++i)
            if (const QTableWidgetItem* h = t->horizontalHeaderItem(i)) texts.push_back(h->text());
    return texts;
}

TEST_F(ShippedTexts, NoPageShowsATextKey) {
    VaridorAzazuZav& w = make_window();
    ASSERT_GT(w.lang().size(), 0u) << "the shipped translation file was not read";
    open_every_tab(w);

    std::vector<std::string> keys_shown;
    for (const QWidget* child : w.findChildren<QWidget*>())
        for (const QString& text : shown_texts(child))
            if (!text.isEmpty() && looks_like_key(text))
                keys_shown.push_back(bare(text).toStdString() + " (" + where(child) + ")");
    EXPECT_TRUE(keys_shown.empty()) << ::testing::PrintToString(keys_shown);
}

// A field's caption ("Kişi:") and a column's title start with a capital
// letter, as Turkish captions do.
TEST_F(ShippedTexts, CaptionsAndColumnTitlesStartWithACapital) {
    VaridorAzazuZav& w = make_window();
    open_every_tab(w);
    std::vector<std::string> lower;
    const auto check = [&](const QString& shown, const QWidget* where_shown) {
        const QString text = bare(shown);
        if (!text.isEmpty() && text.front().isLower())
            lower.push_back(text.toStdString() + " (" + where(where_shown) + ")");
    };
    for (const QWidget* child : w.findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<const QLabel*>(child); l && bare(l->text()) != l->text().trimmed())
            check(l->text(), l);
        if (auto* t = qobject_cast<const QTableWidget*>(child))
            for (int i = 0; i < t->columnCount(); ++i)
                if (const QTableWidgetItem* h = t->horizontalHeaderItem(i)) check(h->text(), t);
    }
    EXPECT_TRUE(lower.empty()) << ::testing::PrintToString(lower);
}

// The smallest screen shops use is 1366 x 768; less a 40 px task bar, the
// window with any category in front still fits it.
TEST_F(ShippedTexts, TheWindowFitsASmallScreenWithEveryPage) {
    VaridorAzazuZav& w = make_window();
    w.apply_theme();
    w.show();
    std::vector<std::string> too_large;
    open_every_tab(w, [&] {
        const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
        if (least.width() > 1366 || least.height() > 728) {
            const QTabWidget* front = w.tabs;
            too_large.push_back(std::to_string(least.width()) + "x" + std::to_string(least.height()) + " (" +
                                front->tabText(front->currentIndex()).toStdString() + ")");
        }
    });
    EXPECT_TRUE(too_large.empty()) << ::testing::PrintToString(too_large);
    qApp->setStyleSheet(QString());
}

// On a 1366 x 768 screen under the shop's theme, every table shown on a
// page has room for each column's whole title.
TEST_F(ShippedTexts, TablesShowTheirWholeTitlesOnASmallScreen) {
    VaridorAzazuZav& w = make_window();
    w.apply_theme();
    w.setGeometry(0, 0, 1366, 768);
    w.show();
    std::vector<std::string> cut;
    const auto look = [&] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        for (QTableWidget* t : w.findChildren<QTableWidget*>()) {
            if (!t->isVisible()) continue;
            const QHeaderView& h = *t->horizontalHeader();
            for (int c = 0; c < h.count(); ++c) {
                const QTableWidgetItem* item = t->horizontalHeaderItem(c);
                if (h.isSectionHidden(c) || !item || item->text().isEmpty()) continue;
                if (h.sectionSize(c) < h.sectionSizeHint(c))
                    cut.push_back(item->text().toStdString() + " (" + where(t) + ")");
            }
        }
    };
    open_every_tab(w, look);
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace varnek::ui::test
