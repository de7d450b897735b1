/*
 * Lays out pages in millimetres and draws them with one QPainter on a PDF writer that fills a
 * memory buffer. Setters store fonts, colours and margins; drawing calls first go through
 * ensure_painter(), which starts page one on demand, then convert with device(). Automatic page
 * breaks happen in cell(), which multi_cell() feeds with the lines from wrap(), and both share the
 * position x_, y_ with the header and footer hooks. finish() ends the painter once and corrects
 * the page boxes in the buffer; after that the bytes can be written out repeatedly, but add_page()
 * throws.
 */
#include "modules/documents/pdf_document.h"

#include "modules/documents/code128.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <mutex>

namespace varnek::documents {

bool probe_pdf_canvas() {
    // The canvas and the millimetre measures come with Qt's PDF writer.
    return code128_drawing_available();
}

namespace {

// Device units per inch of the writer; text and lines are vectors, so this
// only sets the precision of positions.
constexpr int RESOLUTION = 720;
constexpr double MM_PER_INCH = 25.4;

// Gives one key for the different spellings of a style: "ib" and "BI" both become "BI", and "bb"
// becomes "B", so lookups in fonts_ need no variants.
std::string normalized_style(const std::string& style) {
    std::string out;
    bool bold = false, italic = false;
    for (char c : style) {
        if (c == 'B' || c == 'b') bold = true;
        else if (c == 'I' || c == 'i') italic = true;
        else throw PdfError("Unknown font style: " + style);
    }
    if (bold) out += 'B';
    if (italic) out += 'I';
    return out;
}

// A font file is added to Qt's font database once per process, however
// many documents register it.
QString application_family(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, QString> families;
    // Held across both the lookup and the loading, so two threads asking for the same path cannot
    // both add it.
    std::lock_guard lock(mutex);
    auto it = families.find(path);
    if (it != families.end()) return it->second;
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // Thrown before the path is remembered, so a later call tries the file again.
    if (names.isEmpty()) throw PdfError("Not a usable TrueType font file: " + path);
    families.emplace(path, names.first());
    return names.first();
}

}  // namespace

PdfDocument::PdfDocument(double page_width, double page_height)
    : buffer_(std::make_unique<QBuffer>()), page_width_(page_width), page_height_(page_height) {
    // The writer keeps a pointer to this buffer, so the buffer is opened first and, being declared
    // first, is destroyed after the writer.
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setResolution(RESOLUTION);
    // A4 by its name; any other size exactly as given, never snapped to a
    // nearby paper size.
    const QPageSize size = page_width == 210 && page_height == 297
                               ? QPageSize(QPageSize::A4)
                               : QPageSize(QSizeF(page_width, page_height), QPageSize::Millimeter, QString(),
                                           QPageSize::ExactMatch);
    // Zero page margins put the painter's origin at the paper's corner; the document's own margins
    // are handled by this class.
    writer_->setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer_->setCreator(QStringLiteral("Varnek"));
}

PdfDocument::~PdfDocument() {
    // A document dropped without being written still has an active painter, which must end while
    // the writer it paints on exists.
    if (painter_ && painter_->isActive()) painter_->end();
}

// At 720 units per inch, 10 mm becomes 10 * 720 / 25.4, about 283.5 units.
double PdfDocument::device(double mm) const { return mm * RESOLUTION / MM_PER_INCH; }

QString PdfDocument::qtext(const std::string& text) const { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

void PdfDocument::add_font(const std::string& family, const std::string& style, const std::string& ttf_path) {
    if (!QFile::exists(QString::fromStdString(ttf_path)))
        throw PdfError("Font file not found: " + ttf_path);
    const QString qt_family = application_family(ttf_path);
    // Loaded to read the file's own weight and slant. current_qfont() needs them to pick the right
    // face, because a regular and a bold file can share one Qt family name.
    QRawFont raw(QString::fromStdString(ttf_path), 10);
    Registered reg{qt_family, raw.isValid() ? raw.weight() : int(QFont::Normal),
                   raw.isValid() && raw.style() != QFont::StyleNormal};
    // Registering the same pair again replaces the earlier entry.
    fonts_[{family, normalized_style(style)}] = reg;
}

bool PdfDocument::has_font(const std::string& family, const std::string& style) const {
    return fonts_.contains({family, normalized_style(style)});
}

QFont PdfDocument::current_qfont() const {
    QFont font;
    auto exact = fonts_.find({family_, style_});
    auto regular = fonts_.find({family_, std::string()});
    if (exact != fonts_.end()) {
        font = QFont(exact->second.qt_family);
        font.setWeight(QFont::Weight(exact->second.weight));
        font.setItalic(exact->second.italic);
    } else {
        // A registered family without this style is drawn from its regular
        // file with the style synthesised; any other family is matched.
        font = QFont(regular != fonts_.end() ? regular->second.qt_family : qtext(family_));
        font.setBold(style_.find('B') != std::string::npos);
        font.setItalic(style_.find('I') != std::string::npos);
    }
    font.setPointSizeF(size_pt_);
    // No ligatures: "ffi" stays three letters for anyone who copies or
    // searches the text of the file.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return font;
}

void PdfDocument::apply_font() {
    // No painter exists before the first page; add_page() selects the font again once there is
    // one.
    if (painter_) painter_->setFont(current_qfont());
}

void PdfDocument::set_font(const std::string& family, const std::string& style, double size_pt) {
    // Normalised first, so an unknown style throws while the current font is still unchanged.
    style_ = normalized_style(style);
    family_ = family;
    if (size_pt > 0) size_pt_ = size_pt;
    apply_font();
}

void PdfDocument::set_font_style(const std::string& style) { set_font(family_, style, 0); }

void PdfDocument::set_font_size(double size_pt) { set_font(family_, style_, size_pt); }

// The current position stays where it is; the left and top margins act when the next line or page
// sets x_ and y_.
void PdfDocument::set_margins(double left, double top, double right) {
    left_margin_ = left;
    top_margin_ = top;
    right_margin_ = right;
}

void PdfDocument::set_auto_page_break(bool on, double bottom_margin) {
    auto_break_ = on;
    bottom_margin_ = bottom_margin;
}

// Colours and line width are stored and handed to the painter by each drawing call, so they can be
// set before the first page. A colour set inside header() or footer() stays in force afterwards,
// unlike the font, which add_page() restores.
void PdfDocument::set_draw_color(int r, int g, int b) { draw_color_ = QColor(r, g, b); }
void PdfDocument::set_text_color(int r, int g, int b) { text_color_ = QColor(r, g, b); }
void PdfDocument::set_fill_color(int r, int g, int b) { fill_color_ = QColor(r, g, b); }
void PdfDocument::set_line_width(double mm) { line_width_ = mm; }

void PdfDocument::add_page() {
    if (finished_) throw PdfError("The document has already been written");
    // Copied because the hooks may select other fonts; the copy is selected before header() and
    // again after it.
    const std::string family = family_, style = style_;
    const double size = size_pt_;
    if (page_no_ > 0) {
        // The footer runs while page_no_ still holds the number of the page being closed. The flag
        // keeps a footer cell below the trigger from starting another page from within add_page().
        in_hook_ = true;
        footer();
        in_hook_ = false;
        writer_->newPage();
    } else {
        // Beginning the painter opens the first page, so newPage() is not called here.
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_.get())) throw PdfError("The PDF writer could not be started");
    }
    // Counted before header() runs: the header's own cells call ensure_painter(), which would
    // start a page again if the count were still 0.
    ++page_no_;
    x_ = left_margin_;
    y_ = top_margin_;
    set_font(family, style, size);
    in_hook_ = true;
    // The body starts wherever the header leaves x_ and y_.
    header();
    in_hook_ = false;
    set_font(family, style, size);
}

