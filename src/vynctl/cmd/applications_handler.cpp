// The current application's entry at the Handler: `applications pf` shows
// its payload format and functions, `pf set` changes them (a function from
// a file or typed on standard input, optionally tested by a dry run at the
// Handler before it is saved), `register` and `unregister` add it to and
// remove it from the Handler.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "utils/errors/errors.h"
#include "utils/files/read_file.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_records.h"
#include "vynctl/util/app.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/console.h"
#include "vynctl/util/input.h"

namespace vyn::cmd {
namespace {

// One payload function: its name on the command line, its field in the
// application record and the skeleton shown before it is typed in.
struct PayloadFunction {
  std::string_view name;
  std::string handler::Application::*field;
  std::string_view label;  // "decoder" in "Custom decoder function"
  std::string_view skeleton;
  std::string_view instruction;
};

constexpr std::string_view kDecoderSkeleton = R"(function Decoder(bytes, port) {
  // Decode an uplink message from a buffer
  // (array) of bytes to an object of fields.
  var decoded = {};

  // if (port === 1) decoded.led = bytes[0];

  return decoded;
})";

constexpr std::string_view kConverterSkeleton = R"(function Converter(decoded, port) {
  // Merge, split or otherwise
  // mutate decoded fields.
  var converted = decoded;

  // if (port === 1 && (converted.led === 0 || converted.led === 1)) {
  //   converted.led = Boolean(converted.led);
  // }

  return converted;
})";

constexpr std::string_view kValidatorSkeleton = R"(function Validator(converted, port) {
  // Return false if the decoded, converted
  // message is invalid and should be dropped.

  // if (port === 1 && typeof converted.led !== 'boolean') {
  //   return false;
  // }

  return true;
})";

constexpr std::string_view kEncoderSkeleton = R"(function Encoder(object, port) {
  // Encode downlink messages sent as
  // object to an array or buffer of bytes.
  var bytes = [];

  // if (port === 1) bytes[0] = object.led ? 1 : 0;

  return bytes;
})";

const PayloadFunction kFunctions[] = {
    {"decoder", &handler::Application::Decoder, "decoder", kDecoderSkeleton,
     "########## Write your Decoder here and end with Ctrl+D (EOF):"},
    {"converter", &handler::Application::Converter, "converter", kConverterSkeleton,
     "########## Write your Converter here and end with Ctrl+D (EOF):"},
    {"validator", &handler::Application::Validator, "validator", kValidatorSkeleton,
     "########## Write your Validator here and end with Ctrl+D (EOF):"},
    {"encoder", &handler::Application::Encoder, "encoder", kEncoderSkeleton,
     "########## Write your Encoder here and end with Ctrl+D (EOF):"},
};

