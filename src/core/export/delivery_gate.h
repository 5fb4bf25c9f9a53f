#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// Checks a file before it is offered to the user, so that a file that would not open is
// never delivered: PDF files and the Office packages (XLSX, DOCX, PPTX) are opened and
// their parts parsed strictly; other files pass unless they are empty. The answer is the
// first problem found, a short lower-case English text, or none when the file passes.
class DeliveryGate {
 public:
  // A relationship target whose percent escapes do not decode.
  struct BadTarget : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
  };

  // Only the name's extension is used. Never throws: a relationship target with a malformed
  // escape is a problem like the others ("...is not well-formed...").
  static std::optional<QString> problemWith(const QString& fileName, const QByteArray& bytes);
  static std::optional<QString> pdfProblem(const QByteArray& bytes);
  static std::optional<QString> officeProblem(const QByteArray& bytes);

  // The package path a relationship target names, from the folder of the part that holds
  // the relationship ("xl/worksheets/", "" for the package root): the target up to its
  // first "#", percent-decoded, from the root when it starts with "/", with "." and ".."
  // segments worked out. Reads nothing. Throws BadTarget for "%" without two hex digits.
  static QString resolve(const QString& folder, const QString& target);
  // The same for readers, which take a malformed escape as it stands.
  static QString resolveLenient(const QString& folder, const QString& target);
};
