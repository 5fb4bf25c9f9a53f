#pragma once

// What the academy family gives the root view. The academy's screens register on the
// deferred route "/academy" here once they exist; for now the family offers its catalogue.
namespace AcademyFamily {
void install();
}
