#pragma once

#include <QString>

namespace uuid {
// A random version-4 UUID in lower-case 8-4-4-4-12 form.
QString v4();
}  // namespace uuid
