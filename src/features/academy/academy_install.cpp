#include "features/academy/academy_install.h"

namespace AcademyFamily {

void install() {}

}  // namespace AcademyFamily
