#pragma once

// What the conversions family gives the root view: the unit converter and its tool guide.
namespace ConversionsFamily {
void install();
}