void PdfDocument::ensure_painter() {
    if (page_no_ == 0) add_page();
}

void PdfDocument::cell(double w, double h, const std::string& text, bool border, Align align, After after,
                       bool fill) {
    ensure_painter();
    // With A4 and a 20 mm bottom margin the trigger is 277: a 10 mm cell at y 267 still fits, one
    // at 268 moves to a new page at the same x. The test is not repeated there, so a cell taller
    // than the page causes one break and is drawn.
    if (auto_break_ && !in_hook_ && y_ + h > page_break_trigger()) {
        const double x = x_;
        add_page();
        x_ = x;
    }
    // On A4 with 10 mm margins and x_ at 10, this gives 210 - 10 - 10 = 190 mm.
    if (w == 0) w = page_width_ - right_margin_ - x_;
    const QRectF box(device(x_), device(y_), device(w), device(h));
    // Painted as background, frame, then text, so the fill covers neither of the others.
    if (fill) painter_->fillRect(box, fill_color_);
    if (border) {
        painter_->setPen(QPen(draw_color_, device(line_width_)));
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(box);
    }
    if (!text.empty()) {
        painter_->setPen(text_color_);
        painter_->setFont(current_qfont());
        const QRectF inner(device(x_ + cell_margin_), device(y_), device(w - 2 * cell_margin_), device(h));
        Qt::Alignment horizontal = align == Align::Center ? Qt::AlignHCenter
                                   : align == Align::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft;
        QFont font = current_qfont();
        // The spare width is shared among the spaces: in a 60 mm cell with 1 mm insets, a 52 mm
        // text with three spaces has 6 mm left, 2 mm for each. A text that is already too wide
        // keeps its normal spacing.
        if (align == Align::Justify) {
            const auto spaces = qtext(text).count(QChar(' '));
            const double room = w - 2 * cell_margin_ - string_width(text);
            if (spaces > 0 && room > 0) font.setWordSpacing(device(room / double(spaces)));
        }
        painter_->setFont(font);
        painter_->drawText(inner, int(horizontal | Qt::AlignVCenter) | Qt::TextDontClip | Qt::TextSingleLine,
                           qtext(text));
    }
    // Remembered for ln() without an argument, also when the cell had no text.
    last_h_ = h;
    switch (after) {
        case After::Right: x_ += w; break;
        case After::NextLine: x_ = left_margin_; y_ += h; break;
        case After::Below: y_ += h; break;
    }
}

