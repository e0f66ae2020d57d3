// `applications pf`, `pf set`, `register` and `unregister` against the
// fake Handler: what is shown, the application record that is saved, the
// test of a typed function by a dry run, and the confirmation.
#include "testing/network/kit.h"

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Typed or piped by the tests below and compared byte for byte with what is saved. It has no white
// space at either end, so the trimmed input must equal it exactly.
constexpr char kDecoder[] = "function Decoder(bytes, port) { return { led: bytes[0] }; }";
constexpr char kEncoder[] = "function Encoder(object, port) { return [object.led ? 1 : 0]; }";

::handler::Application CustomApplication() {
  ::handler::Application app;
  // The base record of the tests. Converter and encoder stay unset so that the show has both kinds
  // of line to print; the set tests copy this record and change one field to get the record they
  // expect.
  app.set_app_id(kAppID);
  app.set_payload_format("custom");
  app.set_decoder("function Decoder(b, p) { return {}; }");
  app.set_validator("function Validator(c, p) { return true; }");
  return app;
}

// A console line of level INFO without fields: the message is padded to
// 40 columns.
std::string InfoLine(const std::string& message) {
  // "Found application" has 17 characters and gets 23 spaces. The size check matters because
  // resize would cut a message longer than 40 down to 40.
  std::string padded = message;
  if (padded.size() < 40) padded.resize(40, ' ');
  return "  INFO " + padded + "\n";
}

class PayloadFormat : public NetworkKit {
 protected:
  // Gives the tests a lookup and a save that succeed. A test that needs another answer calls On
  // again for the same method, and the later answer counts. ClearCalls is expected to drop the
  // recorded calls but keep these answers, since the loops below rely on them in each round.
  void SetUp() override {
    handler.calls.On("GetApplication", Answer::Reply(CustomApplication()));
    handler.calls.On("SetApplication", Answer::Ok());
    StartHandler();
  }
  // The one application record saved by the run.
  ::handler::Application Saved() {
    // A second save, or none, fails the test through the count. EXPECT is used because ASSERT
    // can't stand in a function that returns a value; hence the early return of an empty record,
    // which keeps sets[0] from being read out of range. A test with several runs must call
    // ClearCalls between them, or the earlier saves are counted too.
    std::vector<RecordedCall> sets = handler.calls.CallsTo("SetApplication");
    EXPECT_EQ(sets.size(), 1u);
    if (sets.empty()) return {};
    return sets[0].Request<::handler::Application>();
  }
};

