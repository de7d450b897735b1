/*
 * Both helpers hand files to an external program through a temporary directory, which is deleted
 * on return, so results are loaded into memory first. The drawn pages of a PDF come back as
 * images, and such an image can then be decoded into the texts of its symbols.
 */
#include "support/barcode_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "core/text.h"
#include "support/pdf_tools.h"

namespace varnek::test {

std::vector<QImage> render_pdf_pages(const std::string& path, int dpi) {
    QTemporaryDir dir;
    const std::string prefix = dir.filePath("page").toStdString();
    run_program("pdftoppm", {"-r", std::to_string(dpi), "-png", path, prefix});
    std::vector<QImage> pages;
    QStringList files = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    // pdftoppm pads the page numbers to the same width, so the names sort.
    for (const QString& f : files) pages.emplace_back(dir.filePath(f));
    return pages;
}

std::vector<std::string> decode_symbols(const QImage& image, bool with_type) {
    QTemporaryDir dir;
    const QString file = dir.filePath("symbols.png");
    if (!image.save(file)) {
        ADD_FAILURE() << "image not saved";
        return {};
    }
    QProcess zbar;
    QStringList args{"-q", file};
    // Without --raw, zbarimg puts the symbology and a colon before each text, as in "CODE-128:123"
    // instead of "123".
    if (!with_type) args.prepend("--raw");
    zbar.start("zbarimg", args);
    // After 20 seconds the test gets a failure and an empty list.
    if (!zbar.waitForFinished(20000)) {
        ADD_FAILURE() << "zbarimg did not end";
        return {};
    }
    std::vector<std::string> out;
    for (const std::string& line : text::split(zbar.readAllStandardOutput().toStdString(), '\n'))
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace varnek::test
