#pragma once

// What the home family gives the root view: the dashboard and the assistant's page.
namespace HomeFamily {
void install();
}
