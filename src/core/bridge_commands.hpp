#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "core/app_info.hpp"
#include "core/desktop.hpp"
#include "core/local_file_scope.hpp"
#include "core/result.hpp"
#include "core/start_folder.hpp"

namespace pixlore {

struct CommandContext {
  const AppInfo& info;
  Desktop& desktop;
  LocalFileScope& scope;
  const StartFolder& start;
};

// A command's answer body: JSON text, or raw bytes for readBytes.
struct CommandAnswer {
  std::string body;
  std::string_view contentType = "application/json";
};

// JSON text of a value; invalid UTF-8 is replaced (messages only: paths go as json_bytes.hpp says).
std::string dumpJson(const nlohmann::json& value);

// Whether the page may call this command at all.
bool isOfferedCommand(std::string_view command);

// Runs one offered host command with its JSON object of named arguments. Missing or mistyped
// arguments fail with ErrorKind::InvalidArgument.
Result<CommandAnswer> runCommand(std::string_view command, const nlohmann::json& args,
                                 const CommandContext& context);

}  // namespace pixlore
