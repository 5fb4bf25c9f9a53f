#pragma once

#include <QString>
#include <exception>

// The short text of a caught failure, for the debug console and error records:
// the exception's message, or "unknown error" for anything that is not a std::exception.
QString errorText(std::exception_ptr error);
// The same for the exception being handled (call inside a catch block).
inline QString currentErrorText() { return errorText(std::current_exception()); }
