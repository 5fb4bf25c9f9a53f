#pragma once

// Registers with the assistant the lookups its checks make into the app's own worksheets
// and files: the formula catalogue, the trip sheet's component reader and the user's file
// store. Called once when the app starts; again is harmless.
void installAgentLookups();
