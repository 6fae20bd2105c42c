#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pixlore::embed {

// The inline text of each <script> element of an HTML page, in document order
// (empty for a script that only has a src).
std::vector<std::string> inlineScripts(std::string_view html);

// The policy source expression "'sha256-<base64>'" of one script's text, hashed as the web
// view sees it: the HTML parser turns CR LF and lone CR into LF first.
std::string hashSource(std::string_view scriptText);

// hashSource of every inline script of the page.
std::vector<std::string> scriptHashes(std::string_view html);

}  // namespace pixlore::embed
