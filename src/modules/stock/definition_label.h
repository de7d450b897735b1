#pragma once
// The jewellery label of one gold definition: a 40 x 25 mm PDF page with
// the shop name, a short product name, the purity, the default sale price,
// the default weight and a Code 128 symbol of the definition's barcode.
//
// Measures in millimetres from the bottom-left corner, font sizes in
// points: shop name bold 6 centred at x = 20, baseline 21.5; short name 5
// at x = 2, baseline 18; purity 5 at x = 2, baseline 15.5; price bold 7
// ending at x = 38, baseline 18; weight 5 ending at x = 38, baseline 15.5;
// bars 6 mm high from y = 5, modules 0.18 mm, the symbol (quiet zones
// included) centred; the code 4 centred at x = 20, baseline 2.

#include <QDateTime>
#include <string>

namespace varnek::stock {

struct DefinitionLabel {
    std::string shop_name;
    std::string product_name;  // shortened by the writer
    std::string purity;
    std::string price;   // as the label shows it
    std::string weight;  // as the label shows it ("5.25 gr")
    std::string barcode;
};

// "İ"→"I", "ı"→"i", "Ş"→"S", "ş"→"s", "Ğ"→"G", "ğ"→"g"; other letters stay.
std::string plain_label_letters(std::string text);
// The first 12 characters and "..", or the whole name of 12 or fewer.
std::string short_label_name(const std::string& name);
// The definition's barcode header, or the first three characters of its
// name in upper case and the minutes and seconds of `now` ("BIL0542").
std::string definition_barcode_value(const std::string& barcode_header, const std::string& product_name,
                                     const QDateTime& now);
// A file name built from names: path separators, characters Windows
// reserves and control characters become "_", as spaces do.
std::string safe_file_name(const std::string& name);

// Writes the one-page label (letters replaced, name shortened) at `path`.
// Throws documents::BarcodeError for a code Code 128 cannot carry and
// documents::PdfError for a file that cannot be written; nothing is
// written then.
void write_definition_label(const std::string& path, const DefinitionLabel& label);

}  // namespace varnek::stock
