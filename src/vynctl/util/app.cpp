/*
 * Finds the application that a command works on, and records a new choice. Both getters try the
 * setting first and open the application file only when it is empty, then validate whichever text
 * they got, so a malformed value is refused from either source. In the getters each Fatal is
 * followed by a return, giving an empty or zero result when the logger does not end the run.
 */
#include "vynctl/util/app.h"

#include "api/validation.h"
#include "vynctl/util/data.h"
#include "vynctl/util/settings.h"

namespace vyn::util {
namespace {

constexpr const char* kAppFile = "app";

// The text under `key` of the application file; nullopt when there is none.
std::optional<std::string> FileText(const char* key) {
  DataMap data = ReadData(kAppFile);
  auto it = data.find(key);
  // A value that YAML types as something else, such as an unquoted 12, counts as absent.
  if (it == data.end() || !IsText(it->second)) return std::nullopt;
  return it->second.Scalar();
}

}  // namespace

std::string GetAppID(log::Interface& logger) {
  std::string id = GetString(setting::kAppID);
  if (id.empty()) {
    auto from_file = FileText("id");
    if (!from_file) {
      logger.Fatal("Invalid appID in config file.");
      return "";
    }
    id = *from_file;
  }
  // Reached by an empty text in the file, which gets a different message from no text at all.
  if (id.empty()) {
    logger.Fatal(
        "Missing Application ID. You should select an application to use with \"vynctl "
        "applications select\"");
    return "";
  }
  if (auto err = api::NotEmptyAndValidID(id, "Application ID")) {
    logger.Fatal(err.Text());
    return "";
  }
  return id;
}

types::AppEUI GetAppEUI(log::Interface& logger) {
  std::string text = GetString(setting::kAppEUI);
  if (text.empty()) {
    auto from_file = FileText("eui");
    if (!from_file) {
      logger.Fatal("Invalid AppEUI in config file");
      return {};
    }
    text = *from_file;
  }
  if (text.empty()) {
    logger.Fatal(
        "Missing AppEUI. You should select an application to use with \"vynctl applications "
        "select\"");
    return {};
  }
  auto eui = types::ParseAppEUI(text);
  if (!eui.ok()) {
    logger.WithError(eui.error())->Fatal("Invalid AppEUI");
    return {};
  }
  return *eui;
}

void SetApp(log::Interface& logger, const std::string& app_id, const types::AppEUI& app_eui) {
  // Read first so that the other keys are written back with the two new values.
  DataMap data = ReadData(kAppFile);
  data["id"] = YAML::Node(app_id);
  data["eui"] = YAML::Node(app_eui.String());
  if (auto err = WriteData(kAppFile, data)) {
    logger.WithError(err)->Fatal("Could not save app preference");
  }
}

}  // namespace vyn::util
