#pragma once

#include <QString>

// Decimal digits plus one, worked on the text so that any number of digits is fine, and
// padded to the length they had: "0099" gives "0100", "9" gives "10". Serial numbers and
// file numbers count up this way.
QString digitsPlusOne(const QString& digits);
