/*
 * Holds the table of commands the page may call, with their handlers. Each handler takes typed
 * arguments from the JSON object, calls the scope-checked file services or the desktop, and turns
 * the outcome into a CommandAnswer; errors pass through as Result errors that the bridge maps to
 * statuses. Paths go out through jsonBytes so their bytes survive, while other values go through
 * dumpJson, which replaces invalid UTF-8. pickFolder is the command here that widens the scope, by
 * granting the folder the user chose.
 */
#include "core/bridge_commands.hpp"

#include <algorithm>
#include <array>

#include "core/host_services.hpp"
#include "core/json_bytes.hpp"
#include "core/path_text.hpp"
#include "core/utf8.hpp"

namespace pixlore {
namespace {

using nlohmann::json;
using Handler = Result<CommandAnswer> (*)(const json& args, const CommandContext& context);

// A missing argument and one of another JSON type both fail with InvalidArgument naming the
// argument.
Result<std::string> stringArg(const json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    return fail(ErrorKind::InvalidArgument,
                std::string("bad arguments: \"") + name + "\" must be a string");
  }
  return it->get<std::string>();
}

// Any JSON value serialized through dumpJson, so invalid UTF-8 in it is replaced rather than
// thrown on.
Result<CommandAnswer> value(const json& value) { return CommandAnswer{dumpJson(value)}; }

// A path the page may hand back: its bytes kept.
Result<CommandAnswer> pathValue(std::string_view path) { return CommandAnswer{jsonBytes(path)}; }

// A void result answers null, any other is serialized; an error is passed on unchanged.
template <class T>
Result<CommandAnswer> jsonAnswer(Result<T> result) {
  if (!result) return std::unexpected(result.error());
  if constexpr (std::is_void_v<T>) {
    return value(nullptr);
  } else {
    return value(*result);
  }
}

// Written directly: a folder of 100,000 photos answers in a fraction of the time a JSON tree
// takes. The folder's part of every path is sent once, and the page joins it to each name: it
// would otherwise be most of the answer's bytes. Names keep their bytes (see json_bytes.hpp).
std::string listingJson(const FolderNames& listed) {
  // Reserve estimate: each name plus two quotes and a comma, and the prefix plus the fixed text;
  // 10,000 names of 14 bytes give 170,000 bytes plus the prefix and 24. Escaped names can exceed
  // it, which only costs a regrowth.
  std::size_t size = listed.prefix.size() + 24;
  for (const std::string& name : listed.names) size += name.size() + 3;
  std::string out;
  out.reserve(size);
  out += "{\"prefix\":";
  appendJsonBytes(out, listed.prefix);
  out += ",\"names\":[";
  // A comma goes before every name but the first.
  bool first = true;
  for (const std::string& name : listed.names) {
    if (!first) out += ',';
    first = false;
    appendJsonBytes(out, name);
  }
  out += "]}";
  return out;
}

Result<CommandAnswer> doListFolder(const json& args, const CommandContext& context) {
  Result<std::string> path = stringArg(args, "path");
  if (!path) return std::unexpected(path.error());
  // The scope decides the path: one outside every granted folder fails here and its error is
  // passed on.
  Result<FolderNames> listed = listFolderNames(context.scope, *path);
  if (!listed) return std::unexpected(listed.error());
  return CommandAnswer{listingJson(*listed)};
}

Result<CommandAnswer> doReadText(const json& args, const CommandContext& context) {
  Result<std::string> path = stringArg(args, "path");
  if (!path) return std::unexpected(path.error());
  return jsonAnswer(readText(context.scope, *path));
}

Result<CommandAnswer> doReadBytes(const json& args, const CommandContext& context) {
  Result<std::string> path = stringArg(args, "path");
  if (!path) return std::unexpected(path.error());
  Result<std::string> bytes = readBytes(context.scope, *path);
  if (!bytes) return std::unexpected(bytes.error());
  // The file's bytes are the body as they are, with no JSON wrapping or escaping.
  return CommandAnswer{std::move(*bytes), "application/octet-stream"};
}

Result<CommandAnswer> doWriteText(const json& args, const CommandContext& context) {
  Result<std::string> path = stringArg(args, "path");
  if (!path) return std::unexpected(path.error());
  Result<std::string> contents = stringArg(args, "contents");
  if (!contents) return std::unexpected(contents.error());
  // Surrogates stand for bytes in paths only: written text is UTF-8.
  if (!isValidUtf8(*contents)) {
    return fail(ErrorKind::InvalidArgument,
                "bad arguments: \"contents\" holds unpaired surrogates");
  }
  return jsonAnswer(writeText(context.scope, *path, *contents));
}

Result<CommandAnswer> doCopyFileTo(const json& args, const CommandContext& context) {
  Result<std::string> source = stringArg(args, "source");
  if (!source) return std::unexpected(source.error());
  Result<std::string> target = stringArg(args, "target");
  if (!target) return std::unexpected(target.error());
  return jsonAnswer(copyFileTo(context.scope, *source, *target));
}

Result<CommandAnswer> doPickFolder(const json& args, const CommandContext& context) {
  std::string start;
  // An absent and a null defaultPath both leave the start folder empty.
  if (const auto it = args.find("defaultPath"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) {
      return fail(ErrorKind::InvalidArgument,
                  "bad arguments: \"defaultPath\" must be a string or null");
    }
    start = it->get<std::string>();
  }
  Result<std::optional<std::string>> chosen = context.desktop.pickFolder(start);
  if (!chosen) return std::unexpected(chosen.error());
  // A cancelled picker answers null and grants nothing.
  if (!*chosen) return value(nullptr);
  // From now on the file services and local-file URLs reach the folder, through its handle.
  if (Result<void> granted = context.scope.grantFolder(**chosen); !granted) {
    return std::unexpected(granted.error());
  }
  return pathValue(**chosen);
}

Result<CommandAnswer> doOpenWithDefaultApp(const json& args, const CommandContext& context) {
  Result<std::string> path = stringArg(args, "path");
  if (!path) return std::unexpected(path.error());
  // An empty path is refused before any path check or lookup.
  if (path->empty()) return fail(ErrorKind::InvalidArgument, "bad arguments: empty \"path\"");
  // A granted folder opens in the file manager; a file directly in one opens in the default
  // application for the image type its content shows, whatever its name says.
  if (Result<void> ok = checkFilePath(*path); !ok) return std::unexpected(ok.error());
  Result<ScopedPath> located = context.scope.locate(*path);
  if (!located) return std::unexpected(located.error());
  // An empty name from locate means the path is a granted folder itself, so it opens as a
  // directory.
  if (located->name.empty()) {
    return jsonAnswer(context.desktop.openWithDefaultApp(*path, "inode/directory"));
  }
  // The type comes from the file's content through the scope, not from its extension.
  Result<std::string> type = imageTypeOf(context.scope, *path);
  if (!type) return std::unexpected(type.error());
  return jsonAnswer(context.desktop.openWithDefaultApp(*path, *type));
}

Result<CommandAnswer> doGetDocumentsFolder(const json&, const CommandContext& context) {
  return pathValue(context.desktop.documentsFolder());
}

// The folder named on the command line: null without one, else its path or why it can't open.
Result<CommandAnswer> doGetStartFolder(const json&, const CommandContext& context) {
  const StartFolder& start = context.start;
  // Three answer shapes: {"path": ...} when a start folder opened, null when none was given, else
  // {"given", "problem"}.
  if (start.path) return CommandAnswer{"{\"path\":" + jsonBytes(*start.path) + "}"};
  if (start.given.empty()) return value(nullptr);
  return value({{"given", start.given}, {"problem", start.problem}});
}

Result<CommandAnswer> doGetName(const json&, const CommandContext& context) {
  return value(context.info.name);
}

Result<CommandAnswer> doGetVersion(const json&, const CommandContext& context) {
  return value(context.info.version);
}

Result<CommandAnswer> doGetOsType(const json&, const CommandContext&) { return value(osType()); }
Result<CommandAnswer> doGetPlatform(const json&, const CommandContext&) {
  return value(platform());
}
Result<CommandAnswer> doGetOsVersion(const json&, const CommandContext&) {
  return value(osVersion());
}
Result<CommandAnswer> doGetArch(const json&, const CommandContext&) { return value(arch()); }
Result<CommandAnswer> doGetTempDir(const json&, const CommandContext&) {
  return pathValue(tempDir());
}

// The array size must match the entry count; lookups scan it in order.
constexpr std::array<std::pair<std::string_view, Handler>, 16> kCommands{{
    {"listFolder", doListFolder},
    {"readText", doReadText},
    {"readBytes", doReadBytes},
    {"writeText", doWriteText},
    {"copyFileTo", doCopyFileTo},
    {"pickFolder", doPickFolder},
    {"openWithDefaultApp", doOpenWithDefaultApp},
    {"getOsType", doGetOsType},
    {"getDocumentsFolder", doGetDocumentsFolder},
    {"getStartFolder", doGetStartFolder},
    {"getName", doGetName},
    {"getVersion", doGetVersion},
    {"getPlatform", doGetPlatform},
    {"getOsVersion", doGetOsVersion},
    {"getArch", doGetArch},
    {"getTempDir", doGetTempDir},
}};

// Linear search by exact name; an unknown name gives nullptr.
Handler findHandler(std::string_view command) {
  const auto it =
      std::ranges::find(kCommands, command, &std::pair<std::string_view, Handler>::first);
  return it == kCommands.end() ? nullptr : it->second;
}

}  // namespace

std::string dumpJson(const json& value) {
  // Compact output (-1), no ASCII-only escaping, and invalid UTF-8 replaced instead of throwing.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool isOfferedCommand(std::string_view command) { return findHandler(command) != nullptr; }

Result<CommandAnswer> runCommand(std::string_view command, const json& args,
                                 const CommandContext& context) {
  const Handler handler = findHandler(command);
  // Refused maps to 403 in the bridge, though the bridge already answers 404 for names not offered
  // before reaching here.
  if (!handler) return fail(ErrorKind::Refused, "not allowed");
  return handler(args, context);
}

}  // namespace pixlore
