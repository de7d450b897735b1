/*
 * Gives a finished PDF a script to run on opening by appending an incremental update, leaving the
 * existing bytes as they are. It finds the last trailer and the catalog by text search, then
 * appends the action object, a new copy of the catalog that refers to it, a cross-reference
 * section and a trailer linked to the old section. Input without a plain-text trailer is refused
 * with PdfError.
 */
#include "modules/documents/pdf_open_action.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "modules/documents/pdf_document.h"

namespace varnek::documents {
namespace {

// A PDF literal string: backslashes and parentheses escaped.
std::string literal(const std::string& text) {
    // Parentheses are escaped whether balanced or not: f(1) becomes (f\(1\)).
    std::string out = "(";
    for (const char c : text) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out + ")";
}

// 1234 becomes 0000001234; ten digits give each table entry its fixed 20 bytes.
std::string padded_offset(std::size_t offset) {
    std::string digits = std::to_string(offset);
    return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

// Expects digits alone, which the \d+ groups of the callers guarantee.
long long whole(const std::string& digits) {
    long long n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

bool pdf_object_access_available() { return true; }

std::string with_open_action_script(const std::string& pdf, const std::string& script) {
    const std::size_t startxref = pdf.rfind("startxref");
    const std::size_t trailer = pdf.rfind("trailer", startxref);
    if (startxref == std::string::npos || trailer == std::string::npos) throw PdfError("PDF trailer not found");
    // Kept as named strings, since the match results below point into the text they searched.
    const std::string trailer_text = pdf.substr(trailer, startxref - trailer);
    const std::string tail = pdf.substr(startxref);

    std::smatch m;
    static const std::regex size_re(R"(/Size\s+(\d+))"), root_re(R"(/Root\s+(\d+)\s+(\d+)\s+R)"),
        info_re(R"(/Info\s+(\d+\s+\d+\s+R))"), prev_re(R"(startxref\s+(\d+))");
    if (!std::regex_search(trailer_text, m, size_re)) throw PdfError("PDF trailer without /Size");
    const long long size = whole(m[1].str());
    if (!std::regex_search(trailer_text, m, root_re)) throw PdfError("PDF trailer without /Root");
    const long long root = whole(m[1].str());
    const std::string root_gen = m[2].str();
    std::string info;
    if (std::regex_search(trailer_text, m, info_re)) info = " /Info " + m[1].str();
    if (!std::regex_search(tail, m, prev_re)) throw PdfError("PDF without startxref offset");
    const std::string prev = m[1].str();

    // The catalog's dictionary, as the writer left it.
    const std::string header = "\n" + std::to_string(root) + " " + root_gen + " obj";
    // The newline in front keeps object 5 from matching inside "15 0 obj".
    const std::size_t at = pdf.rfind(header);  // the newest definition of the catalog
    const std::size_t open = at == std::string::npos ? at : pdf.find("<<", at);
    const std::size_t end = at == std::string::npos ? at : pdf.find("endobj", at);
    // The last >> before endobj closes the outer dictionary, past any nested ones.
    const std::size_t close = end == std::string::npos ? end : pdf.rfind(">>", end);
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw PdfError("PDF catalog not found");
    std::string catalog = pdf.substr(open + 2, close - open - 2);
    if (catalog.find("/OpenAction") != std::string::npos) throw PdfError("PDF catalog has an open action already");

    // /Size is one above the highest object number, hence free: with /Size 12 the action becomes
    // object 12 and the new /Size 13.
    const long long action = size;
    std::string out = pdf;
    if (!out.empty() && out.back() != '\n') out += '\n';
    std::vector<std::pair<long long, std::size_t>> offsets;
    // Taken before the append, so it is the byte where the object starts.
    offsets.emplace_back(action, out.size());
    out += std::to_string(action) + " 0 obj\n<< /S /JavaScript /JS " + literal(script) + " >>\nendobj\n";
    // Number and generation stay the same, so existing references reach the new catalog.
    offsets.emplace_back(root, out.size());
    out += std::to_string(root) + " " + root_gen + " obj\n<<" + catalog + " /OpenAction " + std::to_string(action) +
           " 0 R >>\nendobj\n";
    std::sort(offsets.begin(), offsets.end());

    const std::size_t xref = out.size();
    out += "xref\n";
    for (const auto& [number, offset] : offsets)
        out += std::to_string(number) + " 1\n" + padded_offset(offset) + " " +
               (number == root ? std::string(5 - std::min<std::size_t>(5, root_gen.size()), '0') + root_gen
                               : std::string("00000")) +
               " n \n";
    out += "trailer\n<< /Size " + std::to_string(action + 1) + " /Root " + std::to_string(root) + " " + root_gen +
           " R" + info + " /Prev " + prev + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace varnek::documents
