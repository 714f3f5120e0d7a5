// The fleet page's style and script: the only ones it runs (the Content-Security-Policy names
// each by its SHA-256 digest, so that no other style or script, nor any inline handler, can run).
#pragma once

namespace merge {

extern const char kPageStyle[];
extern const char kPageScript[];

}  // namespace merge
