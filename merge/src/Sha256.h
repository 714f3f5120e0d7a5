// Sha256Base64: the digest a Content-Security-Policy names an inline style or script by.
#pragma once

#include <string>
#include <string_view>

namespace merge {

// The SHA-256 digest of data, in base64, as a Content-Security-Policy names an inline script.
std::string Sha256Base64(std::string_view data);

}  // namespace merge
