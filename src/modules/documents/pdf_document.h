#pragma once
// A small millimetre-based page engine over Qt's PDF writer, shared by every
// document the program prints (invoices, receipts, reports, statements,
// labels). It keeps a current position and a current font, draws text cells
// (one line, or several lines wrapped to a width), rectangles and lines, and
// starts a new page by itself when a cell would cross the page-break
// position. Subclasses draw their own page header and footer.
//
// Coordinates are millimetres from the top-left corner of the page. The
// page is A4 portrait unless another size is given; the default set-up has 10 mm left, top and right margins, text
// inset 1 mm from a cell's left and right edges, lines 0.2 mm wide, black.
// Text stays text in the file (fonts are embedded), so it can be extracted.
//
// Fonts: a family is either registered from a TrueType file (add_font) or
// left to the system's font matching (any other family name, "Arial" for
// instance, resolves to the closest installed font).

#include <QColor>
#include <QFont>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QBuffer;
class QImage;
class QPainter;
class QPdfWriter;

namespace varnek::documents {

// Whether this build has the PDF canvas that receipts and labels need: a
// page canvas (Qt's PDF writer), millimetre measures and Code 128 drawing.
bool probe_pdf_canvas();
// Settled before the first window exists (at static initialisation) and
// read by the receipt and label openers; the screens that refuse without
// it are tested by switching it off.
inline bool HAS_PDF_CANVAS = probe_pdf_canvas();

// Justify spreads a line over the cell's width by widening its spaces; a
// line without a space is drawn left-aligned. In a multi-line cell only the
// lines broken for want of room are spread, never the last line of a
// paragraph.
enum class Align { Left, Center, Right, Justify };

// Where the position goes after a cell: to its right edge, to the left
// margin of the next line, or straight below the cell.
enum class After { Right, NextLine, Below };

// A failure of the engine: an unreadable font file, an unknown style, a
// file that cannot be written.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PdfDocument {
public:
    // A page of the given size in millimetres, every page the same.
    explicit PdfDocument(double page_width = 210, double page_height = 297);
    virtual ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Page hooks: header() runs each time a page is started, footer() each
    // time one is finished (the last one when the document is written).
    // Automatic page breaks are off while either runs.
    virtual void header() {}
    virtual void footer() {}

    // Registers a TrueType file under `family` and `style` ("" regular,
    // "B" bold, "I" italic, "BI"); the file's own glyphs and weight are
    // used for that pair. Throws PdfError when the file cannot be loaded.
    void add_font(const std::string& family, const std::string& style, const std::string& ttf_path);
    bool has_font(const std::string& family, const std::string& style = "") const;
    // Selects a font; a size of 0 or less keeps the current size.
    void set_font(const std::string& family, const std::string& style = "", double size_pt = 0);
    void set_font_style(const std::string& style);
    void set_font_size(double size_pt);
    const std::string& font_family() const { return family_; }
    const std::string& font_style() const { return style_; }
    double font_size() const { return size_pt_; }

    void set_margins(double left, double top, double right);
    double left_margin() const { return left_margin_; }
    double top_margin() const { return top_margin_; }
    double right_margin() const { return right_margin_; }
    double cell_margin() const { return cell_margin_; }
    void set_cell_margin(double mm) { cell_margin_ = mm; }

    // With automatic breaks on, a cell that would end below the page height
    // less `bottom_margin` starts a new page first.
    void set_auto_page_break(bool on, double bottom_margin = 20);
    bool auto_page_break() const { return auto_break_; }
    double page_break_trigger() const { return page_height_ - bottom_margin_; }

    void set_draw_color(int r, int g, int b);
    void set_text_color(int r, int g, int b);
    void set_fill_color(int r, int g, int b);
    void set_line_width(double mm);

    // Finishes the current page (footer) and starts the next (header); the
    // font selected before the header ran is selected again afterwards.
    void add_page();
    int page_no() const { return page_no_; }

    // One line of text in a cell `w` wide (0: up to the right margin) and
    // `h` high, vertically centred; the text may run over the cell's edges.
    void cell(double w, double h, const std::string& text = "", bool border = false, Align align = Align::Left,
              After after = After::Right, bool fill = false);
    // The text wrapped to `w` (0: up to the right margin), one cell of
    // `line_height` per line, each framed when `border`; afterwards the
    // position is at the left margin below the block.
    void multi_cell(double w, double line_height, const std::string& text, bool border = false,
                    Align align = Align::Left, bool fill = false);
    // The lines a text occupies in a cell `w` wide, without drawing: the
    // usable width is `w` less the two insets; carriage returns are ignored;
    // a line feed ends a line (a final one adds none); otherwise a line ends
    // where the next character would overflow, at the last space (which is
    // dropped) or, without a space, before that character, with at least
    // one character on every line. An empty text is one empty line.
    std::vector<std::string> split_lines(double w, const std::string& text) const;

    // Moves to the left margin, down by `h` (by default the height of the
    // last cell drawn).
    void ln(std::optional<double> h = std::nullopt);

    // The width of a text in the current font, in millimetres. Wrapping
    // and column widths measure through it.
    virtual double string_width(const std::string& text) const;

    // One line of text with its left end at `x` and its baseline at `y`,
    // in the current font and text colour; the position does not move.
    void text(double x, double y, const std::string& text);

    void rect(double x, double y, double w, double h, bool fill = false);
    void line(double x1, double y1, double x2, double y2);
    // An image scaled into the given box (a height of 0 keeps its aspect).
    void image(const QImage& image, double x, double y, double w, double h = 0);

    // For drawings of their own (barcodes as vectors): the painter of the
    // current page (the first page is started if none is) and the number
    // of its device units per millimetre.
    QPainter& painter();
    double dots_per_mm() const { return device(1); }

    double x() const { return x_; }
    double y() const { return y_; }
    void set_x(double x) { x_ = x; }
    void set_y(double y);  // also moves to the left margin
    void set_xy(double x, double y);
    double page_width() const { return page_width_; }
    double page_height() const { return page_height_; }

    // Finishes the last page and writes the document to `filename`
    // (replacing an existing file). A document without a page gets one
    // first. Throws PdfError when the file cannot be written.
    void output(const std::string& filename);
    // The same, giving the bytes of the file.
    std::string output_bytes();

private:
    struct Registered {
        QString qt_family;
        int weight;
        bool italic;
    };

    struct WrappedLine {
        std::string text;
        bool width_break;  // ended for want of room, not by a line feed or the text's end
    };
    std::vector<WrappedLine> wrap(double w, const std::string& text) const;
    QFont current_qfont() const;
    void apply_font();
    void ensure_painter();
    void finish();
    void exact_media_boxes();
    double device(double mm) const;
    QString qtext(const std::string& text) const;

    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::map<std::pair<std::string, std::string>, Registered> fonts_;

    std::string family_ = "Arial";
    std::string style_;
    double size_pt_ = 12;
    QColor draw_color_{0, 0, 0};
    QColor text_color_{0, 0, 0};
    QColor fill_color_{255, 255, 255};
    double line_width_ = 0.2;

    double page_width_ = 210;
    double page_height_ = 297;
    double left_margin_ = 10;
    double top_margin_ = 10;
    double right_margin_ = 10;
    double cell_margin_ = 1;
    double bottom_margin_ = 20;
    bool auto_break_ = false;
    bool in_hook_ = false;
    bool finished_ = false;

    double x_ = 10;
    double y_ = 10;
    double last_h_ = 0;
    int page_no_ = 0;
};

}  // namespace varnek::documents