void PdfDocument::multi_cell(double w, double line_height, const std::string& text, bool border, Align align,
                             bool fill) {
    // Starting the first page moves x_ to the left margin, so it must happen before x_ is used for
    // the width.
    ensure_painter();
    if (w == 0) w = page_width_ - right_margin_ - x_;
    const double x = x_;
    // Each line is a cell of its own, so a long text can continue on the next page between two
    // lines.
    for (const WrappedLine& line : wrap(w, text)) {
        x_ = x;
        const Align line_align = align == Align::Justify && !line.width_break ? Align::Left : align;
        cell(w, line_height, line.text, border, line_align, After::Below, fill);
    }
    x_ = left_margin_;
}

// Uses the same wrap() as multi_cell(), so the number of lines times the line height gives the
// height of the block. The font and, for a width of 0, x_ must be the same at both calls.
std::vector<std::string> PdfDocument::split_lines(double w, const std::string& text) const {
    std::vector<std::string> out;
    for (WrappedLine& line : wrap(w, text)) out.push_back(std::move(line.text));
    return out;
}

// Scans forward, keeping the start of the line and its last space, and cuts when the next
// character no longer fits. With room for three equally wide characters, "ab cd" overflows at c
// and gives "ab" and "cd", while "abcdef" gives "abc" and "def".
std::vector<PdfDocument::WrappedLine> PdfDocument::wrap(double w, const std::string& text) const {
    if (w == 0) w = page_width_ - right_margin_ - x_;
    const double usable = w - 2 * cell_margin_;
    QString s = qtext(text);
    s.remove(QChar('\r'));
    // Drops one final line feed, so "a\n" is one line and "a\n\n" is two.
    if (s.endsWith(QChar('\n'))) s.chop(1);

    auto width = [&](qsizetype from, qsizetype to) { return string_width(s.mid(from, to - from).toStdString()); };

    std::vector<WrappedLine> lines;
    const qsizetype n = s.size();
    qsizetype start = 0, i = 0, space = -1;
    bool width_break = false;  // the last line ended for want of room
    while (i < n) {
        const QChar c = s[i];
        if (c == QChar('\n')) {
            lines.push_back({s.mid(start, i - start).toStdString(), false});
            start = ++i;
            space = -1;
            width_break = false;
            continue;
        }
        // A surrogate pair is measured and passed over as one character, so a break cannot split
        // it.
        const qsizetype step = (c.isHighSurrogate() && i + 1 < n) ? 2 : 1;
        // Noted before the measurement, so a space that itself overflows becomes the break and is
        // dropped.
        if (c == QChar(' ')) space = i;
        if (width(start, i + step) > usable) {
            // A space at the very start of the line is no break point, since cutting there would
            // give an empty line.
            if (space > start) {
                lines.push_back({s.mid(start, space - start).toStdString(), true});
                i = space + 1;
            } else {
                // Without this step a character wider than the cell would leave i unchanged and
                // the loop would not end.
                if (i == start) i += step;  // every line holds at least one character
                lines.push_back({s.mid(start, i - start).toStdString(), true});
            }
            start = i;
            space = -1;
            width_break = true;
            continue;
        }
        i += step;
        width_break = false;
    }
    // A text used up by a break leaves no empty last line.
    if (start < n || !width_break) lines.push_back({s.mid(start).toStdString(), false});
    // The last line of the text is the end of its paragraph.
    if (!lines.empty()) lines.back().width_break = false;
    return lines;
}

void PdfDocument::ln(std::optional<double> h) {
    x_ = left_margin_;
    // Tests whether a height was given, not its value, so ln(0) returns to the margin without
    // moving down.
    y_ += h ? *h : last_h_;
}

