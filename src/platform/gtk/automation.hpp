#pragma once

#include <webkit2/webkit2.h>

#include <span>

#include "core/app_info.hpp"

// WebDriver automation of the main window. Only the test build offers it (CMake option
// PIXLORE_AUTOMATION picks automation_on.cpp); the released program takes only a folder.
namespace pixlore::gtk::automation {

// Whether this start was asked to be driven by WebDriver ("--automation").
bool requested(std::span<char* const> args);

// Lets a WebDriver session drive `*mainView`, the view created with is-controlled-by-automation.
void allow(WebKitWebContext* context, const AppInfo& info, WebKitWebView* const* mainView);

// Settings that help tests (the page's console on standard output).
void tuneSettings(WebKitSettings* settings);

// Reports on standard output when the view's page has finished loading, with the wall-clock
// time in milliseconds ("pixlore-test: page loaded <ms>"), for start-up benchmarks.
void reportPageLoads(WebKitWebView* view);

}  // namespace pixlore::gtk::automation
