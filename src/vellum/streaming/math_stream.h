#pragma once
// Closing a formula left open at the end of a streamed text.
#include <QString>
#include <optional>

namespace vellum {

struct OpenMathCompletion {
    QString completion;  // opener, content, one space, closer
    qsizetype start = 0; // index of the opener
    bool operator==(const OpenMathCompletion &o) const { return completion == o.completion && start == o.start; }
};

std::optional<OpenMathCompletion> completeOpenMath(const QString &text, bool dollarMath);
// The text without a trailing partial \begin{...} / \end{...} and then a trailing partial command.
QString withoutPartialTail(const QString &text);

} // namespace vellum
