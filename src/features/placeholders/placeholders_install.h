#pragma once

// What the placeholder family gives the root view: the pages of tiles that have no screen yet.
namespace PlaceholdersFamily {
void install();
}
