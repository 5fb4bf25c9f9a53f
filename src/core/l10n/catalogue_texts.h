#pragma once

// Points the texts of the parts built below the catalogue (guest wall, routing,
// brand tagline) at the message catalogue, so they follow the chosen language.
void installCatalogueTexts();
