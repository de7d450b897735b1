// Columns sized by their titles: a narrow table shows every title whole,
// a wide one is filled edge to edge, and new labels are sized again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <memory>

#include "ui/host/title_columns.h"

namespace varnek::ui {
namespace {

const QStringList kTitles{"Ürün Tipi",          "Barkod",          "Depo", "Toplam Adet",
                          "Toplam Miktar (gr)", "Ort. Alış (TRY)", "Toplam Değer (TRY)", "İşlem"};

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

std::unique_ptr<QTableWidget> table_of(const QStringList& titles, int width) {
    auto t = std::make_unique<QTableWidget>(0, static_cast<int>(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    // Padded bold titles, as the themes give them.
    t->setStyleSheet("QHeaderView::section { font-weight: bold; padding: 6px 12px; }");
    stretch_keeping_titles(t->horizontalHeader());
    t->resize(width, 300);
    t->show();
    settle();
    return t;
}

void expect_titles_whole(const QHeaderView& h, const char* what) {
    for (int i = 0; i < h.count(); ++i)
        EXPECT_GE(h.sectionSize(i), h.sectionSizeHint(i)) << what << ": column " << i;
}

int total_width(const QHeaderView& h) {
    int sum = 0;
    for (int i = 0; i < h.count(); ++i) sum += h.sectionSize(i);
    return sum;
}

TEST(TitleColumns, EveryTitleIsWholeAndTheColumnsFillTheTable) {
    // 1000 px is about what a stock table gets on a 1366 px screen: too
    // narrow for eight equal columns, wide enough for their titles.
    for (int width : {1000, 1400}) {
        auto t = table_of(kTitles, width);
        const QHeaderView& h = *t->horizontalHeader();
        expect_titles_whole(h, "wide enough");
        EXPECT_EQ(total_width(h), t->viewport()->width()) << width;
        EXPECT_EQ(h.sectionResizeMode(0), QHeaderView::Fixed);
    }
}

TEST(TitleColumns, TooNarrowATableKeepsTheTitlesAndScrolls) {
    auto t = table_of(kTitles, 300);
    const QHeaderView& h = *t->horizontalHeader();
    expect_titles_whole(h, "narrow");
    EXPECT_GT(total_width(h), t->viewport()->width());
}

TEST(TitleColumns, FollowsResizesNewLabelsAndHiddenColumns) {
    auto t = table_of({"A", "B", "C"}, 1000);
    QHeaderView& h = *t->horizontalHeader();
    t->resize(700, 300);
    settle();
    EXPECT_EQ(total_width(h), t->viewport()->width());

    t->setColumnCount(4);
    t->setHorizontalHeaderLabels({"A", "Birim Satış Fiyatı ve Çok Uzun Bir Başlık", "C", "D"});
    settle();
    expect_titles_whole(h, "relabelled");
    EXPECT_EQ(total_width(h), t->viewport()->width());

    t->setColumnHidden(1, true);
    t->resize(650, 300);
    settle();
    int shown = 0;
    for (int i = 0; i < h.count(); ++i)
        if (!h.isSectionHidden(i)) shown += h.sectionSize(i);
    EXPECT_EQ(shown, t->viewport()->width());
}

}  // namespace
}  // namespace varnek::ui
