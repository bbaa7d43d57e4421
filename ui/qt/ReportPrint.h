// Printed reports: an HTML document laid out on pages by Qt's text document, written as a PDF
// file or shown in the print preview (which prints it or saves it).
#pragma once

#include <string>

class QWidget;

namespace tess {

// Writes the document as a PDF file on A4 pages; false with the reason when it cannot.
bool WriteReportPdf(const std::string& html, const std::string& pdfPath, std::string* error = nullptr);

// Shows the print preview of the document (modal).
void ShowReportPreview(const std::string& title, const std::string& html, QWidget* parent);

} // namespace tess
