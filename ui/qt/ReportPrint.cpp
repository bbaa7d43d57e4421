/*
 * Lays HTML out as pages with a QTextDocument and sends them either to a PDF file or to Qt's print
 * preview. Both paths fill a new document from the HTML through Fill, use A4 pages and let the
 * document split itself into pages when it prints. The PDF path judges success by the file it
 * leaves behind, while the preview prints again each time the dialog asks for its pages.
 */
#include "ui/qt/ReportPrint.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace tess {

namespace {

void Fill(QTextDocument& doc, const std::string& html) {
    doc.setHtml(QString::fromStdString(html));
}

} // namespace

bool WriteReportPdf(const std::string& html, const std::string& pdfPath, std::string* error) {
    QPdfWriter writer(QString::fromStdString(pdfPath));
    // Either call returns false when the page layout cannot take the value; the margins are 12 mm
    // on every side.
    if (!writer.setPageSize(QPageSize(QPageSize::A4)) ||
        !writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter)) {
        if (error) *error = "cannot set the page";
        return false;
    }
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Tessarion report"));
    writer.setCreator(QStringLiteral("Tessarion"));
    QTextDocument doc;
    Fill(doc, html);
    doc.print(&writer);
    // QPdfWriter reports nothing itself: an empty or missing file is the failure.
    const QFileInfo info(QString::fromStdString(pdfPath));
    if (!info.exists() || info.size() == 0) {
        if (error) *error = "the PDF file could not be written";
        return false;
    }
    return true;
}

void ShowReportPreview(const std::string& title, const std::string& html, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QString::fromStdString(title));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QString::fromStdString(title));
    QTextDocument doc;
    Fill(doc, html);
    // The dialog asks for its pages whenever it needs them; doc lives until exec returns, so the
    // captured reference stays valid for every request.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter* p) { doc.print(p); });
    dialog.exec();
}

} // namespace tess