// Measured against the writer, hence in its units, then divided by the units of one millimetre. No
// painter is needed, so columns can be measured before the first page.
double PdfDocument::string_width(const std::string& text) const {
    const QFontMetricsF metrics(current_qfont(), writer_.get());
    return metrics.horizontalAdvance(qtext(text)) / device(1);
}

// Makes no page-break check, and neither do rect(), line() and image().
void PdfDocument::text(double x, double y, const std::string& txt) {
    ensure_painter();
    painter_->setPen(text_color_);
    painter_->setFont(current_qfont());
    painter_->drawText(QPointF(device(x), device(y)), qtext(txt));
}

void PdfDocument::rect(double x, double y, double w, double h, bool fill) {
    ensure_painter();
    const QRectF box(device(x), device(y), device(w), device(h));
    // Filled first, so the frame, which is drawn either way, stays whole.
    if (fill) painter_->fillRect(box, fill_color_);
    painter_->setPen(QPen(draw_color_, device(line_width_)));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(box);
}

void PdfDocument::line(double x1, double y1, double x2, double y2) {
    ensure_painter();
    painter_->setPen(QPen(draw_color_, device(line_width_)));
    painter_->drawLine(QPointF(device(x1), device(y1)), QPointF(device(x2), device(y2)));
}

void PdfDocument::image(const QImage& img, double x, double y, double w, double h) {
    ensure_painter();
    if (img.isNull() || w <= 0) return;
    // A 200 by 100 pixel image drawn 40 mm wide becomes 20 mm high.
    if (h <= 0) h = w * img.height() / std::max(1, img.width());
    painter_->drawImage(QRectF(device(x), device(y), device(w), device(h)), img);
}

// The drawing methods set their own pen, so one set through this reference does not affect them; a
// changed transform would, and the caller has to restore it.
QPainter& PdfDocument::painter() {
    ensure_painter();
    return *painter_;
}

void PdfDocument::set_y(double y) {
    x_ = left_margin_;
    y_ = y;
}

void PdfDocument::set_xy(double x, double y) {
    // set_y() resets x_ to the left margin, so x_ is assigned after it.
    set_y(y);
    x_ = x;
}

void PdfDocument::finish() {
    // Lets output() and output_bytes() be called repeatedly without a second footer on the last
    // page.
    if (finished_) return;
    ensure_painter();
    in_hook_ = true;
    footer();
    in_hook_ = false;
    // Ending the painter completes the file in the buffer, so the page boxes can be corrected
    // after it and not before.
    painter_->end();
    finished_ = true;
    exact_media_boxes();
}

void PdfDocument::exact_media_boxes() {
    // The writer states the page size in whole points (80 mm becomes 227
    // pt); the exact size is written over it in the same number of bytes,
    // so the file's cross-reference offsets stay valid.
    auto points = [](double mm) {
        char buf[32];
        // 80 mm gives 80 * 72 / 25.4, written as 226.771654. to_chars uses a decimal point
        // whatever the locale, as PDF requires.
        const auto r = std::to_chars(buf, buf + sizeof buf, mm * 72 / MM_PER_INCH, std::chars_format::fixed, 6);
        return std::string(buf, r.ptr);
    };
    const std::string exact = points(page_width_) + " " + points(page_height_);
    QByteArray& data = buffer_->buffer();
    const QByteArray key("/MediaBox [0 0 ");
    for (qsizetype at = data.indexOf(key); at >= 0; at = data.indexOf(key, at + 1)) {
        const qsizetype from = at + key.size();
        const qsizetype to = data.indexOf(']', from);
        if (to < 0) break;
        const qsizetype room = to - from;
        // A size too long for the room is skipped and the writer's own box stays, because a longer
        // text would shift the objects behind it.
        if (qsizetype(exact.size()) > room) continue;
        // Leading spaces fill the room; extra blanks between numbers have no meaning in PDF.
        const std::string padded = std::string(std::size_t(room) - exact.size(), ' ') + exact;
        data.replace(from, room, QByteArray(padded.data(), room));
    }
}

std::string PdfDocument::output_bytes() {
    finish();
    return buffer_->data().toStdString();
}

void PdfDocument::output(const std::string& filename) {
    finish();
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file intact. The fallback writes straight to the target where no
    // temporary file can be created, without that protection.
    QSaveFile file(QString::fromStdString(filename));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer_->data()) != buffer_->data().size() || !file.commit())
        throw PdfError(filename + ": " + file.errorString().toStdString());
}

}  // namespace varnek::documents
