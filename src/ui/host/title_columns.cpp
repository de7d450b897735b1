/*
 * Shares a header's width among its visible sections, giving each its title's width and an equal
 * part of the rest. A TitleColumns object, made as a child of the header, calls lay_out once at
 * the start, then on the header's resize and style events and when the section count or the labels
 * change. All the sizing is in lay_out, which keeps nothing between calls.
 */
#include "ui/host/title_columns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QMetaObject>
#include <QHeaderView>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace varnek::ui {

namespace {

// Measures first, then sizes: with 500 px and titles of 100, 120 and 80, spare is 200, so each
// section gets 66 more and the first two one extra pixel, giving 167, 187 and 146.
void lay_out(QHeaderView& header) {
    const int count = header.count();
    if (count == 0) return;
    std::vector<int> widths(static_cast<std::size_t>(count), 0);
    int needed = 0;
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        if (header.isSectionHidden(i)) continue;
        widths[static_cast<std::size_t>(i)] = std::max(header.sectionSizeHint(i), header.minimumSectionSize());
        needed += widths[static_cast<std::size_t>(i)];
        ++shown;
    }
    // With every section hidden, the divisions by shown below would be by zero.
    if (shown == 0) return;
    const int spare = std::max(0, header.width() - needed);
    int left_over = spare % shown;
    for (int i = 0; i < count; ++i) {
        if (header.isSectionHidden(i)) continue;
        int width = widths[static_cast<std::size_t>(i)] + spare / shown;
        if (left_over > 0) {
            ++width;
            --left_over;
        }
        header.resizeSection(i, width);
    }
}

class TitleColumns : public QObject {
public:
    explicit TitleColumns(QHeaderView* header) : QObject(header), header_(header) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setStretchLastSection(false);
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionCountChanged, this, [this] { lay_out_later(); });
        if (QAbstractItemModel* model = header->model())
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { lay_out_later(); });
        lay_out(*header);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == header_) {
            switch (event->type()) {
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Polish:
                case QEvent::StyleChange:
                case QEvent::FontChange: lay_out(*header_); break;
                default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The header learns of new labels before it has taken them in; the
    // sizes follow once the event loop has turned.
    void lay_out_later() {
        lay_out(*header_);
        // With this object as context, the queued call is dropped if the object is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this] { if (header_) lay_out(*header_); }, Qt::QueuedConnection);
    }

    QPointer<QHeaderView> header_;
};

}  // namespace

void stretch_keeping_titles(QHeaderView* header) {
    // The header is the parent and deletes the object with itself.
    if (header) new TitleColumns(header);
}

}  // namespace varnek::ui
