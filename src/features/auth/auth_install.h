#pragma once

// What the sign-in family gives the root view: the gate at "/" and "/auth_gate", and the
// sign-in, sign-up and account pages.
namespace AuthFamily {
void install();
}
