// Terminal control characters in what the Handler and the Discovery server
// hold, and in a function file, reach the console escaped: an escape
// sequence, a window title (OSC) and a bell planted in every text that the
// device, payload-format and discovery commands print.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;

// An escape sequence that clears the screen, an OSC window title and a
// bell; and how the console shows them.
constexpr char kPlanted[] = "\x1b[2J\x1b]0;owned\x07";
constexpr char kShown[] = R"(\x1b[2J\x1b]0;owned\x07)";

std::string Planted(const std::string& text) { return text + kPlanted; }
std::string Shown(const std::string& text) { return text + kShown; }

// Line feeds and the tables' tabs are the tool's own (and a function's);
// every other control byte would reach the terminal raw.
void ExpectNoRawControls(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n' || b == '\t') continue;
    ASSERT_FALSE(b < 0x20 || b == 0x7f) << "raw control character " << static_cast<int>(b) << " in:\n" << text;
  }
}

class ControlCharacters : public NetworkKit {};

TEST_F(ControlCharacters, EveryPrintedTextIsShownEscaped) {
  ::handler::Device device = ABPDevice("test");
  device.set_app_id(Planted("test"));
  device.set_dev_id(Planted("test"));
  device.set_description(Planted("in the basement"));
  (*device.mutable_attributes())[Planted("floor")] = Planted("-1");
  ::handler::Device listed = ABPDevice(Planted("listed"));
  listed.set_description(Planted("second"));

  ::handler::Application app;
  app.set_app_id(kAppID);
  app.set_payload_format("custom");
  app.set_decoder(Planted("function Decoder(bytes, port) {\n\treturn {};\n}\r\n// fake\rline"));
  app.set_encoder(Planted("function Encoder(object, port) {\n\treturn [];\n}"));
  const std::string function_file = Planted("function Converter(decoded, port) {\n\treturn decoded;\n}");
  box.WriteFile("converter.js", function_file);

  ::discovery::Announcement announced = Announced("handler", Planted("evil"), Planted("127.0.0.1:1"));
  announced.set_service_version(Planted("v2"));
  announced.add_metadata()->set_app_id(Planted("app"));
  discovery.Add(announced);

  handler.calls.On("GetDevice", Answer::Reply(device));
  handler.calls.On("GetDevicesForApplication", Answer::Reply(DeviceListOf({ABPDevice("test"), listed})));
  handler.calls.On("GetApplication", Answer::Reply(app));
  handler.calls.On("SetApplication", Answer::Ok());
  StartHandler();

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"devices", "info", "test"},
       {"  Application ID: " + Shown("test") + "\n", "       Device ID: " + Shown("test") + "\n",
        "     Description: " + Shown("in the basement") + "\n", Shown("floor") + ": " + Shown("-1") + "\n"}},
      {{"devices", "list"}, {Shown("listed"), Shown("second")}},
      {{"applications", "pf"},
       {"function Decoder(bytes, port) {\n\treturn {};\n}\r\n// fake\\rline" + std::string(kShown) + "\n",
        "function Encoder(object, port) {\n\treturn [];\n}" + std::string(kShown) + "\n"}},
      {{"applications", "pf", "set", "converter", "converter.js"},
       {"function Converter(decoded, port) {\n\treturn decoded;\n}" + std::string(kShown) + "\n"}},
      {{"discover", "handlers", "--metadata"},
       {Shown("evil"), Shown("127.0.0.1:1"), R"(v2\x1b[2J\x1b]0;o... true)", "    " + Shown("app") + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& text : c.shown) EXPECT_THAT(r.out, HasSubstr(text));
    // The pf source keeps its CR LF line end; nothing else is raw.
    std::string out = r.out;
    for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.erase(at, 1);
    ExpectNoRawControls(out);
  }
  // The function file is stored as it is.
  ASSERT_EQ(handler.calls.CallsTo("SetApplication").size(), 1u);
  EXPECT_EQ(handler.calls.CallsTo("SetApplication")[0].Request<::handler::Application>().converter(), function_file);
}

}  // namespace
}  // namespace vyn::testing
