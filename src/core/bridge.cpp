/*
 * Turns one page request into an HTTP answer. It strips a leading slash from the command, refuses
 * a foreign Origin, answers a preflight, and accepts only a POST of an offered command; it then
 * parses the body as a JSON object and passes it to runCommand. Every answer carries the page
 * origin in Access-Control-Allow-Origin. Every failure is a JSON object with one "error" message,
 * and its status comes from the command's ErrorKind.
 */
#include "core/bridge.hpp"

#include <nlohmann/json.hpp>

#include "core/bridge_commands.hpp"
#include "core/json_bytes.hpp"

namespace pixlore {
namespace {

using nlohmann::json;

constexpr std::string_view kJson = "application/json";

// InvalidArgument, Refused, NotFound and TooLarge get their own statuses; Io, Unsupported,
// Cancelled and any value not listed fall through to 500.
int statusFor(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::InvalidArgument:
      return 400;
    case ErrorKind::Refused:
      return 403;
    case ErrorKind::NotFound:
      return 404;
    case ErrorKind::TooLarge:
      return 413;
    case ErrorKind::Io:
    case ErrorKind::Unsupported:
    case ErrorKind::Cancelled:
      break;
  }
  return 500;
}

}  // namespace

Bridge::Bridge(AppInfo info, Desktop& desktop, LocalFileScope& scope, StartFolder start)
    : info_(std::move(info)), desktop_(desktop), scope_(scope), start_(std::move(start)) {}

HttpResponse Bridge::handle(const BridgeRequest& request) const {
  std::string_view command = request.command;
  // "/listFolder" and "listFolder" name the same command; only one slash is dropped.
  if (command.starts_with('/')) command.remove_prefix(1);
  const std::string name(command);

  const auto respond = [&](int status, std::string_view contentType, std::string body) {
    HttpResponse response;
    response.status = status;
    response.contentType = contentType;
    response.headers = {{"Access-Control-Allow-Origin", info_.pageOrigin}};
    response.body = std::move(body);
    return response;
  };
  // The one shape of every failure: {"error": "<message naming the request and the cause>"}.
  const auto failure = [&](int status, const std::string& message) {
    return respond(status, kJson, dumpJson({{"error", message}}));
  };

  // A request with no Origin header passes; only one whose Origin differs from the page origin
  // gets 403.
  if (request.origin && *request.origin != info_.pageOrigin) {
    return failure(403, name + ": refused: request from origin \"" + *request.origin + "\"");
  }
  // OPTIONS is answered before the method and command checks, so a preflight for any command name
  // gets 204 with an empty body.
  if (request.method == "OPTIONS") {
    HttpResponse response = respond(204, "text/plain; charset=utf-8", "");
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    response.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    return response;
  }
  if (request.method != "POST") {
    return failure(405, name + ": method " + request.method + " not allowed (use POST)");
  }
  if (!isOfferedCommand(name)) return failure(404, name + ": not allowed");

  // Path arguments may carry bytes that are not UTF-8 (see json_bytes.hpp).
  json args = json::object();
  // A body of only spaces, tabs or line breaks counts as an empty object.
  if (request.body.find_first_not_of(" \t\r\n") != std::string::npos) {
    std::optional<json> parsed = parseJsonBytes(request.body);
    // A body that does not parse and one that parses to an array, string or number both get 400.
    if (!parsed || !parsed->is_object()) {
      return failure(400, name + " failed: bad arguments: the body is not a JSON object");
    }
    args = std::move(*parsed);
  }

  Result<CommandAnswer> answer =
      runCommand(name, args, CommandContext{info_, desktop_, scope_, start_});
  if (!answer)
    return failure(statusFor(answer.error().kind), name + " failed: " + answer.error().message);
  // The content type comes from the handler: JSON, or octet-stream for readBytes.
  return respond(200, answer->contentType, std::move(answer->body));
}

}  // namespace pixlore