const PayloadFunction* FindFunction(std::string_view name) {
  for (const PayloadFunction& f : kFunctions) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string Trimmed(std::string_view text) {
  const auto blank = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Reads standard input to its end, without surrounding white space, and at
// most as much as a function file may hold. On a terminal the end is a
// typed Ctrl+D; the input is made readable again afterwards so that the
// questions that follow still get their answers.
std::string ReadFunction(const log::Logger& logger) {
  std::istream& in = util::Stdin();
  std::string text;
  char chunk[8192];
  // A short read is the end: reading on after it would wait on a terminal
  // for the answers that follow the typed Ctrl+D.
  for (std::streamsize n = sizeof chunk; n == sizeof chunk;) {
    n = in.rdbuf()->sgetn(chunk, sizeof chunk);
    if (n <= 0) break;
    if (static_cast<size_t>(n) > files::kMaxFileSize - text.size()) {
      log::Fatal(logger, "Could not read function from STDIN.",
                 errors::New("the function is longer than " + std::to_string(files::kMaxFileSize) + " bytes"));
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  // Reading through the stream buffer leaves the stream's own state alone;
  // a failed read shows on the C stream beneath it.
  if (in.bad() || std::ferror(stdin)) {
    log::Fatal(logger, "Could not read function from STDIN.", errors::New("read error"));
  }
  in.clear();
  std::clearerr(stdin);
  return Trimmed(text);
}

// Asks whether to test the function just typed. An empty answer means yes;
// the end of input, or input that is no terminal (the function itself was
// read from it to its end), means no, so that a piped function is saved
// rather than lost to a test that cannot read its payload.
bool WantsTest() {
  std::cout << "\nDo you want to test the payload format? (Y/n)\n" << std::flush;
  if (!isatty(STDIN_FILENO)) return false;
  Result<util::InputLine> line = util::ReadLine(util::Stdin());
  if (!line.ok()) log::Fatal(ctx, "Could not read the answer", line.error());
  if (!line->finished && line->text.empty()) return false;
  const std::string word = util::AnswerWord(line->text);
  return word.empty() || word == "y" || word == "yes";
}

void TestDecoder(handlerclient::ManagerClient& manager, const handler::Application& app) {
  Result<std::vector<uint8_t>> payload = util::ReadPayload();
  if (!payload.ok()) log::Fatal(ctx, "Could not parse the payload", payload.error());
  Result<uint8_t> port = util::ReadPort();
  if (!port.ok()) log::Fatal(ctx, "Could not parse the port", port.error());
  Result<handler::DryUplinkResult> result = manager.DryUplink(*payload, app, *port);
  if (!result.ok()) log::Fatal(ctx, "Could not set the payload function", result.error());
  if (!result->GetValid()) log::Fatal(ctx, "Could not set the payload function: Invalid result");
  ctx->Infof("Function tested successfully. Object returned by the converter: %s", result->GetFields());
}

void TestEncoder(handlerclient::ManagerClient& manager, const handler::Application& app) {
  auto fields = util::ReadFields();
  if (!fields.ok()) log::Fatal(ctx, "Could not parse the fields", fields.error());
  Result<uint8_t> port = util::ReadPort();
  if (!port.ok()) log::Fatal(ctx, "Could not parse the port", port.error());
  Result<handler::DryDownlinkResult> result = manager.DryDownlinkWithFields(*fields, app, *port);
  if (!result.ok()) log::Fatal(ctx, "Could not set the payload function", result.error());
  ctx->Infof("Function tested successfully. Encoded message: %v", result->GetPayload());
}

void PayloadFormatRun(Invocation&) {
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  Result<handler::Application> app = manager->GetApplication(app_id);
  if (!app.ok()) log::Fatal(ctx, "Could not get application.", app.error());
  ctx->Info("Found application");
  if (app->GetPayloadFormat() == "custom") {
    for (const PayloadFunction& f : kFunctions) {
      const std::string& source = (*app).*f.field;
      if (source.empty()) {
        ctx->Infof("No custom %s function", f.label);
        continue;
      }
      ctx->Infof("Custom %s function", f.label);
      // Any collaborator can store a function: its control characters are
      // shown escaped, its lines and indentation as they are.
      std::cout << format::EscapeControlCharactersKeepingLines(source) << "\n" << std::flush;
    }
  } else {
    ctx->Infof("Payload format set to %s", app->GetPayloadFormat());
  }
  util::CloseConn(conn);
}

void PayloadFormatSetRun(Invocation& c) {
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);

  handler::Application app;
  Result<handler::Application> existing = manager->GetApplication(app_id);
  if (existing.ok()) {
    // The record is written back whole: an answer for another application
    // would change that one.
    if (errors::Error err = CheckAnsweredApplication(*existing, app_id))
      log::Fatal(ctx, "Could not get existing application.", err);
    app = *existing;
  } else if (errors::IsNotFound(existing.error())) {
    app.AppID = app_id;
  } else {
    log::Fatal(ctx, "Could not get existing application.", existing.error());
  }

  const std::string& choice = c.args()[0];
  if (const PayloadFunction* f = FindFunction(choice)) {
    app.PayloadFormat = "custom";
    if (c.args().size() == 2) {
      const std::string& path = c.args()[1];
      // Any file that ends will do (a pipe, /dev/stdin, a FIFO, whose
      // opening waits for its writer), within the size limit of a file.
      Result<std::string> content = files::ReadFileToEnd(path);
      if (!content.ok()) log::Fatal(ctx, "Could not read function file", content.error());
      app.*f->field = *content;
      std::cout << format::Sprintf("\nFunction read from %s:\n\n%s\n", format::EscapeControlCharacters(path),
                                   format::EscapeControlCharactersKeepingLines(app.*f->field))
                << "\n" << std::flush;
    } else {
      std::cout << f->skeleton << "\n" << f->instruction << "\n" << std::flush;
      app.*f->field = ReadFunction(ctx);
      const bool testable = f->field == &handler::Application::Decoder || f->field == &handler::Application::Encoder;
      Result<bool> skip = c.flags().GetBool("skip-test");
      if (testable && !(skip.ok() && *skip) && WantsTest()) {
        if (f->field == &handler::Application::Decoder) {
          TestDecoder(*manager, app);
        } else {
          TestEncoder(*manager, app);
        }
      }
    }
  } else {
    app.PayloadFormat = choice;
  }

  if (errors::Error err = manager->SetApplication(app)) log::Fatal(ctx, "Could not update application", err);
  ctx->WithField("AppID", app_id)->Info("Updated application");
  util::CloseConn(conn);
}

void RegisterRun(Invocation&) {
  const std::string app_id = util::GetAppID(*ctx);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  if (errors::Error err = manager->RegisterApplication(app_id)) {
    log::Fatal(ctx, "Could not register application", err);
  }
  ctx->WithField("AppID", app_id)->Info("Registered application");
  util::CloseConn(conn);
}

void UnregisterRun(Invocation&) {
  const std::string app_id = util::GetAppID(*ctx);
  if (!util::Confirm(format::Sprintf("Are you sure you want to unregister application %s?", app_id),
                     util::Stdin())) {
    ctx->Info("Not doing anything");
    return;
  }
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  if (errors::Error err = manager->DeleteApplication(app_id)) {
    log::Fatal(ctx, "Could not unregister application", err);
  }
  ctx->WithField("AppID", app_id)->Info("Unregistered application");
  util::CloseConn(conn);
}

}  // namespace

void RegisterApplicationsHandler(Tree& tree) {
  tree.Add("applications",
           {.use = "pf",
            .short_help = "Show the payload format",
            .long_help = "vynctl applications pf shows the payload format to handle\nbinary payload.",
            .example = "$ vynctl applications pf\n"
                       "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                       "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                       "  INFO Found application\n"
                       "  INFO Custom decoder function\n"
                       "function Decoder(bytes, port) {\n"
                       "  var decoded = {};\n"
                       "  if (port === 1) decoded.led = bytes[0];\n"
                       "  return decoded;\n"
                       "}\n"
                       "  INFO No custom converter function\n"
                       "  INFO No custom validator function\n"
                       "  INFO No custom encoder function\n",
            .args = ArgBounds{0, 0},
            .run = PayloadFormatRun});
  tree.Add("applications pf",
           {.use = "set [decoder/converter/validator/encoder/cayennelpp] [file.js]",
            .short_help = "Set payload format of an application",
            .long_help = "vynctl pf set can be used to get or set the payload format and functions of an application.\n"
                         "When using payload functions, you can load a file or provide them through stdin.",
            .example = "$ vynctl applications pf set decoder\n"
                       "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                       "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                       "function Decoder(bytes, port) {\n"
                       "  ...\n"
                       "}\n"
                       "########## Write your Decoder here and end with Ctrl+D (EOF):\n"
                       "function Decoder(bytes, port) {\n"
                       "  return { led: bytes[0] };\n"
                       "}\n\n"
                       "Do you want to test the payload format? (Y/n)\n"
                       "Y\n"
                       "Payload: 01\n"
                       "Port: 1\n"
                       "  INFO Function tested successfully. Object returned by the converter: {\"led\":1}\n"
                       "  INFO Updated application                      AppID=test\n",
            .flags = {{.name = "skip-test", .kind = FlagKind::Bool, .default_value = "false",
                       .help = "skip payload format test"}},
            .args = ArgBounds{1, 2},
            .run = PayloadFormatSetRun});
  tree.Add("applications",
           {.use = "register",
            .short_help = "Register this application with the handler",
            .long_help = "vynctl applications register can be used to register this application with the handler.",
            .example = "$ vynctl applications register\n"
                       "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                       "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                       "  INFO Registered application                   AppID=test\n",
            .args = ArgBounds{0, 0},
            .run = RegisterRun});
  tree.Add("applications",
           {.use = "unregister",
            .short_help = "Unregister this application from the handler",
            .long_help = "vynctl unregister can be used to unregister this application from the handler.",
            .example = "$ vynctl applications unregister\n"
                       "Are you sure you want to unregister application test?\n"
                       "> yes\n"
                       "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
                       "  INFO Connecting with Handler...               Handler=eu.vynmesh.net:1904\n"
                       "  INFO Unregistered application                 AppID=test\n",
            .args = ArgBounds{0, 0},
            .run = UnregisterRun});
}

}  // namespace vyn::cmd
