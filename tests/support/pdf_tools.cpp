/*
 * Runs the poppler command-line tools and turns their printed output into values a test can
 * compare. Both PDF readers go through run_program, which captures standard output.
 */
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "core/text.h"

namespace varnek::test {

std::string run_program(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << program << " could not be started";
        return {};
    }
    process.waitForFinished(60000);
    // ADD_FAILURE records the failure without leaving the function, so whatever the program
    // printed is still returned.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

std::vector<std::string> pdf_pages_text(const std::string& path) {
    // The "-" argument makes pdftotext write to standard output, where run_program picks it up.
    std::vector<std::string> pages = text::split(run_program("pdftotext", {"-layout", path, "-"}), '\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && text::strip(pages.back()).empty()) pages.pop_back();
    return pages;
}

std::string pdf_info_field(const std::string& path, const std::string& field) {
    // The colon is part of the match, so "Page" does not match "Pages:". For "Pages: 3" the cut at
    // 5 + 1 leaves " 3", stripped to "3".
    for (const std::string& line : text::split(run_program("pdfinfo", {path}), '\n'))
        if (text::starts_with(line, field + ":")) return text::strip(line.substr(field.size() + 1));
    return {};
}

}  // namespace varnek::test
