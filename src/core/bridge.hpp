#pragma once

#include <optional>
#include <string>

#include "core/app_info.hpp"
#include "core/desktop.hpp"
#include "core/http.hpp"
#include "core/local_file_scope.hpp"
#include "core/start_folder.hpp"

namespace pixlore {

struct BridgeRequest {
  std::string method;                 // "POST", "OPTIONS", ...
  std::string command;                // "listFolder" (a leading "/" is ignored)
  std::string body;                   // JSON object of named arguments; empty means {}
  std::optional<std::string> origin;  // the Origin header, when the request has one
};

// Answers the page's host requests ("ipc://localhost/<command>"). Safe to call from several
// worker threads at once.
class Bridge {
 public:
  Bridge(AppInfo info, Desktop& desktop, LocalFileScope& scope, StartFolder start = {});
  HttpResponse handle(const BridgeRequest& request) const;

 private:
  AppInfo info_;
  Desktop& desktop_;
  LocalFileScope& scope_;
  StartFolder start_;
};

}  // namespace pixlore
