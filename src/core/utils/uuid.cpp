/*
 * Gives Qt's random UUID as lower-case text without the braces.
 */
#include "core/utils/uuid.h"

#include <QUuid>

namespace uuid {
QString v4() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }
}  // namespace uuid
