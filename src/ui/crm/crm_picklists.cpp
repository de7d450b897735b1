// Every person pick-list of the window, refilled without disturbing its
// selection, and the previous/next/current person of the statement tab.

#include <QComboBox>
#include <QCompleter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>

#include "modules/crm/crm_log.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_manager.h"
#include "ui/crm/crm_text.h"

namespace varnek::crm {
namespace {

// The named pick-lists in the order they are refilled.
constexpr const char* NAMED_PERSON_COMBOS[] = {
    "acc_search_combo",     "repair_customer_combo", "report_customer_combo",  "st_person_combo",
    "acc_tab_person_combo", "repair_filter_combo",   "quick_acc_person_combo", "transfer_customer_select_combo",
};

// Drops null pointers and repeats while keeping the order of arrival. A box found both by name and
// among the stock pages is thus refilled once.
void add_once(std::vector<QComboBox*>& combos, QComboBox* combo) {
    if (combo && std::find(combos.begin(), combos.end(), combo) == combos.end()) combos.push_back(combo);
}

// Rebuilds one box as `first_entry` followed by the names, then puts back what it showed.
// `first_completes` says whether the first entry is also offered as a completion.
void refill(QComboBox* combo, const QString& first_entry, const QStringList& names, bool first_completes) {
    // Has to be read before clear(), which empties the box.
    const QString remembered = combo->currentText();
    // Stays in force until the function returns, so handlers of the box see neither the emptied
    // list nor the restored selection as a change by the user.
    const QSignalBlocker block(combo);
    try {
        combo->clear();
        combo->addItem(first_entry);
        combo->addItems(names);
        // The match is on the whole text and case-sensitive, so "Ali" does not select "ali" or
        // "Ali X". The first entry is searched too: an empty text finds the empty first entry.
        const int found = combo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            combo->setCurrentIndex(found);
        } else {
            combo->setCurrentIndex(0);
            // Keeps a text the user typed that is no listed name. A box that is not editable
            // cannot hold such a text and falls back to its first entry.
            if (combo->isEditable()) combo->setEditText(remembered);
        }
        if (combo->isEditable()) {
            QStringList completion = names;
            if (first_completes) completion.prepend(first_entry);
            auto* completer = new QCompleter(completion, combo);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setFilterMode(Qt::MatchContains);
            // The line edit deletes a completer it owns; one of ours goes
            // with the next refill.
            QPointer<QCompleter> old = combo->completer();
            combo->setCompleter(completer);
            // The old completer was noted before setCompleter, which may already have deleted it;
            // the QPointer is null in that case. Only a completer whose parent is this box is
            // removed here, so one that belongs to another object is left alone.
            if (old && old != completer && old->parent() == combo) old->deleteLater();
        }
    } catch (const std::exception& e) {
        crm_logger().error(std::string("Person combo update error: ") + e.what());
    }
}

}  // namespace

void CRMManager::update_person_comboboxes(bool force) {
    if (!force) {
        const auto page = main_app.current_page_index();
        // Without `force`, the refill happens on pages 1 to 5 only: page 0 and pages from 6 on are
        // skipped. When no page index is known, the refill goes ahead.
        if (page && (*page == 0 || *page >= 6)) return;
    }
    QStringList names;
    for (const auto& name : person_manager.get_person_names()) names << QString::fromStdString(name);

    std::vector<QComboBox*> combos;
    for (const char* attr : NAMED_PERSON_COMBOS) add_once(combos, main_app.widget_as<QComboBox>(attr));
    // A failure while collecting from the stock pages is only logged. The named boxes and those
    // already collected are still refilled below.
    try {
        if (const ui::StockWidgets* pages = main_app.stock_widgets())
            for (const auto& [kind, directions] : *pages)
                for (const auto& [direction, widgets] : directions)
                    if (auto it = widgets.find("person_combo"); it != widgets.end())
                        add_once(combos, qobject_cast<QComboBox*>(it->second.data()));
    } catch (const std::exception& e) {
        crm_logger().error(std::string("POS person combo collect error: ") + e.what());
    }

    // May be null when the window has no such box. No entry of `combos` equals it then, since
    // add_once takes no null pointers.
    QComboBox* repair_filter = main_app.widget_as<QComboBox>("repair_filter_combo");
    const QString show_all = QString::fromStdString(main_app.lang().text("show_all", "Tümünü Göster"));
    for (QComboBox* combo : combos) {
        if (combo == repair_filter) {
            refill(combo, show_all, names, true);
        } else {
            refill(combo, QString(), names, false);
        }
    }
}

// Steps back and wraps round: with three entries, index 2 goes to 1 and index 0 goes to 2. With
// nothing selected the index is -1, which also leads to the last entry.
void CRMManager::_select_previous_person() {
    auto* combo = main_app.widget_as<QComboBox>("acc_search_combo");
    if (!combo || combo->count() == 0) return;
    const int i = combo->currentIndex();
    combo->setCurrentIndex(i > 0 ? i - 1 : combo->count() - 1);
}

void CRMManager::_select_next_person() {
    auto* combo = main_app.widget_as<QComboBox>("acc_search_combo");
    if (!combo || combo->count() == 0) return;
    const int i = combo->currentIndex();
    // Wraps at the end: with three entries, index 2 goes to 0. From -1, with nothing selected, it
    // goes to the first entry.
    combo->setCurrentIndex(i < combo->count() - 1 ? i + 1 : 0);
}

// Goes by the text of the box and not by its index, so a typed name counts even when it is not in
// the list. An empty result has already been explained to the user.
std::optional<std::string> CRMManager::_get_current_person() {
    auto* combo = main_app.widget_as<QComboBox>("acc_search_combo");
    const std::string name = combo ? trimmed(combo->currentText().toStdString()) : std::string();
    if (name.empty()) {
        main_app.show_warning("Uyarı", "Lütfen önce listeden bir kişi seçin.");
        return std::nullopt;
    }
    return name;
}

}  // namespace varnek::crm
