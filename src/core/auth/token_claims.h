#pragma once

#include "core/platform/cloud_session.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

// The claims of an ID token: what the client decoded, or else the token's own middle
// part (base64url JSON). A token that is not three dot-separated parts, or whose
// middle part is not a JSON object, gives an empty object. Never throws.
Json tokenClaims(const IdTokenResult& result);
// The sign-in provider ("password", "google.com", ...): the client's, or the claims'
// "firebase"."sign_in_provider"; none when neither has one.
std::optional<QString> tokenSignInProvider(const IdTokenResult& result);
// Whether a claim is the boolean true (a text "true" or the number 1 does not count).
bool claimIsTrue(const Json& claims, const char* name);
