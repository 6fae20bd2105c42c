#include "core/bridge.hpp"

namespace pixlore {

Bridge::Bridge(AppInfo info, Desktop& desktop, LocalFileScope& scope)
    : info_(std::move(info)), desktop_(desktop), scope_(scope) {}

HttpResponse Bridge::handle(const BridgeRequest& request) const {
  HttpResponse response;
  response.status = 404;
  response.contentType = "application/json";
  response.headers = {{"Access-Control-Allow-Origin", info_.pageOrigin},
                      {"Content-Type", response.contentType}};
  response.body = "{\"error\":\"" + request.command + ": not built yet\"}";
  return response;
}

}  // namespace pixlore