// The expected text is one unbroken string, so it fixes the order decoder, converter, validator,
// encoder and allows nothing in between. The function sources stand there without level or
// padding, and an unset function still gets its own line.
TEST_F(PayloadFormat, ShowsTheCustomFunctionsInOrder) {
  RunResult r = Run({"applications", "pf"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string expected_tail = InfoLine("Found application") + InfoLine("Custom decoder function") +
                                    "function Decoder(b, p) { return {}; }\n" +
                                    InfoLine("No custom converter function") + InfoLine("Custom validator function") +
                                    "function Validator(c, p) { return true; }\n" +
                                    InfoLine("No custom encoder function");
  EXPECT_THAT(r.out, HasSubstr(expected_tail));
  // Asserted before the call is indexed, because an empty list would make [0] invalid.
  ASSERT_EQ(handler.calls.CallsTo("GetApplication").size(), 1u);
  EXPECT_EQ(handler.calls.CallsTo("GetApplication")[0].Request<::handler::ApplicationIdentifier>().app_id(), kAppID);
}

// The record still holds a decoder and a validator here. That the word "function" is missing from
// the output shows that stored functions are ignored once the format is not "custom".
TEST_F(PayloadFormat, ShowsAnotherFormatByName) {
  struct Case {
    std::string format;
    std::string line;
  };
  // The second message ends in a space and has 22 characters, so its line is padded with 18 more;
  // the first has 32 and gets 8.
  const Case cases[] = {
      {"cayennelpp", InfoLine("Payload format set to cayennelpp")},
      {"", InfoLine("Payload format set to ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ::handler::Application app = CustomApplication();
    app.set_payload_format(c.format);
    // Takes the place of the answer from SetUp, and of the one from the round before.
    handler.calls.On("GetApplication", Answer::Reply(app));
    RunResult r = Run({"applications", "pf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(InfoLine("Found application") + c.line));
    EXPECT_THAT(r.out, Not(HasSubstr("function")));
  }
}

// For the show, an unknown application is an error with status 1. `pf set` treats the same status
// code differently: there it begins with an empty record.
TEST_F(PayloadFormat, FailuresOfTheShow) {
  handler.calls.On("GetApplication", Answer::Error(grpc::StatusCode::NOT_FOUND, "application not found"));
  RunResult r = Run({"applications", "pf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not get application."));
  // One argument too many. Output and error text are joined because the test does not care on
  // which of the two the usage error appears.
  r = Run({"applications", "pf", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out + r.err, HasSubstr("Invalid number of arguments"));
}

// "Decoder" with a capital letter is taken as the name of a format, not as the function `decoder`,
// so matching of function names depends on case. With a format name, neither the file argument nor
// the standard input has an effect.
TEST_F(PayloadFormat, AFormatNameIsStoredAsGivenAndTheFunctionsStay) {
  for (const std::string format : {"cayennelpp", "Decoder"}) {
    SCOPED_TRACE(format);
    // Saved() expects a single save, so the record of the previous round has to go first.
    handler.calls.ClearCalls();
    RunResult r = Run({"applications", "pf", "set", format, "ignored.js"}, {.stdin_text = "never read"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ::handler::Application want = CustomApplication();
    want.set_payload_format(format);
    // The serialised bytes cover the whole record. A decoder or validator dropped while the format
    // is changed would fail here, not just a wrong format.
    EXPECT_EQ(Saved().SerializeAsString(), want.SerializeAsString());
    // The message has 19 characters, is padded to 40, and one more space separates it from the
    // first field.
    EXPECT_THAT(r.out, HasSubstr("Updated application                      AppID=test\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Write your")));
  }
}

// A function read from a file keeps its leading newline, its indentation and its trailing blank
// lines, unlike one that comes from standard input, which is trimmed. The payload format stays
// "custom" and just the converter changes.
TEST_F(PayloadFormat, AFunctionFileIsStoredExactlyWithoutATest) {
  const std::string content = "\n  function Converter(decoded, port) { return decoded; }\n\n";
  box.WriteFile("converter.js", content);
  const std::string path = (box.Root() / "converter.js").string();
  RunResult r = Run({"applications", "pf", "set", "converter", path});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ::handler::Application want = CustomApplication();
  want.set_converter(content);
  EXPECT_EQ(Saved().SerializeAsString(), want.SerializeAsString());
  // The content is echoed between blank lines exactly as it was read, so its own newlines add to
  // those of the frame.
  EXPECT_THAT(r.out, HasSubstr("\nFunction read from " + path + ":\n\n" + content + "\n\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Do you want to test")));

  // Without this the save of the first run would still be listed, and the check that an unreadable
  // file saves nothing would fail.
  handler.calls.ClearCalls();
  r = Run({"applications", "pf", "set", "decoder", (box.Root() / "missing.js").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not read function file"));
  EXPECT_THAT(handler.calls.CallsTo("SetApplication"), IsEmpty());
}

// Without a terminal the function ends with the input itself, so nothing is left to answer a
// question with and no dry run is made. The prompt to write the function is printed all the same.
// White space is stripped at both ends: "\n\t" in front and "\n\n" behind.
TEST_F(PayloadFormat, APipedFunctionIsTrimmedAndSavedUntested) {
  for (const std::string function : {"decoder", "converter"}) {
    SCOPED_TRACE(function);
    handler.calls.ClearCalls();
    RunResult r = Run({"applications", "pf", "set", function}, {.stdin_text = std::string("\n\t") + kDecoder + "\n\n"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ::handler::Application want = CustomApplication();
    // The argument alone decides which field is set. The decoder text is saved as converter in the
    // second round, although it declares a function named Decoder.
    if (function == "decoder") want.set_decoder(kDecoder);
    if (function == "converter") want.set_converter(kDecoder);
    EXPECT_EQ(Saved().SerializeAsString(), want.SerializeAsString());
    EXPECT_THAT(r.out, HasSubstr("########## Write your " + std::string(function == "decoder" ? "Decoder" : "Converter") +
                                 " here and end with Ctrl+D (EOF):\n"));
    EXPECT_THAT(handler.calls.CallsTo("DryUplink"), IsEmpty());
  }
}

// On a terminal the byte 0x04, which is Ctrl+D, ends the function text and leaves the input open
// for more lines: the answer, the payload in hex and the port. An empty line counts as yes, in
// keeping with the capital letter in "(Y/n)", and "YES" shows that case is ignored.
TEST_F(PayloadFormat, ATypedDecoderIsTestedWhenTheAnswerIsYesOrEmpty) {
  ::handler::DryUplinkResult result;
  result.set_fields(R"({"led":1})");
  result.set_valid(true);
  handler.calls.On("DryUplink", Answer::Reply(result));
  for (const std::string answer : {"y", "YES", ""}) {
    SCOPED_TRACE("answer '" + answer + "'");
    handler.calls.ClearCalls();
    RunResult r = Run({"applications", "pf", "set", "decoder"},
                      {.stdin_text = std::string(kDecoder) + "\n\x04" + answer + "\n01ff\n7\n", .terminal = true});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Do you want to test the payload format? (Y/n)\n"));
    EXPECT_THAT(r.out, HasSubstr("Function tested successfully. Object returned by the converter: {\"led\":1}"));
    std::vector<RecordedCall> runs = handler.calls.CallsTo("DryUplink");
    ASSERT_EQ(runs.size(), 1u);
    const auto& dry = runs[0].Request<::handler::DryUplinkMessage>();
    // The typed text "01ff" has to arrive as the two bytes 0x01 and 0xff, not as four characters.
    EXPECT_EQ(dry.payload(), std::string("\x01\xff", 2));
    EXPECT_EQ(dry.port(), 7u);
    ::handler::Application want = CustomApplication();
    want.set_decoder(kDecoder);
    // The dry run carries the whole application with the new decoder already in it, since the test
    // comes before the save. The record saved afterwards must be the same one.
    EXPECT_EQ(dry.app().SerializeAsString(), want.SerializeAsString());
    EXPECT_EQ(Saved().SerializeAsString(), want.SerializeAsString());
  }
}

// An encoder is tested the other way round: the tester types the fields as JSON and a port, and
// gets bytes back, shown as decimal numbers with spaces between them.
TEST_F(PayloadFormat, ATypedEncoderIsTestedWithFields) {
  ::handler::DryDownlinkResult result;
  // The length is given because the second byte is zero; without it the string would end after the
  // first byte.
  result.set_payload(std::string("\x01\x00", 2));
  handler.calls.On("DryDownlink", Answer::Reply(result));
  // The "yes" can follow \x04 in the same literal because y is no hex digit. An answer starting
  // with a to f would be read as part of the escape.
  RunResult r = Run({"applications", "pf", "set", "encoder"},
                    {.stdin_text = std::string(kEncoder) + "\n\x04yes\n{\"led\":true}\n1\n", .terminal = true});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Function tested successfully. Encoded message: [1 0]"));
  std::vector<RecordedCall> runs = handler.calls.CallsTo("DryDownlink");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Request<::handler::DryDownlinkMessage>().fields(), R"({"led":true})");
  EXPECT_EQ(runs[0].Request<::handler::DryDownlinkMessage>().port(), 1u);
  EXPECT_EQ(Saved().encoder(), kEncoder);
}

// Input that ends at the question means no, whereas an empty line means yes in the test of the
// typed decoder above. The function is saved in each of these cases, just without a dry run.
TEST_F(PayloadFormat, NoOrSkipTestSavesUntested) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string answer;
    // True as well when the input ends there, because the question is printed before the answer is
    // read.
    bool asked;
  };
  const Case cases[] = {
      {"answered no", {}, "n\n", true},
      {"skip-test", {"--skip-test"}, "", false},
      {"end of input at the question", {}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    std::vector<std::string> args = {"applications", "pf", "set", "decoder"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = Run(args, {.stdin_text = std::string(kDecoder) + "\n\x04" + c.answer, .terminal = true});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Do you want to test") != std::string::npos, c.asked);
    EXPECT_THAT(handler.calls.CallsTo("DryUplink"), IsEmpty());
    EXPECT_EQ(Saved().decoder(), kDecoder);
  }
}

// The function is saved after its test, so a failure at any step of the test must leave the
// application as it was. "012" is refused for its three digits, which make no whole bytes, and its
// input has no port line because the run ends there. 256 is one more than a byte can hold.
TEST_F(PayloadFormat, AFailedTestSavesNothing) {
  ::handler::DryUplinkResult invalid;
  invalid.set_valid(false);
  struct Case {
    const char* name;
    Answer dry_run;
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"invalid result", Answer::Reply(invalid), "y\n01\n1\n", "Could not set the payload function: Invalid result"},
      {"dry run refused", Answer::Error(grpc::StatusCode::INVALID_ARGUMENT, "syntax error"), "y\n01\n1\n",
       "Could not set the payload function"},
      {"odd payload", Answer::Reply(invalid), "y\n012\n", "Could not parse the payload"},
      {"port too big", Answer::Reply(invalid), "y\n01\n256\n", "Could not parse the port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    // Set anew in each round, as the answer of the previous case would otherwise stay in force.
    handler.calls.On("DryUplink", c.dry_run);
    RunResult r = Run({"applications", "pf", "set", "decoder"},
                      {.stdin_text = std::string(kDecoder) + "\n\x04" + c.input, .terminal = true});
    EXPECT_EQ(r.status, 1);
    // The text expected for the refused dry run is also the start of the one for the invalid
    // result, so that case checks the common part alone.
    EXPECT_THAT(r.out, HasSubstr(c.message));
    EXPECT_THAT(handler.calls.CallsTo("SetApplication"), IsEmpty());
  }
}

// NOT_FOUND is the one lookup failure shown here that does not stop the command. The record is
// then built from nothing, so the command itself must fill in the application ID; no decoder or
// validator may appear in it.
TEST_F(PayloadFormat, AnApplicationTheHandlerDoesNotKnowStartsEmpty) {
  handler.calls.On("GetApplication", Answer::Error(grpc::StatusCode::NOT_FOUND, "application not known"));
  RunResult r = Run({"applications", "pf", "set", "cayennelpp"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ::handler::Application want;
  want.set_app_id(kAppID);
  want.set_payload_format("cayennelpp");
  EXPECT_EQ(Saved().SerializeAsString(), want.SerializeAsString());
}

// Any other status ends the run with status 1, and the command goes by the status code rather than
// by the text of the error.
TEST_F(PayloadFormat, OtherLookupAndSaveFailures) {
  struct Case {
    const char* name;
    Answer get;
    Answer set;
    std::string message;
  };
  const Case cases[] = {
      // The text says "not found", the kind does not: it is no missing application.
      {"refused lookup", Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "rights not found"), Answer::Ok(),
       "Could not get existing application."},
      {"refused save", Answer::Reply(CustomApplication()), Answer::Error(grpc::StatusCode::UNAVAILABLE, "busy"),
       "Could not update application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    // Both answers are set in each round: the second case needs the lookup to succeed again after
    // the first has made it fail.
    handler.calls.On("GetApplication", c.get);
    handler.calls.On("SetApplication", c.set);
    RunResult r = Run({"applications", "pf", "set", "cayennelpp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
}

// Unlike PayloadFormat it has no prepared answers, so a test sets those it needs and then calls
// StartHandler itself.
class HandlerRegistration : public NetworkKit {};

// Registering asks nothing, while unregistering wants a confirmation on standard input, which here
// need not be a terminal. The messages are padded to 40 columns: "Registered application" has 22
// characters, so 18 spaces and a separating one come before AppID.
TEST_F(HandlerRegistration, RegisterAndUnregister) {
  handler.calls.On("RegisterApplication", Answer::Ok());
  handler.calls.On("DeleteApplication", Answer::Ok());
  StartHandler();
  RunResult r = Run({"applications", "register"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Registered application                   AppID=test\n"));
  ASSERT_EQ(handler.calls.CallsTo("RegisterApplication").size(), 1u);
  EXPECT_EQ(handler.calls.CallsTo("RegisterApplication")[0].Request<::handler::ApplicationIdentifier>().app_id(),
            kAppID);

  r = Run({"applications", "unregister"}, {.stdin_text = "yes\n"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Are you sure you want to unregister application test?\n"));
  EXPECT_THAT(r.out, HasSubstr("Unregistered application                 AppID=test\n"));
  ASSERT_EQ(handler.calls.CallsTo("DeleteApplication").size(), 1u);
}

// Here an empty line and the end of input both mean no, the opposite of the default of the payload
// test question for an empty line. Declining is no error, so the status is 0.
TEST_F(HandlerRegistration, UnregisterDeclinedContactsNoServer) {
  StartHandler();
  for (const std::string answer : {"no\n", "n\n", "\n", ""}) {
    SCOPED_TRACE("answer '" + answer + "'");
    RunResult r = Run({"applications", "unregister"}, {.stdin_text = answer});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Not doing anything"));
  }
  // Checked once after the loop, for the calls of all four rounds add up. An empty discovery list
  // shows that the question comes before the Handler is even looked up.
  EXPECT_THAT(discovery.calls.CallsTo("Get"), IsEmpty());
  EXPECT_THAT(handler.calls.Calls(), IsEmpty());
}

// An application that is already registered counts as a failure, not as success. The confirmation
// "y" is accepted just as "yes" is above, so the second run gets as far as the refused deletion.
TEST_F(HandlerRegistration, HandlerFailures) {
  handler.calls.On("RegisterApplication", Answer::Error(grpc::StatusCode::ALREADY_EXISTS, "already registered"));
  handler.calls.On("DeleteApplication", Answer::Error(grpc::StatusCode::PERMISSION_DENIED, "no rights"));
  StartHandler();
  RunResult r = Run({"applications", "register"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not register application"));
  r = Run({"applications", "unregister"}, {.stdin_text = "y\n"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Could not unregister application"));
}

}  // namespace
}  // namespace vyn::testing
