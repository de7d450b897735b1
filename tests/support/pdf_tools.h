#pragma once
// Reading back the PDF files a test wrote, with the poppler tools.

#include <string>
#include <vector>

namespace varnek::test {

// Runs a program with arguments (no shell) and gives its standard output;
// a failed start or a non-zero exit status fails the calling test.
std::string run_program(const std::string& program, const std::vector<std::string>& args);

// The text of every page (pdftotext in layout mode), one entry per page.
std::vector<std::string> pdf_pages_text(const std::string& path);
// The value of one pdfinfo field ("Pages", "Page size"), trimmed.
std::string pdf_info_field(const std::string& path, const std::string& field);

}  // namespace varnek::test
